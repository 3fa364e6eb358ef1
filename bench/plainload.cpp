/*
 * Simulates the network as a discrete-event loop over one heap ordered by time. A node's Switch
 * sends probes and notices, and each message then lives as a chain of events: Arrive and Depart at
 * the sender's server, the same again at the receiver's server if that is a different one, then
 * Deliver, which answers a probe or raises a stored view. Handling an event plans its successors,
 * so the heap feeds itself until the end time. Everything draws from one engine, so reordering the
 * draws changes the figures for a given seed.
 */
#include "plainload.h"

#include "buddygraph.h"
#include "randomstream.h"

#include <chrono>
#include <deque>
#include <queue>
#include <random>
#include <vector>

namespace plainload {

namespace {

using presence::Nanos;
using presence::NodeId;

enum Type : std::uint8_t { Switch, Arrive, Depart, Deliver };
enum Kind : std::uint8_t { Notify, Probe, Reply };

struct Message {
    NodeId from = 0, to = 0;
    // Index into views within the sender's own buddy range: views[entry] is the sender's version
    // as the receiver last learned it.
    std::uint64_t entry = 0;
    std::uint32_t version = 0;
    Kind kind = Notify;
    bool second = false; // on its way to the receiver's server
    bool lost = false;   // on the link, once past the sender's server
};

struct Event {
    Nanos time;
    std::uint64_t order;
    Type type;
    std::uint32_t node; // Switch: the node; Arrive, Depart: the server
    Message message;
};

// Inverted on purpose, since priority_queue pops its largest element: the earliest time comes out
// first, and at equal times the lower order, so ties run as planned.
struct Later {
    bool operator()(const Event &a, const Event &b) const
    {
        return a.time != b.time ? a.time > b.time : a.order > b.order;
    }
};

struct Server {
    std::deque<Message> waiting;
    bool busy = false;
};

class Model
{
public:
    explicit Model(const presence::Parameters &p)
        : params(p)
        , graph(p.nodes, p.buddyProb, p.seed)
        , random(p.seed)
        , servers(static_cast<std::size_t>(p.load.servers))
        , versions(static_cast<std::size_t>(p.nodes))
        , views(graph.entries())
    {
        std::uniform_int_distribution<int> coin(0, 1);
        for (NodeId u = 0; u < static_cast<NodeId>(p.nodes); ++u) {
            // Parity is the state: even is online, odd offline. Every view starts equal to the
            // true version, so nobody begins out of date.
            versions[u] = coin(random) ? 2 : 1;
            for (std::uint64_t e = graph.begin(u); e < graph.end(u); ++e)
                views[e] = versions[u];
            // A steady start, as the engine's: the first switch a residual
            // of the switching delay, so that the warm-up is not a ramp.
            presence::RandomStream steady(random());
            plan({p.drawFirstSwitch(steady), 0, Switch, u, {}});
        }
    }

    Figures run()
    {
        const Nanos start = params.warmup * presence::Second;
        const Nanos end = start + params.seconds * presence::Second;
        std::chrono::steady_clock::time_point counted;
        while (!events.empty() && events.top().time < end) {
            const Event e = events.top();
            events.pop();
            // Must test counting before the next line updates it, so that the wall clock is read
            // just once, at the first event past the warm-up.
            if (!counting && e.time >= start)
                counted = std::chrono::steady_clock::now();
            counting = e.time >= start;
            handle(e);
        }
        figures.countedWall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - counted).count();
        return figures;
    }

private:
    Nanos switchDelay()
    {
        // The upper bound is excluded: limits of 100 and 200 give 100 to 199. switchHigh must
        // exceed switchLow.
        return params.switchLow
               + static_cast<Nanos>(std::uniform_int_distribution<std::int64_t>(
                   0, params.switchHigh - params.switchLow - 1)(random));
    }
    Nanos latency()
    {
        const presence::Latency &l = params.latency;
        return l.low
               + static_cast<Nanos>(std::uniform_int_distribution<std::int64_t>(0, l.high - l.low)(random));
    }
    Nanos service()
    {
        return static_cast<Nanos>(
            std::exponential_distribution<double>(1.0 / params.load.service.meanNanos())(random));
    }
    std::uint32_t serverOf(NodeId u) const
    {
        // Blocks of consecutive nodes: with 10 nodes and 3 servers, nodes 0-3 go to server 0, 4-6
        // to 1 and 7-9 to 2.
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(u) * servers.size()
                                          / static_cast<std::uint64_t>(params.nodes));
    }
    bool online(NodeId u) const { return versions[u] % 2 == 0; }

    void plan(Event e)
    {
        e.order = planned++;
        events.push(e);
    }

    void send(Message m, Nanos at)
    {
        if (counting)
            ++figures.sent;
        // Loss, a percentage, is drawn here but takes effect at the first Depart, so a lost
        // message still uses the sender's server.
        m.lost = std::uniform_real_distribution<double>(0, 100)(random) < params.dropRate;
        plan({at, 0, Arrive, serverOf(m.from), m});
    }

    void startService(std::uint32_t s, const Message &m, Nanos at)
    {
        servers[s].busy = true;
        plan({at + service(), 0, Depart, s, m});
    }

    void handle(const Event &e)
    {
        switch (e.type) {
        case Switch: {
            const NodeId u = e.node;
            // Comes before the sends, so online(u) and the version sent describe the new state: 1
            // becomes 2, a login, which also probes every buddy.
            ++versions[u];
            if (counting)
                ++figures.switches;
            for (std::uint64_t k = graph.begin(u); k < graph.end(u); ++k) {
                const NodeId w = graph.buddy(k);
                if (online(u))
                    send({u, w, k, 0, Probe, false}, e.time);
                if (online(w))
                    send({u, w, k, versions[u], Notify, false}, e.time);
            }
            plan({e.time + switchDelay(), 0, Switch, u, {}});
            break;
        }
        case Arrive: {
            Server &s = servers[e.node];
            if (s.busy)
                s.waiting.push_back(e.message);
            else
                startService(e.node, e.message, e.time);
            break;
        }
        case Depart: {
            Server &s = servers[e.node];
            s.busy = false;
            if (!s.waiting.empty()) {
                // Copied before pop_front, which would leave a reference dangling.
                const Message next = s.waiting.front();
                s.waiting.pop_front();
                startService(e.node, next, e.time);
            }
            Message m = e.message;
            if (m.lost) {
                if (counting)
                    ++figures.dropped;
                break;
            }
            const std::uint32_t to = serverOf(m.to);
            if (!m.second && to != e.node) {
                m.second = true;
                plan({e.time + latency(), 0, Arrive, to, m});
            } else {
                // Each message pays the latency once: after a second server the link is already
                // crossed, while within one server it is added here.
                plan({e.time + (m.second ? 0 : latency()), 0, Deliver, 0, m});
            }
            break;
        }
        case Deliver: {
            const Message &m = e.message;
            if (counting)
                ++figures.delivered;
            if (m.kind == Probe) {
                const std::uint64_t back = graph.find(m.to, m.from);
                send({m.to, m.from, back, versions[m.to], Reply, false}, e.time);
            } else if (m.version > views[m.entry]) {
                views[m.entry] = m.version;
            }
            break;
        }
        }
    }

    const presence::Parameters &params;
    presence::BuddyGraph graph;
    std::mt19937_64 random;
    std::vector<Server> servers;
    std::vector<std::uint32_t> versions;
    std::vector<std::uint32_t> views;
    std::priority_queue<Event, std::vector<Event>, Later> events;
    std::uint64_t planned = 0;
    bool counting = false;
    Figures figures;
};

} // namespace

Figures run(const presence::Parameters &p)
{
    return Model(p).run();
}

} // namespace plainload
