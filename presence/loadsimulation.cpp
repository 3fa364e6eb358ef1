#include "loadsimulation.h"

#include "edgelist.h"
#include "scenario.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace presence {

namespace {

bool viewOnline(std::uint32_t v)
{
    return v != 0 && v % 2 == 0;
}

double millis(double nanos)
{
    return nanos / static_cast<double>(Millisecond);
}

} // namespace

LoadSimulation::LoadSimulation(const Parameters &p, const BuddyGraph::Progress &drawing)
    : params(p)
    , model(params.load)
    , graph(p.graph ? BuddyGraph(*p.graph, 0, static_cast<NodeId>(p.graph->nodeCount()))
                    : BuddyGraph(p.nodes, p.buddyProb, p.seed, 0,
                                 static_cast<NodeId>(p.nodes < 0 ? 0 : p.nodes), drawing))
    , dropLimit(dropThreshold(p.dropRate))
    , dropBase(streamBase(p.seed, DropStream))
    , latencyBase(streamBase(p.seed, LatencyStream))
{
    const std::size_t n = graph.last() - graph.first();
    versions.assign(n, 0);
    switching.resize(n);
    messagesSent.assign(n, 0);
    coalescing.assign(n, 0);
    deferring.assign(n, 0);
    if (model.deferOffline > 0)
        deferredUntil.assign(n, 0);
    if (model.rateLimit > 0)
        nextSlot.assign(n, 0);
    applied.assign(graph.entries(), 0);
    staleSince.assign(graph.entries(), 0);

    if (model.servers > 0) {
        const auto s = static_cast<std::uint64_t>(model.servers);
        home.resize(n);
        const std::uint64_t homeBase = streamBase(p.seed, HomeStream);
        for (std::size_t u = 0; u < n; ++u) {
            if (model.homing == LoadModel::HomeBlock) {
                home[u] = static_cast<std::uint32_t>(static_cast<unsigned __int128>(u) * s / n);
            } else {
                RandomStream r(streamKeyFromBase(homeBase, u));
                home[u] = static_cast<std::uint32_t>(r.below(s));
            }
        }
        const std::uint64_t serviceBase = streamBase(p.seed, ServiceStream);
        servers.reserve(s);
        for (std::uint64_t k = 0; k < s; ++k)
            servers.emplace_back(streamKeyFromBase(serviceBase, k));
    }

    const std::uint64_t switchBase = streamBase(p.seed, SwitchStream);
    if (p.scenario) {
        for (std::size_t i = 0; i < n; ++i)
            switching[i] = RandomStream(streamKeyFromBase(switchBase, static_cast<NodeId>(i)));
        startScenario();
        published = versions;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const NodeId u = static_cast<NodeId>(i);
        switching[i] = RandomStream(streamKeyFromBase(switchBase, u));
        Nanos first = 0;
        if (p.start == Parameters::AllOnline) {
            // Everyone ONLINE, every view OFFLINE: all stale from 0.
            first = p.drawSwitchDelay(switching[i]);
        } else {
            const bool up = switching[i].next() >> 63 == 0;
            versions[i] = up ? 2 : 1;
            std::fill(applied.begin() + static_cast<std::ptrdiff_t>(graph.begin(u)),
                      applied.begin() + static_cast<std::ptrdiff_t>(graph.end(u)), versions[i]);
            first = p.drawFirstSwitch(switching[i]);
        }
        onlineNodes += versions[i] % 2 == 0;
        for (std::uint64_t e = graph.begin(u); e < graph.end(u); ++e)
            stale += !current(u, e);
        plan(first, SwitchEvent, u);
    }
    published = versions;
}

// The start under a scenario, as Partition's: its session lengths and its
// pace at time 0 for the first switches, its phases planned as events.
void LoadSimulation::startScenario()
{
    const Scenario &sc = *params.scenario;
    const std::size_t n = versions.size();
    switchOrder.assign(n, 0);
    switchAt.assign(n, 0);
    heldOff.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const NodeId u = static_cast<NodeId>(i);
        RandomStream &s = switching[i];
        Nanos first = 0;
        if (params.start == Parameters::AllOnline) {
            first = sc.nextDelay(params, s, true, 0);
        } else {
            const bool up = sc.drawStart(params, s, &first);
            versions[i] = up ? 2 : 1;
            std::fill(applied.begin() + static_cast<std::ptrdiff_t>(graph.begin(u)),
                      applied.begin() + static_cast<std::ptrdiff_t>(graph.end(u)), versions[i]);
        }
        onlineNodes += versions[i] % 2 == 0;
        for (std::uint64_t e = graph.begin(u); e < graph.end(u); ++e)
            stale += !current(u, e);
        planSwitch(first, u);
    }
    for (std::size_t k = 0; k < sc.phases.size(); ++k)
        plan(sc.phases[k].at, PhaseEvent, static_cast<std::uint32_t>(k));
}

void LoadSimulation::planSwitch(Nanos at, NodeId u)
{
    if (!switchOrder.empty()) {
        switchOrder[u] = planned;
        switchAt[u] = at;
    }
    plan(at, SwitchEvent, u);
}

// Phase k for every node at once, in ID order: an outage takes its chosen
// nodes (of its server, when it names one) offline and holds them there
// until their comeback; a wave brings its chosen offline nodes online after
// their delays.
void LoadSimulation::beginPhase(std::size_t k, Nanos at)
{
    const Scenario &sc = *params.scenario;
    const Phase &ph = sc.phases[k];
    for (NodeId u = 0; u < versions.size(); ++u) {
        if (ph.server >= 0 && serverOf(u) != static_cast<std::uint32_t>(ph.server))
            continue;
        Nanos delay = 0;
        if (!sc.chosen(params.seed, k, u, &delay))
            continue;
        const bool up = versions[u] % 2 == 0;
        if (ph.kind == Phase::Outage) {
            if (up)
                switchNode(u, at);
            const Nanos comeback = ph.back + delay;
            // A node held already comes back at the later of its comebacks.
            if (!heldOff[u] || comeback > switchAt[u])
                planSwitch(comeback, u);
            heldOff[u] = 1;
        } else if (!up && !heldOff[u]) {
            planSwitch(at + delay, u);
        }
    }
}

void LoadSimulation::plan(Nanos at, EventType type, std::uint32_t index)
{
    events.push({at, planned++, index, type});
}

std::uint32_t LoadSimulation::newMessage()
{
    if (!freeMessages.empty()) {
        const std::uint32_t m = freeMessages.back();
        freeMessages.pop_back();
        messages[m] = Message();
        return m;
    }
    if (messages.size() >= UINT32_MAX - 1)
        throw std::length_error("more than 4294967294 messages under way at once");
    messages.emplace_back();
    return static_cast<std::uint32_t>(messages.size() - 1);
}

void LoadSimulation::freeMessage(std::uint32_t m)
{
    freeMessages.push_back(m);
}

bool LoadSimulation::current(NodeId u, std::uint64_t entry) const
{
    return viewOnline(applied[entry]) == (versions[u] % 2 == 0);
}

void LoadSimulation::staleEnds(Nanos at, std::uint64_t entry)
{
    const Nanos d = at - staleSince[entry];
    staleTimes.add(d);
    staleSum += static_cast<std::uint64_t>(d);
}

void LoadSimulation::switchNode(NodeId u, Nanos at)
{
    // Every view of u flips between current and stale.
    for (std::uint64_t e = graph.begin(u), end = graph.end(u); e < end; ++e) {
        if (current(u, e)) {
            staleSince[e] = at;
            ++stale;
        } else {
            staleEnds(at, e);
            --stale;
        }
    }
    ++versions[u];
    const bool up = versions[u] % 2 == 0;
    onlineNodes = up ? onlineNodes + 1 : onlineNodes - 1;
    ++counts.switches;

    if (model.deferOffline > 0) {
        if (!up) {
            deferring[u] = 1;
            deferredUntil[u] = at + model.deferOffline;
            plan(deferredUntil[u], DeferEvent, u);
            return;
        }
        if (deferring[u]) {
            // Back before the offline was told: neither is.
            deferring[u] = 0;
            return;
        }
    }
    if (up && model.fanout == LoadModel::FanoutOnline) {
        // Logging in: ask each buddy for its state.
        for (std::uint64_t e = graph.begin(u), end = graph.end(u); e < end; ++e)
            send(Kind::Probe, u, graph.buddy(e), e, 0, at);
    }
    publish(u, at);
}

void LoadSimulation::publish(NodeId u, Nanos at)
{
    published[u] = versions[u];
    if (model.coalesce <= 0) {
        announce(u, at);
        return;
    }
    if (coalescing[u])
        return;
    coalescing[u] = 1;
    plan(at + model.coalesce, CoalesceEvent, u);
}

void LoadSimulation::announce(NodeId u, Nanos at)
{
    ++load.updates;
    const std::uint32_t v = published[u];
    const bool onlineOnly = model.fanout == LoadModel::FanoutOnline;
    for (std::uint64_t e = graph.begin(u), end = graph.end(u); e < end; ++e) {
        const NodeId w = graph.buddy(e);
        if (onlineOnly && versions[w] % 2 != 0)
            continue;
        send(Kind::Notify, u, w, e, v, at);
    }
}

void LoadSimulation::send(Kind kind, NodeId from, NodeId to, std::uint64_t entry, std::uint32_t version,
                          Nanos at)
{
    ++counts.sent;
    switch (kind) {
    case Kind::Notify:
        ++load.notify;
        break;
    case Kind::Probe:
        ++load.probe;
        break;
    case Kind::ProbeReply:
        ++load.probeReply;
        break;
    }
    // Message k of the sender: draw k of its drop and latency streams.
    const std::uint64_t k = messagesSent[from]++;
    RandomStream lost = RandomStream::at(streamKeyFromBase(dropBase, from), k);
    const bool isLost = dropLimit != 0 && (dropLimit == UINT64_MAX || lost.next() < dropLimit);
    if (isLost && model.servers == 0) {
        ++counts.dropped;
        return;
    }
    const std::uint32_t m = newMessage();
    Message &msg = messages[m];
    msg.sent = at;
    msg.entry = entry;
    msg.from = from;
    msg.to = to;
    msg.version = version;
    msg.kind = kind;
    msg.lost = isLost;
    if (!isLost) {
        RandomStream travel = RandomStream::at(streamKeyFromBase(latencyBase, from), k);
        msg.link = params.latency.draw(travel);
    }
    if (model.rateLimit > 0 && kind != Kind::Probe) {
        Nanos &slot = nextSlot[to];
        const Nanos when = std::max(at, slot);
        slot = when + Second / model.rateLimit;
        if (when > at) {
            ++load.rateDeferred;
            msg.waiting = when - at;
            plan(when, EnterEvent, m);
            return;
        }
    }
    enter(m, at);
}

void LoadSimulation::enter(std::uint32_t m, Nanos at)
{
    Message &msg = messages[m];
    if (model.servers == 0) {
        plan(at + msg.link, DeliverEvent, m);
        return;
    }
    const std::uint32_t s = home[msg.from];
    ServerQueue::Job job;
    if (!servers[s].arrive(at, model.service, model.queueLimit, &job)) {
        ++load.overloadDropped;
        freeMessage(m);
        return;
    }
    msg.waiting += job.start - at;
    msg.service += job.end - job.start;
    if (msg.lost) {
        // Lost on the link, past the sender's server.
        ++counts.dropped;
        freeMessage(m);
        return;
    }
    const std::uint32_t r = home[msg.to];
    if (r == s)
        plan(job.end + msg.link, DeliverEvent, m);
    else if (model.batch > 0)
        joinBatch(m, s, r, job.end);
    else
        plan(job.end + msg.link, ReceiverEvent, m);
}

void LoadSimulation::atReceiver(std::uint32_t m, Nanos at)
{
    Message &msg = messages[m];
    ServerQueue::Job job;
    if (!servers[home[msg.to]].arrive(at, model.service, model.queueLimit, &job)) {
        ++load.overloadDropped;
        freeMessage(m);
        return;
    }
    msg.waiting += job.start - at;
    msg.service += job.end - job.start;
    plan(job.end, DeliverEvent, m);
}

void LoadSimulation::apply(NodeId u, std::uint64_t entry, std::uint32_t version, Nanos at)
{
    if (version <= applied[entry])
        return; // an older update overtaken by a newer one
    const bool was = current(u, entry);
    applied[entry] = version;
    const bool now = current(u, entry);
    if (was && !now) {
        staleSince[entry] = at;
        ++stale;
    } else if (!was && now) {
        staleEnds(at, entry);
        --stale;
    }
}

void LoadSimulation::deliver(std::uint32_t m, Nanos at)
{
    const Message msg = messages[m];
    freeMessage(m);
    const Nanos delay = at - msg.sent;
    ++counts.delivered;
    counts.delaySum += static_cast<std::uint64_t>(delay);
    counts.delays.add(delay);
    waitSum += static_cast<std::uint64_t>(msg.waiting);
    serviceSum += static_cast<std::uint64_t>(msg.service);
    linkSum += static_cast<std::uint64_t>(msg.link);
    switch (msg.kind) {
    case Kind::Notify:
    case Kind::ProbeReply:
        apply(msg.from, msg.entry, msg.version, at);
        break;
    case Kind::Probe: {
        // The probed side answers with what it has published.
        const std::uint64_t back = graph.find(msg.to, msg.from);
        if (back < graph.end(msg.to))
            send(Kind::ProbeReply, msg.to, msg.from, back, published[msg.to], at);
        break;
    }
    }
    if (onDelivery)
        onDelivery({msg.kind, msg.from, msg.to, msg.sent, at, msg.waiting, msg.service, msg.link});
}

void LoadSimulation::joinBatch(std::uint32_t m, std::uint32_t from, std::uint32_t to, Nanos at)
{
    const std::uint64_t pair =
        static_cast<std::uint64_t>(from) * static_cast<std::uint64_t>(model.servers) + to;
    auto it = lanes.find(pair);
    if (it == lanes.end()) {
        BatchLane lane;
        lane.travel = RandomStream(streamKey(params.seed, BatchStream, from, to));
        it = lanes.emplace(pair, lane).first;
    }
    BatchLane &lane = it->second;
    // The window's end: the next multiple of W after `at`.
    const Nanos closes = (at / model.batch + 1) * model.batch;
    messages[m].waiting += closes - at;
    if (lane.open == UINT32_MAX || lane.closes != closes) {
        std::uint32_t b;
        if (!freeBatches.empty()) {
            b = freeBatches.back();
            freeBatches.pop_back();
        } else {
            b = static_cast<std::uint32_t>(batches.size());
            batches.emplace_back();
        }
        batches[b] = Batch{m, 1, to, params.latency.draw(lane.travel)};
        lane.open = b;
        lane.last = m;
        lane.closes = closes;
        plan(closes, BatchSendEvent, b);
        ++load.batches;
        return;
    }
    messages[lane.last].next = m;
    lane.last = m;
    ++batches[lane.open].count;
}

void LoadSimulation::sendBatch(std::uint32_t b, Nanos at)
{
    const Batch &batch = batches[b];
    const std::uint32_t from = home[messages[batch.first].from];
    BatchLane &lane =
        lanes[static_cast<std::uint64_t>(from) * static_cast<std::uint64_t>(model.servers) + batch.server];
    if (lane.open == b)
        lane.open = UINT32_MAX;
    std::uint32_t m = batch.first;
    for (std::uint32_t k = 0; k < batch.count; ++k, m = messages[m].next)
        messages[m].link = batch.link;
    plan(at + batch.link, BatchArriveEvent, b);
}

void LoadSimulation::batchArrives(std::uint32_t b, Nanos at)
{
    const Batch batch = batches[b];
    ServerQueue::Job job;
    const bool taken = servers[batch.server].arrive(at, model.service, model.queueLimit, &job);
    std::uint32_t m = batch.first;
    for (std::uint32_t k = 0; k < batch.count; ++k) {
        const std::uint32_t next = messages[m].next;
        if (taken) {
            messages[m].waiting += job.start - at;
            messages[m].service += job.end - job.start;
        } else {
            ++load.overloadDropped;
            freeMessage(m);
        }
        m = next;
    }
    if (!taken) {
        freeBatches.push_back(b);
        return;
    }
    plan(job.end, BatchDeliverEvent, b);
}

void LoadSimulation::batchDelivered(std::uint32_t b, Nanos at)
{
    const Batch batch = batches[b];
    freeBatches.push_back(b);
    std::uint32_t m = batch.first;
    for (std::uint32_t k = 0; k < batch.count; ++k) {
        const std::uint32_t next = messages[m].next;
        deliver(m, at);
        m = next;
    }
}

void LoadSimulation::handle(const Event &e)
{
    switch (e.type) {
    case SwitchEvent:
        if (params.scenario) {
            if (switchOrder[e.index] != e.order)
                break; // planned again since
            switchNode(e.index, e.time);
            heldOff[e.index] = 0;
            planSwitch(e.time
                           + params.scenario->nextDelay(params, switching[e.index],
                                                        versions[e.index] % 2 == 0, e.time),
                       e.index);
            break;
        }
        switchNode(e.index, e.time);
        plan(e.time + params.drawSwitchDelay(switching[e.index]), SwitchEvent, e.index);
        break;
    case PhaseEvent:
        beginPhase(e.index, e.time);
        break;
    case EnterEvent:
        enter(e.index, e.time);
        break;
    case ReceiverEvent:
        atReceiver(e.index, e.time);
        break;
    case DeliverEvent:
        deliver(e.index, e.time);
        break;
    case CoalesceEvent:
        coalescing[e.index] = 0;
        announce(e.index, e.time);
        break;
    case DeferEvent:
        // Still offline since the switch that planned it: told now.
        if (deferring[e.index] && deferredUntil[e.index] == e.time) {
            deferring[e.index] = 0;
            publish(e.index, e.time);
        }
        break;
    case BatchSendEvent:
        sendBatch(e.index, e.time);
        break;
    case BatchArriveEvent:
        batchArrives(e.index, e.time);
        break;
    case BatchDeliverEvent:
        batchDelivered(e.index, e.time);
        break;
    }
}

void LoadSimulation::openSecond(Nanos from)
{
    counts.clearFlows();
    load = LoadFigures();
    waitSum = serviceSum = linkSum = staleSum = 0;
    staleTimes.clear();
    for (ServerQueue &s : servers)
        s.openStretch(from, from + Second);
}

LoadFigures LoadSimulation::closeSecond()
{
    counts.online = onlineNodes;
    counts.staleViews = stale;
    counts.views = graph.entries();
    counts.inFlight = messages.size() - freeMessages.size();
    LoadFigures f = load;
    const double delivered = static_cast<double>(counts.delivered);
    if (counts.delivered > 0) {
        f.waitMs = millis(static_cast<double>(waitSum) / delivered);
        f.serviceMs = millis(static_cast<double>(serviceSum) / delivered);
        f.linkMs = millis(static_cast<double>(linkSum) / delivered);
    }
    double busy = 0, area = 0;
    for (ServerQueue &s : servers) {
        const double b = static_cast<double>(s.busy()) / static_cast<double>(Second);
        busy += b;
        area += static_cast<double>(s.area()) / static_cast<double>(Second);
        f.utilisationMax = std::max(f.utilisationMax, b);
        f.queueMax = std::max(f.queueMax, s.mostPresent());
        f.peakArrivals = std::max(f.peakArrivals, s.peakArrivals());
    }
    if (!servers.empty()) {
        f.utilisationMean = busy / static_cast<double>(servers.size());
        f.queueMean = area / static_cast<double>(servers.size());
    }
    f.stale = summarise(staleTimes, staleTimes.count(), staleSum);
    return f;
}

RunResult LoadSimulation::run()
{
    RunTally tally;
    const std::int64_t seconds = params.warmup + params.seconds;
    std::uint64_t delivered = 0;
    ScenarioWatch watch(params.scenario.get());
    openSecond(0);
    for (std::int64_t s = 1; s <= seconds; ++s) {
        const Nanos until = s * Second;
        while (!events.empty() && events.top().time < until) {
            const Event e = events.top();
            events.pop();
            handle(e);
        }
        const LoadFigures f = closeSecond();
        watch.second(s, counts, s > params.warmup);
        if (s > params.warmup) {
            const SecondRow row = tally.close(counts, 0, f);
            total.notify += f.notify;
            total.probe += f.probe;
            total.probeReply += f.probeReply;
            total.updates += f.updates;
            total.overloadDropped += f.overloadDropped;
            total.rateDeferred += f.rateDeferred;
            total.batches += f.batches;
            total.utilisationMax = std::max(total.utilisationMax, f.utilisationMax);
            total.queueMax = std::max(total.queueMax, f.queueMax);
            total.peakArrivals = std::max(total.peakArrivals, f.peakArrivals);
            busySum += f.utilisationMean;
            areaSum += f.queueMean;
            totalWait += waitSum;
            totalService += serviceSum;
            totalLink += linkSum;
            totalStale += staleSum;
            delivered += counts.delivered;
            allStaleTimes.merge(staleTimes);
            if (onSecond)
                onSecond(row);
        } else if (onWarmup) {
            onWarmup(s);
        }
        openSecond(until);
    }
    LoadFigures f = total;
    if (delivered > 0) {
        const double d = static_cast<double>(delivered);
        f.waitMs = millis(static_cast<double>(totalWait) / d);
        f.serviceMs = millis(static_cast<double>(totalService) / d);
        f.linkMs = millis(static_cast<double>(totalLink) / d);
    }
    if (params.seconds > 0) {
        f.utilisationMean = busySum / static_cast<double>(params.seconds);
        f.queueMean = areaSum / static_cast<double>(params.seconds);
    }
    f.stale = summarise(allStaleTimes, allStaleTimes.count(), totalStale);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - created).count();
    RunResult r{tally.rows(), tally.summary(params, edges(), wall)};
    r.summary.load = f;
    if (params.scenario)
        r.summary.scenario = watch.figures(params.warmup);
    return r;
}

} // namespace presence
