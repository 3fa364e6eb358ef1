#include "partition.h"

#include "edgelist.h"
#include "scenario.h"
#include "trace.h"

#include <cmath>

namespace presence {

Partition::Partition(const Parameters &p, NodeId first, NodeId last, const BuddyGraph::Progress &drawing)
    : params(p)
    , graph(drawBuddies(p, first, last, drawing))
    , dropBase(streamBase(p.seed, DropStream))
    , latencyBase(streamBase(p.seed, LatencyStream))
{
    setDropRate(p.dropRate);

    const std::size_t owned = graph.last() - graph.first();
    versions.assign(owned, 0);
    nextSwitch.resize(owned);
    switching.resize(owned);
    messagesSent.assign(owned, 0);
    agreeing.assign(owned, 0);
    applied.assign(graph.entries(), 0);
    const std::uint64_t switchBase = streamBase(p.seed, SwitchStream);
    for (std::size_t i = 0; i < owned; ++i)
        switching[i] = RandomStream(streamKeyFromBase(switchBase, graph.first() + i));
    if (p.scenario) {
        startScenario();
        return;
    }
    if (p.start == Parameters::AllOnline) {
        // Everyone starts ONLINE and every view OFFLINE: all views are stale.
        stale = graph.entries();
        onlineNodes = owned;
        for (std::size_t i = 0; i < owned; ++i)
            nextSwitch[i] = drawSwitchDelay(switching[i]);
        return;
    }
    // ONLINE or OFFLINE with one chance in two (the two states last alike),
    // and every buddy knows it.
    for (std::size_t i = 0; i < owned; ++i) {
        startKnown(i, switching[i].next() >> 63 == 0);
        nextSwitch[i] = drawFirstSwitch(switching[i]);
    }
}

// The start under a scenario: as without one, but with its session
// lengths and its pace at time 0 for the first switches.
void Partition::startScenario()
{
    const Scenario &sc = *params.scenario;
    const std::size_t owned = graph.last() - graph.first();
    nextPhase.assign(owned, 0);
    heldOff.assign(owned, 0);
    if (params.start == Parameters::AllOnline) {
        stale = graph.entries();
        onlineNodes = owned;
        for (std::size_t i = 0; i < owned; ++i)
            nextSwitch[i] = sc.nextDelay(params, switching[i], true, 0);
        return;
    }
    for (std::size_t i = 0; i < owned; ++i)
        startKnown(i, sc.drawStart(params, switching[i], &nextSwitch[i]));
}

void Partition::startKnown(std::size_t i, bool up)
{
    versions[i] = up ? 2 : 1;
    onlineNodes += up;
    const NodeId u = graph.first() + static_cast<NodeId>(i);
    std::fill(applied.begin() + static_cast<std::ptrdiff_t>(graph.begin(u)),
              applied.begin() + static_cast<std::ptrdiff_t>(graph.end(u)), versions[i]);
    agreeing[i] = graph.degree(u);
}

Nanos Partition::drawSwitchDelay(RandomStream &s) const
{
    return params.drawSwitchDelay(s);
}

Nanos Partition::drawFirstSwitch(RandomStream &s) const
{
    return params.drawFirstSwitch(s);
}

Nanos Partition::drawLatency(RandomStream &s) const
{
    return params.latency.draw(s);
}

int Partition::viewOf(NodeId u, NodeId v) const
{
    if (u < graph.first() || u >= graph.last())
        return 0;
    const std::uint64_t e = graph.find(u, v);
    if (e >= graph.end(u))
        return 0;
    return viewOnline(applied[e]) ? 1 : 0;
}

void Partition::switchNode(NodeId u)
{
    const std::size_t i = u - graph.first();
    ++versions[i];
    if (versions[i] % 2 == 0)
        ++onlineNodes;
    else
        --onlineNodes;
    // Views are two-valued and the state flipped: each view flips too.
    const std::uint32_t deg = graph.degree(u);
    const std::uint32_t before = agreeing[i];
    agreeing[i] = deg - before;
    stale = stale + before - (deg - before);
    ++counts.switches;
}

void Partition::setDropRate(double percent)
{
    params.dropRate = percent;
    dropThreshold = presence::dropThreshold(percent);
}

bool Partition::dropsMessage(NodeId u)
{
    const std::size_t i = u - graph.first();
    RandomStream d = RandomStream::at(streamKeyFromBase(dropBase, u), messagesSent[i]++);
    return drops(d);
}

bool Partition::deliver(NodeId u, std::uint64_t entry, std::uint32_t v)
{
    const std::uint32_t held = applied[entry];
    if (v <= held)
        return false; // an older update overtaken by a newer one
    applied[entry] = v;
    const bool was = viewOnline(held);
    const bool now = viewOnline(v);
    if (was != now) {
        const std::size_t i = u - graph.first();
        if (now == (versions[i] % 2 == 0)) {
            ++agreeing[i];
            --stale;
        } else {
            --agreeing[i];
            ++stale;
        }
    }
    return true;
}

const SecondCounts &Partition::closeCounts()
{
    counts.online = onlineNodes;
    counts.staleViews = stale;
    counts.views = graph.entries();
    counts.inFlight = travelling.size();
    return counts;
}

SecondCounts Partition::takeSecond()
{
    SecondCounts closed = closeCounts();
    counts.clearFlows();
    return closed;
}

// One node's events before `until`: the messages that arrive, then its
// switches with the messages they send. The order inside the stretch does not
// change its end: a view keeps the newest version it got, and the count of
// agreeing views follows every step.
void Partition::runNode(NodeId u, Nanos until, std::size_t &cursor)
{
    const std::size_t i = u - graph.first();
    const std::uint64_t end = graph.end(u);
    while (cursor < arriving.size() && arriving[cursor].entry < end) {
        const InFlight &m = arriving[cursor++];
        if (m.arrival < until) {
            deliver(u, m.entry, m.version);
            countDelivery(m.latency);
            if (m.traced)
                trace->write(m.arrival, TraceLog::Deliver, u, graph.buddy(m.entry));
        } else {
            travelling.push_back(m);
        }
    }
    if (params.scenario) {
        runScenarioNode(u, until);
        return;
    }
    if (nextSwitch[i] >= until)
        return;
    RandomStream &s = switching[i];
    const std::uint64_t dropKey = streamKeyFromBase(dropBase, u);
    const std::uint64_t latencyKey = streamKeyFromBase(latencyBase, u);
    while (nextSwitch[i] < until) {
        const Nanos at = nextSwitch[i];
        switchNode(u);
        broadcast(u, at, until, dropKey, latencyKey);
        nextSwitch[i] = at + drawSwitchDelay(s);
    }
}

void Partition::broadcast(NodeId u, Nanos at, Nanos until, std::uint64_t dropKey, std::uint64_t latencyKey)
{
    const std::size_t i = u - graph.first();
    const std::uint64_t begin = graph.begin(u);
    const std::uint64_t end = graph.end(u);
    const std::uint32_t v = versions[i];
    // The switch just made, and its messages.
    if (trace && trace->keepsSwitch(u, v))
        trace->write(at, v % 2 == 0 ? TraceLog::Online : TraceLog::Offline, u);
    const std::uint64_t firstMessage = messagesSent[i];
    counts.sent += end - begin;
    // Message k of the node: draw k of its drop stream and of its
    // latency stream, whatever the drop rate.
    RandomStream lost = RandomStream::at(dropKey, messagesSent[i]);
    RandomStream travel = RandomStream::at(latencyKey, messagesSent[i]);
    messagesSent[i] += end - begin;
    for (std::uint64_t e = begin; e < end; ++e) {
        const bool traced = trace && trace->keepsMessage(u, firstMessage + (e - begin));
        if (traced)
            trace->write(at, TraceLog::Send, u, graph.buddy(e));
        if (drops(lost)) {
            ++counts.dropped;
            travel.skip();
            if (traced)
                trace->write(at, TraceLog::Drop, u, graph.buddy(e));
            continue;
        }
        const Nanos latency = drawLatency(travel);
        if (at + latency < until) {
            deliver(u, e, v);
            countDelivery(latency);
            if (traced)
                trace->write(at + latency, TraceLog::Deliver, u, graph.buddy(e));
        } else {
            travelling.push_back({at + latency, latency, e, v, traced});
        }
    }
}

// A node's phases and switches in the order of their times, a phase first
// at a tie. An outage takes a chosen node offline (a switch, when it is
// online) and holds it there: its next switch is its comeback, after the
// outage's `back`. A login wave brings a chosen node that is offline and
// not held online after its delay, in place of its own next switch.
void Partition::runScenarioNode(NodeId u, Nanos until)
{
    const Scenario &sc = *params.scenario;
    const std::size_t i = u - graph.first();
    RandomStream &s = switching[i];
    const std::uint64_t dropKey = streamKeyFromBase(dropBase, u);
    const std::uint64_t latencyKey = streamKeyFromBase(latencyBase, u);
    for (;;) {
        const std::size_t k = nextPhase[i];
        const Nanos phaseAt = k < sc.phases.size() ? sc.phases[k].at : INT64_MAX;
        if (phaseAt <= nextSwitch[i]) {
            if (phaseAt >= until)
                return;
            ++nextPhase[i];
            Nanos delay = 0;
            if (!sc.chosen(params.seed, k, u, &delay))
                continue;
            const Phase &ph = sc.phases[k];
            const bool up = versions[i] % 2 == 0;
            if (ph.kind == Phase::Outage) {
                if (up) {
                    switchNode(u);
                    broadcast(u, phaseAt, until, dropKey, latencyKey);
                }
                const Nanos comeback = ph.back + delay;
                nextSwitch[i] = heldOff[i] ? std::max(nextSwitch[i], comeback) : comeback;
                heldOff[i] = 1;
            } else if (!up && !heldOff[i]) {
                nextSwitch[i] = phaseAt + delay;
            }
            continue;
        }
        const Nanos at = nextSwitch[i];
        if (at >= until)
            return;
        switchNode(u);
        broadcast(u, at, until, dropKey, latencyKey);
        heldOff[i] = 0;
        nextSwitch[i] = at + sc.nextDelay(params, s, versions[i] % 2 == 0, at);
    }
}

const SecondCounts &Partition::advance(Nanos until)
{
    counts.clearFlows();
    arriving.swap(travelling);
    travelling.clear();
    std::size_t cursor = 0;
    for (NodeId u = graph.first(); u < graph.last(); ++u)
        runNode(u, until, cursor);
    arriving.clear();
    clock = until;
    return closeCounts();
}

} // namespace presence
