#pragma once

#include "buddygraph.h"
#include "calendarqueue.h"
#include "parameters.h"
#include "randomstream.h"
#include "serverqueue.h"
#include "simulation.h"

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
// Events run in the order of their time, ties in the order they were
// planned, so a run depends on nothing but its parameters. Message k of
// node u (its notifications, probes and replies, numbered as sent) is lost
// by draw k of its drop stream and travels draw k of its latency stream, as
// in Simulation: with nothing of the load model on, the run is Simulation's
// to the byte. The service times of server s come from (seed, ServiceStream,
// s), a node's server from (seed, HomeStream, u), and the travel times of
// the batches from server s to r from (seed, BatchStream, s, r).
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

    explicit LoadSimulation(const Parameters &p, const BuddyGraph::Progress &drawing = {});

    std::function<void(const SecondRow &)> onSecond;
    std::function<void(std::int64_t)> onWarmup;
    std::function<void(const Delivery &)> onDelivery;

    RunResult run();
    std::uint64_t edges() const { return graph.entries() / 2; }
    const BuddyGraph &buddies() const { return graph; }
    // The server node u is homed on; 0 without servers.
    std::uint32_t serverOf(NodeId u) const { return home.empty() ? 0 : home[u]; }
    bool online(NodeId u) const { return versions[u] % 2 == 0; }

private:
    enum EventType : std::uint8_t {
        SwitchEvent,
        EnterEvent,    // a rate-limited message in its slot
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
        std::uint64_t order;
        std::uint32_t index;
        EventType type;
    };
    struct Later {
        bool operator()(const Event &a, const Event &b) const
        {
            return a.time != b.time ? a.time > b.time : a.order > b.order;
        }
    };
    struct Message {
        Nanos sent = 0, waiting = 0, service = 0, link = 0;
        std::uint64_t entry = 0; // the list entry of `from` whose view it updates (a probe: the prober's)
        NodeId from = 0, to = 0;
        std::uint32_t version = 0;
        std::uint32_t next = 0; // the next message of its batch
        Kind kind = Kind::Notify;
        bool lost = false;
    };
    struct Batch {
        std::uint32_t first = 0, count = 0, server = 0;
        Nanos link = 0;
    };
    // The messages of a pair of servers waiting for their batch.
    struct BatchLane {
        RandomStream travel;
        std::uint32_t open = UINT32_MAX; // the batch being filled
        std::uint32_t last = 0;          // its last message
        Nanos closes = 0;                // the end of its window
    };

    void plan(Nanos at, EventType type, std::uint32_t index);
    std::uint32_t newMessage();
    void freeMessage(std::uint32_t m);
    bool current(NodeId u, std::uint64_t entry) const;
    void staleEnds(Nanos at, std::uint64_t entry);
    void switchNode(NodeId u, Nanos at);
    void publish(NodeId u, Nanos at);
    void announce(NodeId u, Nanos at);
    void send(Kind kind, NodeId from, NodeId to, std::uint64_t entry, std::uint32_t version, Nanos at);
    void enter(std::uint32_t m, Nanos at);
    void atReceiver(std::uint32_t m, Nanos at);
    void deliver(std::uint32_t m, Nanos at);
    void apply(NodeId u, std::uint64_t entry, std::uint32_t version, Nanos at);
    void joinBatch(std::uint32_t m, std::uint32_t from, std::uint32_t to, Nanos at);
    void sendBatch(std::uint32_t b, Nanos at);
    void batchArrives(std::uint32_t b, Nanos at);
    void batchDelivered(std::uint32_t b, Nanos at);
    void handle(const Event &e);
    void startScenario();
    void planSwitch(Nanos at, NodeId u);
    void beginPhase(std::size_t k, Nanos at);
    void openSecond(Nanos from);
    LoadFigures closeSecond();

    // Wall time counts from here, the graph's drawing included, as Simulation's.
    std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
    Parameters params;
    const LoadModel &model;
    BuddyGraph graph;
    std::uint64_t dropLimit = 0;
    std::uint64_t dropBase = 0, latencyBase = 0;

    std::vector<std::uint32_t> versions;
    std::vector<std::uint32_t> published; // the newest version past the mitigations' filters
    std::vector<RandomStream> switching;
    std::vector<std::uint64_t> messagesSent;
    std::vector<std::uint32_t> home;
    std::vector<std::uint8_t> coalescing; // a window is open
    std::vector<std::uint8_t> deferring;  // an offline is waiting to be told
    std::vector<Nanos> deferredUntil;     // when
    std::vector<Nanos> nextSlot;          // per receiver, under the rate limit
    std::vector<std::uint32_t> applied;   // per list entry: the version the buddy holds
    std::vector<Nanos> staleSince;        // per list entry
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

    std::vector<Message> messages;
    std::vector<std::uint32_t> freeMessages;
    CalendarQueue<Event, Later> events;
    std::uint64_t planned = 0;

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
