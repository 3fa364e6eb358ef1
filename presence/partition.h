#pragma once

#include "buddygraph.h"
#include "parameters.h"
#include "randomstream.h"
#include "statistics.h"

#include <cstdint>
#include <vector>

namespace presence {

// The nodes first .. last - 1 of a network and everything the simulation
// keeps about them: buddy lists, states, random streams, and for each list
// entry the version of this node that the buddy last applied (its view).
//
// A node's messages are drawn from its own streams and land in its own list
// entries, so a partition never needs another partition's memory: the
// partitions of one network can run side by side or in other processes, and
// their SecondCounts add up to the whole network's.
//
// Versions: a node is ONLINE when its version is even, and each switch is a
// new version. A view holds the newest version applied, 0 when nothing was
// heard, which reads OFFLINE. The window's start (Parameters::AllOnline) is
// version 0 with every view at 0; the steady start is version 2 (ONLINE) or
// 1 (OFFLINE) with every view at the node's version.
class TraceLog;

class Partition
{
public:
    Partition(const Parameters &p, NodeId first, NodeId last, const BuddyGraph::Progress &drawing = {});

    NodeId first() const { return graph.first(); }
    NodeId last() const { return graph.last(); }
    const BuddyGraph &buddies() const { return graph; }

    // Runs every owned node up to (not including) time `until` and returns
    // the counts of that stretch, with the state at its end.
    const SecondCounts &advance(Nanos until);
    Nanos now() const { return clock; }

    // --- The steps of the model, one at a time (the window uses these) ---

    bool online(NodeId u) const { return versions[u - graph.first()] % 2 == 0; }
    std::uint32_t version(NodeId u) const { return versions[u - graph.first()]; }
    // What buddy v believes of u: 1 ONLINE, 0 OFFLINE.
    int viewOf(NodeId u, NodeId v) const;
    std::uint64_t staleViews() const { return stale; }
    std::uint64_t onlineCount() const { return onlineNodes; }

    // u switches: a new version, the counts and every view of it flip
    // between current and stale.
    void switchNode(NodeId u);
    // Whether the next message of u is lost: the next draw of u's drop stream.
    bool dropsMessage(NodeId u);
    // The share of messages lost from the next one on, percent.
    void setDropRate(double percent);
    void countSent(std::uint64_t messages) { counts.sent += messages; }
    void countDropped() { ++counts.dropped; }
    // List entry `entry` of sender u receives version `v`: applied only when
    // newer than what that buddy holds. Returns whether it was applied.
    bool deliver(NodeId u, std::uint64_t entry, std::uint32_t v);
    // Counts one delivered message and its delay.
    void countDelivery(Nanos delay)
    {
        ++counts.delivered;
        counts.delaySum += static_cast<std::uint64_t>(delay);
        counts.delays.add(delay);
    }
    SecondCounts &tally() { return counts; }
    // Closes the counts of a stretch: the end-of-stretch figures are filled in.
    const SecondCounts &closeCounts();
    // The counts since the last call, closed, for a caller that keeps its own
    // clock; the next stretch starts from zero.
    SecondCounts takeSecond();

    // Events written to `log` from the next stretch on (none when null).
    void traceTo(TraceLog *log) { trace = log; }

private:
    struct InFlight {
        Nanos arrival;
        Nanos latency;
        std::uint64_t entry;
        std::uint32_t version;
        bool traced = false; // its delivery goes to the trace
    };

    static bool viewOnline(std::uint32_t v) { return v != 0 && v % 2 == 0; }
    bool drops(RandomStream &s) const
    {
        return dropThreshold != 0 && (dropThreshold == UINT64_MAX || s.next() < dropThreshold);
    }
    Nanos drawLatency(RandomStream &s) const;
    Nanos drawSwitchDelay(RandomStream &s) const;
    Nanos drawFirstSwitch(RandomStream &s) const;
    void runNode(NodeId u, Nanos until, std::size_t &cursor);
    // The messages of u's switch at `at`: each lost, delivered before
    // `until` or left travelling.
    void broadcast(NodeId u, Nanos at, Nanos until, std::uint64_t dropKey, std::uint64_t latencyKey);
    // runNode's switching under a scenario: its phases among the switches.
    void runScenarioNode(NodeId u, Nanos until);
    void startScenario();
    // Node i starts ONLINE or OFFLINE as its buddies know.
    void startKnown(std::size_t i, bool up);

    Parameters params;
    TraceLog *trace = nullptr;
    BuddyGraph graph;
    std::uint64_t dropThreshold = 0; // a draw below it drops the message
    std::vector<std::uint32_t> versions;
    std::vector<std::uint32_t> agreeing; // buddies whose view is the node's state
    std::vector<Nanos> nextSwitch;
    std::vector<RandomStream> switching;
    std::vector<std::uint64_t> messagesSent; // the position in the drop and latency streams
    std::uint64_t dropBase = 0, latencyBase = 0;
    std::vector<std::uint32_t> applied;         // per list entry
    std::vector<InFlight> travelling, arriving; // in list-entry order
    // Under a scenario: the next phase each node meets, and whether an
    // outage holds it offline (its next switch is its comeback).
    std::vector<std::uint32_t> nextPhase;
    std::vector<std::uint8_t> heldOff;
    std::uint64_t stale = 0;
    std::uint64_t onlineNodes = 0;
    Nanos clock = 0;
    SecondCounts counts;
};

} // namespace presence
