#pragma once

#include "buddygraph.h"
#include "calendarqueue.h"
#include "hugepages.h"
#include "parameters.h"
#include "randomstream.h"
#include "serverqueue.h"
#include "simulation.h"
#include "trace.h"

#include <chrono>
#include <functional>
#include <unordered_map>
#include <vector>

namespace presence {

// The presence network with the load it puts on servers, in one process:
// the same nodes, switching, losses and travel times as Simulation, drawn
// from the same streams, plus what Parameters::load turns on:
//
// - Servers. Each node is homed on one of S servers (drawn from its own
//   stream, or by blocks of N / S IDs). A message passes the sender's server,
//   travels (the link latency, where it may be lost) and, when the
//   receiver's server is another, passes that one too; each server is a FIFO
//   queue with a service time, and a full queue refuses the message
//   (overload_dropped). Its delay is waiting + service + link.
// - Fan-out. With FanoutOnline a node's update goes to its online buddies
//   only, and a node coming online probes each buddy, whose side answers
//   with the state it has published (probe, probe_reply).
// - Mitigations. Coalescing: the first change opens a window, at whose end one
//   update tells the state then. Deferred offline: going offline is told only
//   after the delay, and not at all when the node is back by then (nor its
//   coming back). Rate limit: at most N updates a second to one receiver,
//   the others sent in the next free slot (1 / N s apart) with their
//   delay counted as waiting. Batching: a server holds the messages for
//   another server until the end of the window (multiples of W from 0) and
//   sends them as one message, one link latency and one service.
//
// Events run in the order of their time, ties by what they are (a switch
// first, ...) and then by whom they concern: a node's own events by its ID,
// a message's by its sender and its number among the sender's messages, a
// batch's by its first message. The order is the events' own, whichever
// process holds them, so a run depends on nothing but its parameters. Message
// k of node u (its notifications, probes and replies, numbered as sent) is
// lost by draw k of its drop stream and travels draw k of its latency stream,
// as in Simulation: with nothing of the load model on, the run is
// Simulation's to the byte. The service times of server s come from (seed,
// ServiceStream, s), a node's server from (seed, HomeStream, u), and the
// travel times of the batches from server s to r from (seed, BatchStream, s,
// r).
//
// Across processes (`peers` counting more than one), each process holds a
// contiguous range of the servers and the nodes homed on them (without
// servers, a contiguous range of the nodes). A message leaves its sender's
// process only after travelling, at least the latency's lower bound L, so the
// processes run in turns of L: each runs its events up to the turn's end,
// then they swap the messages that crossed, which arrive no earlier than
// that end. The views of a node are kept by the processes of its buddies;
// each of those also runs the node's switching from its own stream (the
// switches depend on nothing else), so that the views it keeps flip when
// the node switches and fan-out sees whether a buddy is online.
class LoadSimulation
{
public:
    enum class Kind : std::uint8_t { Notify, Probe, ProbeReply };

    // A message delivered, for the tests.
    struct Delivery {
        Kind kind;
        NodeId from, to;
        Nanos sent, delivered;
        Nanos waiting, service, link;
    };

    // `peers`, when given and counting more than one process, splits the run
    // across them (their latency lower bound above 0: loadAcrossProcesses()).
    explicit LoadSimulation(const Parameters &p, const BuddyGraph::Progress &drawing = {},
                            Peers *peers = nullptr);

    std::function<void(const SecondRow &)> onSecond;
    std::function<void(std::int64_t)> onWarmup;
    std::function<void(const Delivery &)> onDelivery;

    RunResult run();
    std::uint64_t edges() const { return graph.entries() / 2; }
    const BuddyGraph &buddies() const { return graph; }
    // The server node u is homed on; 0 without servers.
    std::uint32_t serverOf(NodeId u) const { return home.empty() ? 0 : home[u]; }
    bool online(NodeId u) const { return versions[u] % 2 == 0; }
    // Whether this process holds node u (always when alone).
    bool holds(NodeId u) const { return procs == 1 || owners[u] == me; }
    // Events written to `log` as they are run (none when null); in one
    // process only.
    void traceTo(TraceLog *log) { trace = log; }

    // Where this process's wall time went, seconds: drawing its lists, the
    // rest of the start, running events, the swaps at the turns' ends (the
    // waits for the others included; `unpacking` of it, planning what came
    // in) and the per-second figures (their sums across processes included).
    struct Timings {
        double drawing = 0, start = 0, events = 0, crossings = 0, unpacking = 0, figures = 0;
        std::uint64_t turns = 0, crossedOut = 0, crossedIn = 0; // bytes
    };
    const Timings &timings() const { return spent; }

private:
    enum EventType : std::uint8_t {
        SwitchEvent,   // of a node held here, or of a buddy of one
        ReleaseEvent,  // a rate-limited message in its slot
        ReceiverEvent, // a message at the receiver's server
        DeliverEvent,
        CoalesceEvent, // a node's coalescing window ends
        DeferEvent,    // a node's deferred offline is due
        BatchSendEvent,
        BatchArriveEvent,
        BatchDeliverEvent,
        PhaseEvent, // a scenario's phase begins (index: the phase)
    };
    struct Event {
        Nanos time;
        std::uint64_t order; // whom it concerns: nodeKey() or messageKey()
        std::uint32_t index;
        EventType type;
    };
    struct Later {
        bool operator()(const Event &a, const Event &b) const
        {
            if (a.time != b.time)
                return a.time > b.time;
            return a.type != b.type ? a.type > b.type : a.order > b.order;
        }
    };
    struct alignas(64) Message { // one cache line
        Nanos sent = 0, waiting = 0, service = 0, link = 0;
        std::uint64_t entry = 0; // the list entry of `from` whose view it updates (a probe: its reply's)
        NodeId from = 0, to = 0;
        std::uint32_t version = 0;
        std::uint32_t next = 0;   // the next message of its batch
        std::uint32_t number = 0; // among the sender's messages (the low 32 bits)
        Kind kind = Kind::Notify;
        bool lost = false;
        bool traced = false; // its events go to the trace
    };
    struct Batch {
        std::uint32_t first = 0, count = 0, server = 0;
        Nanos link = 0;
        std::uint64_t order = 0; // its first message's
    };
    // A message or a batch on its way to another process: its event's time
    // and type, for a batch then a BatchHead, then its `count` messages
    // whole. Its order among simultaneous events is its (first) message's,
    // found again on arrival.
    struct Crossing {
        Nanos at;
        std::uint32_t count;
        EventType type;
    };
    struct BatchHead {
        Nanos link;
        std::uint32_t server;
    };
    // Appends the bytes of `what` to `out`.
    template <typename T> static void put(std::vector<char> &out, const T &what);
    // The messages of a pair of servers waiting for their batch.
    struct BatchLane {
        RandomStream travel;
        std::uint32_t open = UINT32_MAX; // the batch being filled
        std::uint32_t last = 0;          // its last message
        Nanos closes = 0;                // the end of its window
    };

    static std::uint64_t nodeKey(NodeId u) { return static_cast<std::uint64_t>(u) << 32; }
    static std::uint64_t messageKey(const Message &m) { return nodeKey(m.from) | m.number; }
    void plan(Nanos at, EventType type, std::uint32_t index, std::uint64_t order);
    // Plans message m's event at `process`, handing the message over when
    // that is another.
    void forward(std::uint32_t m, Nanos at, EventType type, int process);
    void handOver(std::uint32_t batch, Nanos at, int process);
    void takeCrossings();
    void flipViews(NodeId u, Nanos at);
    std::uint32_t newMessage();
    void freeMessage(std::uint32_t m);
    std::uint32_t newBatch();
    bool current(NodeId u, std::uint64_t entry) const;
    void staleEnds(Nanos at, std::uint64_t entry);
    void switchNode(NodeId u, Nanos at);
    void publish(NodeId u, Nanos at);
    void announce(NodeId u, Nanos at);
    // A sender's streams of drops and travel times, keyed once for its messages.
    struct Sender {
        NodeId node;
        std::uint64_t dropKey, latencyKey;
    };
    Sender senderOf(NodeId u) const;
    // Fetches what a message to the buddy of `entry` reads, when it is before `end`.
    static constexpr std::uint64_t FetchAhead = 8;
    void fetchBuddy(std::uint64_t entry, std::uint64_t end, bool probing) const;
    void send(Kind kind, const Sender &sender, NodeId to, std::uint64_t entry, std::uint32_t version,
              Nanos at);
    void enter(std::uint32_t m, Nanos at);
    void atReceiver(std::uint32_t m, Nanos at);
    void reach(std::uint32_t m, Nanos at);
    void deliver(std::uint32_t m, Nanos at);
    void apply(NodeId u, std::uint64_t entry, std::uint32_t version, Nanos at);
    void joinBatch(std::uint32_t m, std::uint32_t from, std::uint32_t to, Nanos at);
    void sendBatch(std::uint32_t b, Nanos at);
    void batchArrives(std::uint32_t b, Nanos at);
    void batchDelivered(std::uint32_t b, Nanos at);
    void handle(const Event &e);
    // Message m's event to the trace when the message is kept there, at
    // server `server` (the trace's none without servers).
    void traceMessage(const Message &m, Nanos at, TraceLog::Kind kind, std::uint32_t server) const;
    std::uint32_t traceServer(NodeId u) const;
    // How many events ahead their message is fetched, and then what it touches.
    static constexpr std::size_t RecordDistance = 40, StateDistance = 16;
    void fetchRecord(const Event &e) const;
    void fetchState(const Event &e) const;
    void startScenario();
    void planSwitch(Nanos at, NodeId u);
    void beginPhase(std::size_t k, Nanos at);
    void openSecond(Nanos from);
    LoadFigures closeSecond();

    // Wall time counts from here, the graph's drawing included, as Simulation's.
    std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
    Timings spent;
    Parameters params;
    const LoadModel &model;
    BuddyGraph graph;
    std::uint64_t dropLimit = 0;
    std::uint64_t dropBase = 0, latencyBase = 0;

    TraceLog *trace = nullptr;
    Peers *peers = nullptr; // null or counting 1 when alone
    int me = 0, procs = 1;
    std::vector<std::uint16_t> owners; // per node, when split
    std::vector<int> serverOwners;
    std::vector<std::vector<char>> outbox; // per process
    std::vector<std::uint32_t> arrived;    // the messages of a swap, until checked
    std::uint64_t heldViews = 0;           // the views kept here
    // When split, the views of node u kept here: the entries graph.begin(u) +
    // keptViews[keptFrom[u] .. keptFrom[u + 1]), so that a switch walks those
    // and not all of u's list.
    std::vector<std::uint64_t> keptFrom;
    std::vector<std::uint32_t> keptViews;

    HugeVector<std::uint32_t> versions;
    std::vector<RandomStream> switching;
    // Per node, what its messages are made of: how many it has sent and the
    // newest version past the mitigations' filters, side by side, since a
    // probe's reply reads both.
    struct Outgoing {
        std::uint64_t sent = 0;
        std::uint32_t published = 0;
    };
    HugeVector<Outgoing> outgoing;
    void publishAll();
    HugeVector<std::uint32_t> home;
    std::vector<std::uint8_t> coalescing; // a window is open
    std::vector<std::uint8_t> deferring;  // an offline is waiting to be told
    std::vector<Nanos> deferredUntil;     // when
    std::vector<Nanos> nextSlot;          // per receiver, under the rate limit
    // Per list entry, what the buddy holds of the node: the version it
    // applied and, while that is stale, since when. Twelve bytes, so that a
    // delivery reads one place.
    struct View {
        std::uint32_t applied = 0;
        std::uint32_t since[2] = {0, 0};
        Nanos staleSince() const
        {
            return static_cast<Nanos>(since[0] | static_cast<std::uint64_t>(since[1]) << 32);
        }
        void staleFrom(Nanos at)
        {
            since[0] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(at));
            since[1] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(at) >> 32);
        }
    };
    HugeVector<View> views;
    // Under online fan-out, per list entry e of u: where u stands in the
    // list of buddy(e), from its start, so that a probe names the entry of
    // its reply with no search. Empty when the lists do not mirror each other.
    HugeVector<std::uint32_t> backward;
    static constexpr std::uint64_t NoEntry = UINT64_MAX;
    void mirrorLists();
    // The entry of u in the list of buddy(e); NoEntry when it has none.
    std::uint64_t backEntry(NodeId u, std::uint64_t e) const;
    // One bit a node, set while it is online: the fan-out and the views ask
    // it for every message, and it stays in cache where `versions` would not.
    std::vector<std::uint64_t> onlineBits;
    bool isOnline(NodeId u) const { return (onlineBits[u >> 6] >> (u & 63)) & 1; }
    void setVersion(NodeId u, std::uint32_t v);
    // Servers homed by blocks are told by arithmetic, with no read.
    bool blockHoming = false;
    std::uint32_t homeOf(NodeId u) const
    {
        return blockHoming ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(u) * servers.size()
                                                        / versions.size())
                           : home[u];
    }
    std::uint64_t stale = 0, onlineNodes = 0;

    // Under a scenario: the order of each node's live switch event (one
    // planned again leaves its old one in the queue, which is passed over),
    // and whether an outage holds it offline.
    std::vector<std::uint64_t> switchOrder;
    std::vector<Nanos> switchAt;
    std::vector<std::uint8_t> heldOff;

    std::vector<ServerQueue> servers;
    std::unordered_map<std::uint64_t, BatchLane> lanes;
    std::vector<Batch> batches;
    std::vector<std::uint32_t> freeBatches;

    HugeVector<Message> messages;
    std::vector<std::uint32_t> freeMessages;
    CalendarQueue<Event, Later> events;

    // This second's figures.
    SecondCounts counts;
    LoadFigures load;
    std::uint64_t waitSum = 0, serviceSum = 0, linkSum = 0;
    DelayHistogram staleTimes;
    std::uint64_t staleSum = 0;
    // The counted seconds' (the run's summary).
    LoadFigures total;
    std::uint64_t totalWait = 0, totalService = 0, totalLink = 0, totalStale = 0;
    double busySum = 0, areaSum = 0;
    DelayHistogram allStaleTimes;
};

} // namespace presence
