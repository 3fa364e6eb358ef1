/*
 * Simulates, event by event, how far the buddies' views of each other lag behind the real states
 * while updates queue at servers and travel between them. The constructor draws the network, the
 * homes and the first switches; run() then takes events in time order and handle() passes them on.
 * A switch goes through publish(), announce() and send() to enter(), and a message from there,
 * alone or in a batch, through reach() to deliver() and apply(). Messages and batches live in
 * arrays with free lists and are named by index. Split over processes, takeCrossings() exchanges
 * what crossed after each turn, and closeSecond() adds up the figures.
 */
#include "loadsimulation.h"

#include "edgelist.h"
#include "graphmodel.h"
#include "scenario.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace presence {

namespace {

// A version's parity is the state: even online, odd offline. A view at 0 has been told nothing and
// counts as offline, although a node at version 0 is online, so a start with all online has all
// views stale.
bool viewOnline(std::uint32_t v)
{
    return v != 0 && v % 2 == 0;
}

double millis(double nanos)
{
    return nanos / static_cast<double>(Millisecond);
}

// The seconds since `mark`, which moves to now.
double lap(std::chrono::steady_clock::time_point &mark)
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - mark).count();
    mark = now;
    return seconds;
}

// The whole network's lists. Across processes each draws the lists of its
// own range of IDs, as the plain model's processes do, and they put the
// ranges together, which is the network one process draws; a network read
// from a file, or one whose lists are beyond what one gathering carries, is
// taken whole by each.
BuddyGraph wholeNetwork(const Parameters &p, const BuddyGraph::Progress &drawing, Peers *peers)
{
    const auto n = static_cast<NodeId>(p.nodes < 0 ? 0 : p.nodes);
    if (!peers || peers->count() < 2 || p.graph)
        return drawBuddies(p, 0, n, drawing);
    const auto range = partitionRange(p.nodes, peers->index(), peers->count());
    BuddyGraph own = drawBuddies(p, range.first, range.second, drawing);
    // The entries are summed over the processes, so that they all take the same branch here: one
    // that drew alone while the others gathered would leave them waiting.
    if (peers->addUp(own.entries()) > static_cast<std::uint64_t>(INT_MAX)
        || static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(INT_MAX))
        return drawBuddies(p, 0, n);
    std::vector<std::uint32_t> degrees(range.second - range.first);
    for (NodeId u = range.first; u < range.second; ++u)
        degrees[u - range.first] = own.degree(u);
    std::vector<NodeId> lists(own.entries());
    for (std::uint64_t e = 0; e < lists.size(); ++e)
        lists[e] = own.buddy(e);
    // Released before the gathering, so that the graph, its copied lists and the whole network's
    // lists are not all in memory together.
    own = BuddyGraph();
    degrees = peers->gather(degrees);
    lists = peers->gather(lists);
    std::vector<std::uint64_t> offsets(static_cast<std::size_t>(n) + 1, 0);
    if (degrees.size() != n)
        throw std::runtime_error("the processes' lists do not make up the network");
    // Running sums turn degrees into list starts: degrees 2, 0, 3 give offsets 0, 2, 2, 5. This
    // needs the gathered parts to come in process order, which is the order of the ID ranges.
    for (std::size_t u = 0; u < degrees.size(); ++u)
        offsets[u + 1] = offsets[u] + degrees[u];
    return BuddyGraph(p.nodes, 0, n, std::move(offsets), std::move(lists));
}

// Asks for the cache lines of [from, from + bytes), at most `most` of them.
void fetchLines(const void *from, std::size_t bytes, std::size_t most = 8)
{
    // One step per 64-byte line. The cap keeps a long list from pushing out what was fetched for
    // other events; a prefetch is a hint and does not fault.
    const char *p = static_cast<const char *>(from);
    for (std::size_t at = 0, k = 0; at < bytes && k < most; at += 64, ++k)
        __builtin_prefetch(p + at);
}

} // namespace

// The order of the steps matters: the arrays are sized before setVersion() writes to them, the
// homes are drawn before the owners, since a node belongs to its server's process, and the owners
// are set before the last loop asks holds(). That loop draws from the switching stream of all
// nodes, here or not, so that the processes agree on a node's state.
LoadSimulation::LoadSimulation(const Parameters &p, const BuddyGraph::Progress &drawing, Peers *split)
    : params(p)
    , model(params.load)
    , graph(wholeNetwork(p, drawing, split))
    , dropLimit(dropThreshold(p.dropRate))
    , dropBase(streamBase(p.seed, DropStream))
    , latencyBase(streamBase(p.seed, LatencyStream))
    , peers(split)
{
    auto mark = created;
    spent.drawing = lap(mark);
    if (peers && peers->count() > 1) {
        // A node's owner is stored in 16 bits.
        if (peers->count() > UINT16_MAX)
            throw std::invalid_argument("the load model runs on at most 65535 processes");
        if (!loadAcrossProcesses(p).empty())
            throw std::invalid_argument(loadAcrossProcesses(p));
        me = peers->index();
        procs = peers->count();
        outbox.resize(static_cast<std::size_t>(procs));
    }
    const std::size_t n = graph.last() - graph.first();
    versions.assign(n, 0);
    switching.resize(n);
    outgoing.assign(n, Outgoing());
    coalescing.assign(n, 0);
    deferring.assign(n, 0);
    // Sized under its option alone. The code that reads it runs behind the same test or from an
    // event planned behind it, and the same goes for nextSlot.
    if (model.deferOffline > 0)
        deferredUntil.assign(n, 0);
    if (model.rateLimit > 0)
        nextSlot.assign(n, 0);
    views.assign(graph.entries(), View());
    if (model.fanout == LoadModel::FanoutOnline)
        mirrorLists();
    // Version 0 is online.
    onlineBits.assign((n + 63) / 64, ~std::uint64_t(0));
    // Clears the bits past the last node: 70 nodes take two words, the second holding 63, its six
    // low bits. For a multiple of 64 the shift would be by 0 and the mask would wipe a full word,
    // hence the test.
    if (n % 64 != 0)
        onlineBits.back() = (std::uint64_t(1) << (n % 64)) - 1;

    if (model.servers > 0) {
        const auto s = static_cast<std::uint64_t>(model.servers);
        blockHoming = model.homing == LoadModel::HomeBlock;
        home.resize(n);
        const std::uint64_t homeBase = streamBase(p.seed, HomeStream);
        for (std::size_t u = 0; u < n; ++u) {
            if (model.homing == LoadModel::HomeBlock) {
                // Gives servers blocks of consecutive IDs of nearly equal size. With 10 nodes and
                // 4 servers, nodes 0 to 2 go to server 0 (8 / 10 is 0), 3 and 4 to server 1, 5 to
                // 7 to server 2, 8 and 9 to server 3. The product is taken in 128 bits so that it
                // cannot overflow.
                home[u] = static_cast<std::uint32_t>(static_cast<unsigned __int128>(u) * s / n);
            } else {
                // A stream keyed by the node, so that the processes draw the same homes without
                // talking to each other.
                RandomStream r(streamKeyFromBase(homeBase, u));
                home[u] = static_cast<std::uint32_t>(r.below(s));
            }
        }
        const std::uint64_t serviceBase = streamBase(p.seed, ServiceStream);
        servers.reserve(s);
        for (std::uint64_t k = 0; k < s; ++k)
            servers.emplace_back(streamKeyFromBase(serviceBase, k));
        // Servers are shared out in ranges, one per process; a server's queue is run by its owner
        // and stays empty elsewhere.
        serverOwners.assign(s, 0);
        for (int k = 0; k < procs; ++k) {
            const auto range = partitionRange(static_cast<std::int64_t>(s), k, procs);
            std::fill(serverOwners.begin() + range.first, serverOwners.begin() + range.second, k);
        }
    }
    if (procs > 1) {
        owners.resize(n);
        // A node goes with its home server, so that its sends enter a queue run by its own
        // process. Without servers the IDs are split into ranges below.
        for (std::size_t u = 0; u < n; ++u)
            owners[u] = static_cast<std::uint16_t>(home.empty() ? 0 : serverOwners[home[u]]);
        if (home.empty()) {
            for (int k = 0; k < procs; ++k) {
                const auto range = partitionRange(static_cast<std::int64_t>(n), k, procs);
                std::fill(owners.begin() + range.first, owners.begin() + range.second,
                          static_cast<std::uint16_t>(k));
            }
        }
    }

    if (procs > 1) {
        // The places kept of u's list are keptViews[keptFrom[u]] up to, not including,
        // keptViews[keptFrom[u + 1]], counted from the list's start. The reserve for 8,000,000
        // entries on 4 processes is 2,000,000 * 9 / 8 = 2,250,000.
        keptFrom.assign(n + 1, 0);
        // About a share 1 / P of the entries, a little more for the spread.
        keptViews.reserve(graph.entries() / static_cast<std::uint64_t>(procs) * 9 / 8);
    }
    const std::uint64_t switchBase = streamBase(p.seed, SwitchStream);
    if (p.scenario) {
        for (std::size_t i = 0; i < n; ++i)
            switching[i] = RandomStream(streamKeyFromBase(switchBase, static_cast<NodeId>(i)));
        startScenario();
        publishAll();
        spent.start = lap(mark);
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
            // The top bit of a draw is an even chance. The node starts at version 2 or 1 and not
            // at 0, because setVersion() also writes the version into its views, where 0 would
            // mean offline; so these views start out current.
            const bool up = switching[i].next() >> 63 == 0;
            setVersion(u, up ? 2 : 1);
            first = p.drawFirstSwitch(switching[i]);
        }
        // The views of u are kept where its buddies are, and its switching
        // runs wherever one of them is.
        bool seen = holds(u);
        for (std::uint64_t e = graph.begin(u); e < graph.end(u); ++e) {
            if (!holds(graph.buddy(e)))
                continue;
            seen = true;
            ++heldViews;
            stale += !current(u, e);
            if (procs > 1)
                keptViews.push_back(static_cast<std::uint32_t>(e - graph.begin(u)));
        }
        // Written for a node without kept views too: its range is then empty, and the next node's
        // start is right.
        if (procs > 1)
            keptFrom[i + 1] = keptViews.size();
        // Counted by the owner alone, as closeSecond() adds the processes' counts together.
        if (holds(u))
            onlineNodes += versions[i] % 2 == 0;
        // A node neither held here nor seen by a node held here changes nothing in this process,
        // so its switches are not planned.
        if (seen)
            plan(first, SwitchEvent, u, nodeKey(u));
    }
    publishAll();
    spent.start = lap(mark);
}

// The start under a scenario, as Partition's: its session lengths and its
// pace at time 0 for the first switches, its phases planned as events.
void LoadSimulation::startScenario()
{
    const Scenario &sc = *params.scenario;
    const std::size_t n = versions.size();
    switchOrder.assign(n, 0);
    switchAt.assign(n, 0);
    // Set while an outage holds a node offline and cleared when its comeback runs in handle(); in
    // between, waves leave the node alone.
    heldOff.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const NodeId u = static_cast<NodeId>(i);
        RandomStream &s = switching[i];
        Nanos first = 0;
        if (params.start == Parameters::AllOnline) {
            first = sc.nextDelay(params, s, true, 0);
        } else {
            const bool up = sc.drawStart(params, s, &first);
            setVersion(u, up ? 2 : 1);
        }
        onlineNodes += versions[i] % 2 == 0;
        for (std::uint64_t e = graph.begin(u); e < graph.end(u); ++e)
            stale += !current(u, e);
        planSwitch(first, u);
    }
    for (std::size_t k = 0; k < sc.phases.size(); ++k)
        plan(sc.phases[k].at, PhaseEvent, static_cast<std::uint32_t>(k), k);
}

// A switch already in the queue is not taken out. It stays there, and handle() ignores it because
// its order no longer equals switchOrder[u]. After a third planning the low 32 bits hold 3, so the
// events numbered 1 and 2 do nothing. This needs nodeKey() to leave those bits zero.
void LoadSimulation::planSwitch(Nanos at, NodeId u)
{
    // Planned again, a switch is told from the one it replaces by the
    // number of its planning, its own node's.
    const std::uint64_t order = nodeKey(u) | ((switchOrder[u] + 1) & 0xFFFFFFFFu);
    switchOrder[u] = order;
    switchAt[u] = at;
    plan(at, SwitchEvent, u, order);
}

// Phase k for every node at once, in ID order: an outage takes its chosen
// nodes (of its server, when it names one) offline and holds them there
// until their comeback; a wave brings its chosen offline nodes online after
// their delays.
void LoadSimulation::beginPhase(std::size_t k, Nanos at)
{
    // Times differ by kind: an outage's comeback is ph.back plus the delay, a point in the run,
    // while a wave's delay counts from the phase's own time.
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
            // A node already offline is held as well: its own next switch gives way to the
            // comeback. For a node held until second 100, a second outage ending for it at 90
            // changes nothing, and one ending at 120 replaces the first. As a planned switch flips
            // the state, the comeback brings the node online.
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

// The order is a key of the node, message or phase concerned, not a count of pushes, so
// takeCrossings() can work it out again from a message that came from another process.
void LoadSimulation::plan(Nanos at, EventType type, std::uint32_t index, std::uint64_t order)
{
    events.push({at, order, index, type});
}

// Copied as raw bytes, since the place in the buffer need not be aligned for T. T must therefore
// be trivially copyable, and its pointers or indices mean nothing to the reader.
template <typename T> void LoadSimulation::put(std::vector<char> &out, const T &what)
{
    const std::size_t at = out.size();
    out.resize(at + sizeof what);
    std::memcpy(out.data() + at, &what, sizeof what);
}

// Hands message m to the process that runs its next step. At home that is an event; for another
// process the message is written behind a Crossing header and its slot here is given up, so the
// caller must not touch m afterwards.
void LoadSimulation::forward(std::uint32_t m, Nanos at, EventType type, int process)
{
    if (process == me) {
        plan(at, type, m, messageKey(messages[m]));
        return;
    }
    std::vector<char> &out = outbox[static_cast<std::size_t>(process)];
    Crossing c;
    std::memset(&c, 0, sizeof c); // no unset padding leaves the process
    c.at = at;
    c.count = 1;
    c.type = type;
    put(out, c);
    put(out, messages[m]);
    freeMessage(m);
}

// Writes a batch as Crossing, BatchHead and then its messages in the order of their links, which
// takeCrossings() reads back in the same order. The batch is copied first because its slot is
// freed at once.
void LoadSimulation::handOver(std::uint32_t b, Nanos at, int process)
{
    const Batch batch = batches[b];
    freeBatches.push_back(b);
    std::vector<char> &out = outbox[static_cast<std::size_t>(process)];
    Crossing c;
    std::memset(&c, 0, sizeof c);
    c.at = at;
    c.count = batch.count;
    c.type = BatchArriveEvent;
    put(out, c);
    BatchHead head;
    std::memset(&head, 0, sizeof head);
    head.link = batch.link;
    head.server = batch.server;
    put(out, head);
    std::uint32_t m = batch.first;
    for (std::uint32_t k = 0; k < batch.count; ++k) {
        // Read before the message's slot is given up.
        const std::uint32_t next = messages[m].next;
        put(out, messages[m]);
        freeMessage(m);
        m = next;
    }
}

// Swaps the outboxes with the other processes and plans what came in. All processes must call it
// at the end of the same turn, even with nothing to send. Headers and node numbers are checked
// before anything is indexed by them.
void LoadSimulation::takeCrossings()
{
    const std::vector<char> in = peers->swap(outbox);
    // Started after the swap, so that waiting for slower processes is not counted as unpacking.
    const auto start = std::chrono::steady_clock::now();
    ++spent.turns;
    spent.crossedIn += in.size();
    for (std::vector<char> &out : outbox) {
        spent.crossedOut += out.size();
        out.clear();
    }
    std::size_t at = 0;
    const auto read = [&](void *into, std::size_t bytes) {
        if (in.size() - at < bytes)
            throw std::runtime_error("a message from another process was cut short");
        std::memcpy(into, in.data() + at, bytes);
        at += bytes;
    };
    while (at < in.size()) {
        Crossing c;
        read(&c, sizeof c);
        const bool batch = c.type == BatchArriveEvent;
        BatchHead head{0, 0};
        if (batch)
            read(&head, sizeof head);
        if (c.count == 0 || (!batch && c.count != 1) || (batch && head.server >= servers.size())
            || (!batch && c.type != ReceiverEvent && c.type != DeliverEvent))
            throw std::runtime_error("a message from another process made no sense");
        std::uint32_t first = 0, last = 0;
        for (std::uint32_t k = 0; k < c.count; ++k) {
            // The slot is taken before messages[m] is addressed, because adding one may move the
            // array.
            const std::uint32_t m = newMessage();
            read(&messages[m], sizeof(Message));
            if (messages[m].from >= versions.size() || messages[m].to >= versions.size())
                throw std::runtime_error("a message from another process is for a node not here");
            arrived.push_back(m);
            // The links that came along are indices of the sending process, so the chain is built
            // anew. The last message keeps a meaningless one, which is why batches are walked by
            // count and not to an end mark.
            if (k == 0)
                first = m;
            else
                messages[last].next = m;
            last = m;
        }
        const std::uint64_t order = messageKey(messages[first]);
        if (c.type != BatchArriveEvent) {
            plan(c.at, c.type, first, order);
            continue;
        }
        // The receiving process gives the batch a number of its own; the sender's was freed in
        // handOver().
        const std::uint32_t b = newBatch();
        batches[b] = Batch{first, c.count, head.server, head.link, order};
        plan(c.at, BatchArriveEvent, b, order);
    }
    // Whether each is for a node held here, asked apart, where the reads of
    // their owners overlap (one by one, each waited for its own): nothing
    // runs an event of theirs before.
    bool strayed = false;
    for (const std::uint32_t m : arrived)
        strayed |= owners[messages[m].to] != me;
    arrived.clear();
    if (strayed)
        throw std::runtime_error("a message from another process is for a node not here");
    spent.unpacking += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns an index rather than a pointer, as the array moves when it grows; a reference into
// messages must not be used after a call that may come here. A reused slot is reset, since waiting
// and service are added to and would carry over from its last message.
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

// A reused slot keeps its old content, so the caller must write the whole Batch. The limit keeps
// UINT32_MAX from becoming a batch's number: lanes use it for having none open.
std::uint32_t LoadSimulation::newBatch()
{
    if (!freeBatches.empty()) {
        const std::uint32_t b = freeBatches.back();
        freeBatches.pop_back();
        return b;
    }
    if (batches.size() >= UINT32_MAX - 1)
        throw std::length_error("more than 4294967294 batches under way at once");
    batches.emplace_back();
    return static_cast<std::uint32_t>(batches.size() - 1);
}

// Leaves the content in place until the slot is taken again. Freeing a slot twice would give it to
// two messages and spoil the in-flight count, which is the slots less the free ones.
void LoadSimulation::freeMessage(std::uint32_t m)
{
    freeMessages.push_back(m);
}

// Compares states, not version numbers: a view at version 2 of a node at version 4 is current, as
// both are online, although two switches were missed.
bool LoadSimulation::current(NodeId u, std::uint64_t entry) const
{
    return viewOnline(views[entry].applied) == isOnline(u);
}

// The whole stretch is booked in the second in which it ends: a view stale from 0.7 s to 2.1 s
// adds 1.4 s to the third second and nothing to the first two. The view must be stale when this is
// called.
void LoadSimulation::staleEnds(Nanos at, std::uint64_t entry)
{
    const Nanos d = at - views[entry].staleSince();
    staleTimes.add(d);
    staleSum += static_cast<std::uint64_t>(d);
}

// Relies on a switch reversing the state: what agreed before now disagrees, and the other way
// round. It also serves nodes owned elsewhere, whose buddies' views are kept here.
void LoadSimulation::flipViews(NodeId u, Nanos at)
{
    // Every view of u kept here flips between current and stale.
    const auto flip = [&](std::uint64_t e) {
        if (current(u, e)) {
            views[e].staleFrom(at);
            ++stale;
        } else {
            staleEnds(at, e);
            --stale;
        }
    };
    if (procs > 1) {
        const std::uint64_t first = graph.begin(u);
        for (std::uint64_t k = keptFrom[u], end = keptFrom[u + 1]; k < end; ++k)
            flip(first + keptViews[k]);
    } else {
        for (std::uint64_t e = graph.begin(u), end = graph.end(u); e < end; ++e)
            flip(e);
    }
    // Raised after the views are flipped, since current() above has to see the state before the
    // switch. The version's parity and the online bit change together.
    ++versions[u];
    onlineBits[u >> 6] ^= std::uint64_t(1) << (u & 63);
}

// Gives probes something to be answered with before a node's first own publish(): its starting
// version.
void LoadSimulation::publishAll()
{
    for (std::size_t u = 0; u < versions.size(); ++u)
        outgoing[u].published = versions[u];
}

// Fills backward[e], the place of u in the list of its buddy w, for the entry e of w in u's list.
// With three nodes all buddies, node 1 is the second to name node 2, after node 0, so its place
// there is 1, and list 2, {0, 1}, does hold 1 at that place.
void LoadSimulation::mirrorLists()
{
    // The lists are symmetric and ascending (BuddyGraph's own rule), so
    // taken in ascending order the buddies of w come to it in the order of
    // its list: the k-th to name w stands at place k of w's list.
    const std::size_t n = versions.size();
    std::vector<std::uint32_t> taken(n, 0);
    backward.resize(graph.entries());
    bool mirrored = true;
    for (NodeId u = 0; u < n && mirrored; ++u) {
        for (std::uint64_t e = graph.begin(u), end = graph.end(u); e < end; ++e) {
            const NodeId w = graph.buddy(e);
            mirrored = mirrored && w < n;
            backward[e] = mirrored ? taken[w]++ : 0;
        }
    }
    // If a node was named more or fewer times than its list is long, the places cannot be trusted.
    for (NodeId w = 0; w < n && mirrored; ++w)
        mirrored = taken[w] == graph.degree(w);
    // Swapping with an empty vector releases the memory, and backEntry() takes an empty array as
    // the sign to search.
    if (!mirrored)
        HugeVector<std::uint32_t>().swap(backward); // searched instead
}

// The entry for u in its buddy's list, which is where u's own view of that buddy is kept. NoEntry
// comes back when the buddy does not list u, and deliver() then sends no reply.
std::uint64_t LoadSimulation::backEntry(NodeId u, std::uint64_t e) const
{
    const NodeId w = graph.buddy(e);
    if (!backward.empty())
        return graph.begin(w) + backward[e];
    const std::uint64_t back = graph.find(w, u);
    return back < graph.end(w) ? back : NoEntry;
}

// A node's first state, which its views hold from the start.
void LoadSimulation::setVersion(NodeId u, std::uint32_t v)
{
    versions[u] = v;
    for (std::uint64_t e = graph.begin(u); e < graph.end(u); ++e)
        views[e].applied = v;
    // Set or cleared explicitly, because the bits start out as all online.
    const std::uint64_t bit = std::uint64_t(1) << (u & 63);
    onlineBits[u >> 6] = v % 2 == 0 ? onlineBits[u >> 6] | bit : onlineBits[u >> 6] & ~bit;
}

std::uint32_t LoadSimulation::traceServer(NodeId u) const
{
    return home.empty() ? TraceLog::NoServer : home[u];
}

// A message is marked traced in send() while a log is present, so the mark also vouches for the
// pointer.
void LoadSimulation::traceMessage(const Message &m, Nanos at, TraceLog::Kind kind, std::uint32_t server) const
{
    if (m.traced)
        trace->write(at, kind, m.from, m.to, server);
}

// Flips the views first, so that the version read from here on is the new one, and then decides
// what is told: an offline may be held back, a login may send probes, and whatever remains goes to
// publish(). Runs in the process that owns u.
void LoadSimulation::switchNode(NodeId u, Nanos at)
{
    flipViews(u, at);
    const bool up = versions[u] % 2 == 0;
    onlineNodes = up ? onlineNodes + 1 : onlineNodes - 1;
    ++counts.switches;
    if (trace && trace->keepsSwitch(u, versions[u]))
        trace->write(at, up ? TraceLog::Online : TraceLog::Offline, u, TraceLog::NoBuddy, traceServer(u));

    if (model.deferOffline > 0) {
        if (!up) {
            // What was published stays as it was during the delay, so a probe arriving meanwhile
            // is still answered with the earlier state.
            deferring[u] = 1;
            deferredUntil[u] = at + model.deferOffline;
            plan(deferredUntil[u], DeferEvent, u, nodeKey(u));
            return;
        }
        // The version is now two higher with the same parity, so views that were current before
        // are current again without a message. The login's probes are skipped as well.
        if (deferring[u]) {
            // Back before the offline was told: neither is.
            deferring[u] = 0;
            return;
        }
    }
    if (up && model.fanout == LoadModel::FanoutOnline) {
        // Logging in: ask each buddy for its state.
        const Sender from = senderOf(u);
        for (std::uint64_t e = graph.begin(u), end = graph.end(u); e < end; ++e) {
            fetchBuddy(e + FetchAhead, end, true);
            // A probe carries the entry its reply will update.
            send(Kind::Probe, from, graph.buddy(e), backEntry(u, e), 0, at);
        }
    }
    publish(u, at);
}

// The first change opens a window and later ones merely replace the published version. With a
// window of 2 s, switches at 10 s and 11 s make one announcement at 12 s, carrying the version of
// 11 s. The window is not extended by later changes.
void LoadSimulation::publish(NodeId u, Nanos at)
{
    outgoing[u].published = versions[u];
    if (model.coalesce <= 0) {
        announce(u, at);
        return;
    }
    if (coalescing[u])
        return;
    coalescing[u] = 1;
    plan(at + model.coalesce, CoalesceEvent, u, nodeKey(u));
}

// Sends the published version, which under coalescing may be newer than the one that opened the
// window. The message carries e, the entry in u's own list, because that is where the buddy's view
// of u is stored.
void LoadSimulation::announce(NodeId u, Nanos at)
{
    ++load.updates;
    const std::uint32_t v = outgoing[u].published;
    const bool onlineOnly = model.fanout == LoadModel::FanoutOnline;
    const Sender from = senderOf(u);
    for (std::uint64_t e = graph.begin(u), end = graph.end(u); e < end; ++e) {
        fetchBuddy(e + FetchAhead, end, false);
        const NodeId w = graph.buddy(e);
        // Judged by the buddy's real state now, not by the sender's view of it. A buddy skipped
        // here catches up through the probes it sends when it logs in.
        if (onlineOnly && !isOnline(w))
            continue;
        send(Kind::Notify, from, w, e, v, at);
    }
}

// The two stream keys depend on the node alone, so a fan-out works them out once and not for each
// message.
LoadSimulation::Sender LoadSimulation::senderOf(NodeId u) const
{
    return {u, streamKeyFromBase(dropBase, u), streamKeyFromBase(latencyBase, u)};
}

// Called with an entry further on in the list, which may lie past its end and is then not read.
// The second fetch is for backEntry(), which needs the start of the buddy's list.
void LoadSimulation::fetchBuddy(std::uint64_t entry, std::uint64_t end, bool probing) const
{
    if (entry >= end)
        return;
    if (!home.empty() && !blockHoming)
        __builtin_prefetch(&home[graph.buddy(entry)]);
    if (probing && !backward.empty())
        __builtin_prefetch(graph.beginAt(graph.buddy(entry)));
}

// Counts the message, settles from its number whether the link loses it and how long it travels,
// and passes it to enter(). This may grow the messages array, so callers must not hold a reference
// into it.
void LoadSimulation::send(Kind kind, const Sender &sender, NodeId to, std::uint64_t entry,
                          std::uint32_t version, Nanos at)
{
    const NodeId from = sender.node;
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
    const std::uint64_t k = outgoing[from].sent++;
    RandomStream lost = RandomStream::at(sender.dropKey, k);
    // At the largest limit all are lost; the comparison alone would let a draw of UINT64_MAX
    // through.
    const bool isLost = dropLimit != 0 && (dropLimit == UINT64_MAX || lost.next() < dropLimit);
    const bool traced = trace && trace->keepsMessage(from, k);
    if (traced) {
        // Indexed by the value of Kind, so the two orders must match and a new kind needs its
        // place here.
        static constexpr TraceLog::Kind sends[] = {TraceLog::Notify, TraceLog::Probe, TraceLog::ProbeReply};
        trace->write(at, sends[static_cast<int>(kind)], from, to, traceServer(from));
    }
    // Without servers a lost message costs nothing further and takes no slot. With servers it
    // still uses its sender's server before it is lost, so enter() drops it.
    if (isLost && model.servers == 0) {
        ++counts.dropped;
        if (traced)
            trace->write(at, TraceLog::Drop, from, to);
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
    msg.traced = traced;
    msg.number = static_cast<std::uint32_t>(k);
    if (!isLost) {
        RandomStream travel = RandomStream::at(sender.latencyKey, k);
        msg.link = params.latency.draw(travel);
    }
    enter(m, at);
}

// The first leg. Without servers the message goes straight to its delivery; otherwise it queues at
// the sender's server, and what follows depends on where the receiver lives. A full queue refuses
// it, which is counted as overload and not as loss on the link.
void LoadSimulation::enter(std::uint32_t m, Nanos at)
{
    Message &msg = messages[m];
    if (model.servers == 0) {
        forward(m, at + msg.link, DeliverEvent, procs > 1 ? owners[msg.to] : 0);
        return;
    }
    const std::uint32_t s = homeOf(msg.from);
    ServerQueue::Job job;
    if (!servers[s].arrive(at, model.service, model.queueLimit, &job)) {
        ++load.overloadDropped;
        traceMessage(msg, at, TraceLog::OverloadDrop, s);
        freeMessage(m);
        return;
    }
    // A message arriving at 5 ms, started at 7 ms and done at 8 ms gains 2 ms of waiting and 1 ms
    // of service.
    msg.waiting += job.start - at;
    msg.service += job.end - job.start;
    if (msg.lost) {
        // Lost on the link, past the sender's server.
        ++counts.dropped;
        traceMessage(msg, at, TraceLog::Drop, s);
        freeMessage(m);
        return;
    }
    // On the same server one pass is enough and the delivery follows after the link's time. For
    // another server the message has to queue there too, either on its own or with others in a
    // batch.
    const std::uint32_t r = homeOf(msg.to);
    if (r == s)
        plan(job.end + msg.link, DeliverEvent, m, messageKey(msg));
    else if (model.batch > 0)
        joinBatch(m, s, r, job.end);
    else
        forward(m, job.end + msg.link, ReceiverEvent, serverOwners[r]);
}

// The second leg, at the receiver's server. Its waiting and service are added to those of the
// first, so a message between two servers reports the sum of both passes.
void LoadSimulation::atReceiver(std::uint32_t m, Nanos at)
{
    Message &msg = messages[m];
    ServerQueue::Job job;
    if (!servers[homeOf(msg.to)].arrive(at, model.service, model.queueLimit, &job)) {
        ++load.overloadDropped;
        traceMessage(msg, at, TraceLog::OverloadDrop, home[msg.to]);
        freeMessage(m);
        return;
    }
    msg.waiting += job.start - at;
    msg.service += job.end - job.start;
    plan(job.end, DeliverEvent, m, messageKey(msg));
}

void LoadSimulation::reach(std::uint32_t m, Nanos at)
{
    Message &msg = messages[m];
    if (model.rateLimit > 0 && msg.kind != Kind::Probe) {
        // The receiver takes at most N updates a second: the others wait for
        // its next free slot.
        Nanos &slot = nextSlot[msg.to];
        const Nanos when = std::max(at, slot);
        // The spacing is a whole number of nanoseconds. At a limit of 4, three updates arriving
        // together at 0 are delivered at 0, 250 and 500 ms, and the next slot is 750 ms. The later
        // two come back as ReleaseEvent, which goes straight to deliver(); through here they would
        // take a second slot.
        slot = when + Second / model.rateLimit;
        if (when > at) {
            ++load.rateDeferred;
            msg.waiting += when - at;
            plan(when, ReleaseEvent, m, messageKey(msg));
            return;
        }
    }
    deliver(m, at);
}

// Takes a newer version into a view and books the change between current and stale. A new update
// can also make a view stale: if a view at 2 gets version 3 while the node is already at 4, it was
// right by luck and is now wrong until 4 arrives.
void LoadSimulation::apply(NodeId u, std::uint64_t entry, std::uint32_t version, Nanos at)
{
    View &view = views[entry];
    if (version <= view.applied)
        return; // an older update overtaken by a newer one
    const bool was = current(u, entry);
    view.applied = version;
    const bool now = current(u, entry);
    if (was && !now) {
        view.staleFrom(at);
        ++stale;
    } else if (!was && now) {
        staleEnds(at, entry);
        --stale;
    }
}

void LoadSimulation::deliver(std::uint32_t m, Nanos at)
{
    // Copied and freed before anything else, since the reply to a probe may take this very slot or
    // move the array.
    const Message msg = messages[m];
    freeMessage(m);
    const Nanos delay = at - msg.sent;
    ++counts.delivered;
    // The receiver's server is looked up for the trace alone: a read of
    // `home` at a node of its own for every delivery otherwise.
    if (msg.traced)
        traceMessage(msg, at, TraceLog::Deliver, traceServer(msg.to));
    // The delay is the sum of the three parts booked below, waiting, service and link, as each
    // step that moved the message forward in time added its share to one of them.
    counts.delaySum += static_cast<std::uint64_t>(delay);
    counts.delays.add(delay);
    waitSum += static_cast<std::uint64_t>(msg.waiting);
    serviceSum += static_cast<std::uint64_t>(msg.service);
    linkSum += static_cast<std::uint64_t>(msg.link);
    switch (msg.kind) {
    case Kind::Notify:
    case Kind::ProbeReply:
        // For both kinds the view is one of the message's sender: a reply carries the entry that
        // the probe brought along, which lies in the answering node's list.
        apply(msg.from, msg.entry, msg.version, at);
        break;
    case Kind::Probe: {
        // The probed side answers with what it has published.
        if (msg.entry != NoEntry)
            send(Kind::ProbeReply, senderOf(msg.to), msg.from, msg.entry, outgoing[msg.to].published, at);
        break;
    }
    }
    if (onDelivery)
        onDelivery({msg.kind, msg.from, msg.to, msg.sent, at, msg.waiting, msg.service, msg.link});
}

// Adds a message to the batch open from one server to another, or opens one. A pair's number is
// from * servers + to, so with 100 servers the pair 3, 7 is 307, and no two pairs share one. The
// pair has its own latency stream, drawn from once per batch.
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
    // With a window of 10 ms, a message done at 14 ms waits 6 ms for the end at 20 ms, and one
    // done at exactly 20 ms waits until 30 ms.
    messages[m].waiting += closes - at;
    // `at` is the end of a job and may lie ahead of the event being run, so a batch for a later
    // window can be opened while the earlier one has not been sent yet. The lane then follows the
    // newer batch; the earlier one still has its event.
    if (lane.open == UINT32_MAX || lane.closes != closes) {
        const std::uint32_t b = newBatch();
        batches[b] = Batch{m, 1, to, params.latency.draw(lane.travel), messageKey(messages[m])};
        lane.open = b;
        lane.last = m;
        lane.closes = closes;
        plan(closes, BatchSendEvent, b, batches[b].order);
        ++load.batches;
        return;
    }
    // Joined at the tail, so that the batch keeps the order of joining. Its key remains that of
    // its first message.
    messages[lane.last].next = m;
    lane.last = m;
    ++batches[lane.open].count;
}

void LoadSimulation::sendBatch(std::uint32_t b, Nanos at)
{
    const Batch &batch = batches[b];
    // A batch stores just its receiving server; the sending one is found through its first
    // message, as all in a lane share it.
    const std::uint32_t from = homeOf(messages[batch.first].from);
    BatchLane &lane =
        lanes[static_cast<std::uint64_t>(from) * static_cast<std::uint64_t>(model.servers) + batch.server];
    // Closed to further messages, unless the lane has already moved on to a batch of a later
    // window, which must stay open.
    if (lane.open == b)
        lane.open = UINT32_MAX;
    // The batch travels as one, so its link time replaces the one drawn for the message in send().
    std::uint32_t m = batch.first;
    for (std::uint32_t k = 0; k < batch.count; ++k, m = messages[m].next)
        messages[m].link = batch.link;
    const int process = serverOwners[batch.server];
    if (process == me)
        plan(at + batch.link, BatchArriveEvent, b, batch.order);
    else
        handOver(b, at + batch.link, process);
}

// The whole batch is one job at the receiving server, whatever its count, and its messages are
// each charged the job's full waiting and service. Refused, the batch is lost as a whole, but
// overload is counted by message.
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
            traceMessage(messages[m], at, TraceLog::OverloadDrop, batch.server);
            freeMessage(m);
        }
        m = next;
    }
    if (!taken) {
        freeBatches.push_back(b);
        return;
    }
    plan(job.end, BatchDeliverEvent, b, batch.order);
}

// The batch is copied and its slot freed first, because reach() may answer a probe, and the answer
// may open a batch in that slot.
void LoadSimulation::batchDelivered(std::uint32_t b, Nanos at)
{
    const Batch batch = batches[b];
    freeBatches.push_back(b);
    std::uint32_t m = batch.first;
    for (std::uint32_t k = 0; k < batch.count; ++k) {
        // Read before reach(), which may free the message and hand its slot to a reply; the link
        // would then be gone.
        const std::uint32_t next = messages[m].next;
        reach(m, at);
        m = next;
    }
}

// The events a few places ahead are fetched in two steps, their message
// first and then what it will touch, so that their turn finds both in cache:
// the loads of one event then overlap those of the next ones.
void LoadSimulation::fetchRecord(const Event &e) const
{
    switch (e.type) {
    case ReceiverEvent:
    case DeliverEvent:
    case ReleaseEvent:
        __builtin_prefetch(&messages[e.index]);
        break;
    case SwitchEvent:
    case CoalesceEvent:
        __builtin_prefetch(graph.beginAt(e.index));
        __builtin_prefetch(&versions[e.index]);
        __builtin_prefetch(&outgoing[e.index]);
        break;
    default:
        break;
    }
}

// Looks at an event still in the queue, so its message's slot is still taken and can be read.
// Nothing is changed here, and an event may be passed over without harm to the result.
void LoadSimulation::fetchState(const Event &e) const
{
    switch (e.type) {
    case ReceiverEvent:
    case DeliverEvent:
    case ReleaseEvent: {
        const Message &msg = messages[e.index];
        if (e.type == ReceiverEvent && !blockHoming)
            __builtin_prefetch(&home[msg.to]);
        // A probe's entry may be NoEntry and concerns a later reply, so what is fetched is the
        // answering node's published version.
        if (msg.kind == Kind::Probe) {
            __builtin_prefetch(&outgoing[msg.to]);
        } else {
            fetchLines(&views[msg.entry], sizeof(View));
        }
        break;
    }
    case SwitchEvent:
    case CoalesceEvent: {
        const NodeId u = e.index;
        if (u < graph.first() || u >= graph.last())
            break;
        const std::uint64_t b = graph.begin(u);
        const std::size_t n = graph.end(u) - b;
        fetchLines(graph.buddiesOf(u), n * sizeof(NodeId));
        // Up to 12 lines are 768 bytes of views; the rest of a longer list is left to be loaded as
        // it is read.
        fetchLines(&views[b], n * sizeof(View), 12);
        break;
    }
    default:
        break;
    }
}

// Runs one event by passing it to its step. The caller has taken it off the queue, and the step
// may plan new ones.
void LoadSimulation::handle(const Event &e)
{
    switch (e.type) {
    case SwitchEvent:
        if (params.scenario) {
            if (switchOrder[e.index] != e.order)
                break; // planned again since
            switchNode(e.index, e.time);
            heldOff[e.index] = 0;
            // Drawn after the switch, so that the length suits the state just entered. This also
            // replaces the number of the planning that has just run.
            planSwitch(e.time
                           + params.scenario->nextDelay(params, switching[e.index],
                                                        versions[e.index] % 2 == 0, e.time),
                       e.index);
            break;
        }
        // The owner runs the switch in full, with messages and counts. The other processes draw
        // the same times from the same stream and merely flip the views they keep, so no message
        // is needed to tell them of the switch itself.
        if (holds(e.index)) {
            switchNode(e.index, e.time);
        } else {
            // A buddy's switch, from its own stream: the views of it kept here.
            flipViews(e.index, e.time);
        }
        plan(e.time + params.drawSwitchDelay(switching[e.index]), SwitchEvent, e.index, e.order);
        break;
    case PhaseEvent:
        beginPhase(e.index, e.time);
        break;
    case ReleaseEvent:
        deliver(e.index, e.time);
        break;
    case ReceiverEvent:
        atReceiver(e.index, e.time);
        break;
    case DeliverEvent:
        reach(e.index, e.time);
        break;
    case CoalesceEvent:
        // Cleared so that the next change opens a new window; left set, publish() would hold back
        // all later updates of the node.
        coalescing[e.index] = 0;
        announce(e.index, e.time);
        break;
    // An event may be left over from an earlier offline. With a delay of 5 s, a node going offline
    // at 10 s, online at 12 s and offline at 13 s has events at 15 s and 18 s; the one at 15 s
    // finds deferredUntil at 18 s and does nothing.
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

// Clears what is counted by the second. The stale views, the online nodes and the messages under
// way are levels, not flows, and carry on. It must follow closeSecond() and the reading of its
// sums.
void LoadSimulation::openSecond(Nanos from)
{
    counts.clearFlows();
    load = LoadFigures();
    waitSum = serviceSum = linkSum = staleSum = 0;
    staleTimes.clear();
    for (ServerQueue &s : servers)
        s.openStretch(from, from + Second);
}

// Gathers the second's figures and, when split, replaces the counts and sums of this process by
// those of the whole network. The adding up is done together, so all processes must call it for
// the same second. Averages stay 0 when nothing was delivered.
LoadFigures LoadSimulation::closeSecond()
{
    counts.online = onlineNodes;
    counts.staleViews = stale;
    counts.views = procs > 1 ? heldViews : graph.entries();
    counts.inFlight = messages.size() - freeMessages.size();
    // Each server's figures of the second: its own process's (the others
    // hold it empty).
    const std::size_t serverCount = servers.size();
    std::vector<std::uint64_t> busyNs(serverCount), areaNs(serverCount);
    std::vector<std::int64_t> most(serverCount), peak(serverCount);
    for (std::size_t k = 0; k < serverCount; ++k) {
        busyNs[k] = static_cast<std::uint64_t>(servers[k].busy());
        areaNs[k] = static_cast<std::uint64_t>(servers[k].area());
        most[k] = static_cast<std::int64_t>(servers[k].mostPresent());
        peak[k] = static_cast<std::int64_t>(servers[k].peakArrivals());
    }
    if (procs > 1) {
        peers->addUp(counts);
        std::uint64_t *const flows[] = {
            &load.notify,          &load.probe,        &load.probeReply, &load.updates,
            &load.overloadDropped, &load.rateDeferred, &load.batches,    &waitSum,
            &serviceSum,           &linkSum,           &staleSum};
        // One flat array for a single exchange: the flows, the histogram's buckets, then busy time
        // and area by server. The processes must build it in the same order and length, and it is
        // read back below in that order.
        std::vector<std::uint64_t> sums;
        for (std::uint64_t *flow : flows)
            sums.push_back(*flow);
        const auto &buckets = staleTimes.bucketCounts();
        sums.insert(sums.end(), buckets.begin(), buckets.end());
        sums.insert(sums.end(), busyNs.begin(), busyNs.end());
        sums.insert(sums.end(), areaNs.begin(), areaNs.end());
        // These entries are combined by their maximum, so the smallest time goes in negated:
        // smallest times of 3 and 8 give -3 and -8, the maximum is -3, and so 3. INT64_MIN stands
        // for a process with no stale times and loses to any real one.
        std::vector<std::int64_t> largest = {INT64_MIN, INT64_MIN};
        if (staleTimes.count() != 0)
            largest = {staleTimes.largest(), -staleTimes.smallest()};
        largest.insert(largest.end(), most.begin(), most.end());
        largest.insert(largest.end(), peak.begin(), peak.end());
        peers->addUp(sums, largest);
        std::size_t at = 0;
        for (std::uint64_t *flow : flows)
            *flow = sums[at++];
        staleTimes = DelayHistogram::fromBuckets(sums.data() + at, largest[1] == INT64_MIN ? 0 : -largest[1],
                                                 largest[0]);
        at += buckets.size();
        std::copy_n(sums.begin() + static_cast<std::ptrdiff_t>(at), serverCount, busyNs.begin());
        std::copy_n(sums.begin() + static_cast<std::ptrdiff_t>(at + serverCount), serverCount,
                    areaNs.begin());
        std::copy_n(largest.begin() + 2, serverCount, most.begin());
        std::copy_n(largest.begin() + 2 + static_cast<std::ptrdiff_t>(serverCount), serverCount,
                    peak.begin());
    }
    LoadFigures f = load;
    const double delivered = static_cast<double>(counts.delivered);
    if (counts.delivered > 0) {
        f.waitMs = millis(static_cast<double>(waitSum) / delivered);
        f.serviceMs = millis(static_cast<double>(serviceSum) / delivered);
        f.linkMs = millis(static_cast<double>(linkSum) / delivered);
    }
    double busy = 0, area = 0;
    for (std::size_t k = 0; k < serverCount; ++k) {
        // A server busy for 0.4 s of the second has a utilisation of 0.4.
        const double b = static_cast<double>(static_cast<Nanos>(busyNs[k])) / static_cast<double>(Second);
        busy += b;
        area += static_cast<double>(static_cast<Nanos>(areaNs[k])) / static_cast<double>(Second);
        f.utilisationMax = std::max(f.utilisationMax, b);
        f.queueMax = std::max(f.queueMax, static_cast<std::uint64_t>(most[k]));
        f.peakArrivals = std::max(f.peakArrivals, static_cast<std::uint64_t>(peak[k]));
    }
    if (serverCount > 0) {
        f.utilisationMean = busy / static_cast<double>(serverCount);
        f.queueMean = area / static_cast<double>(serverCount);
    }
    f.stale = summarise(staleTimes, staleTimes.count(), staleSum);
    return f;
}

// Runs the warm-up and the measured seconds. Warm-up seconds are simulated and closed like the
// others, and shown to the scenario's watch, but kept out of the totals and rows.
RunResult LoadSimulation::run()
{
    RunTally tally;
    const std::int64_t seconds = params.warmup + params.seconds;
    std::uint64_t delivered = 0;
    ScenarioWatch watch(params.scenario.get());
    auto mark = std::chrono::steady_clock::now();
    openSecond(0);
    for (std::int64_t s = 1; s <= seconds; ++s) {
        const Nanos until = s * Second;
        // Alone in one go; split, in turns of the least travel time, after
        // each of which the messages that crossed change process.
        const Nanos turn = procs > 1 ? params.latency.lowerBound() : Second;
        // A message crossing processes travels at least one turn's length, so whatever is sent
        // within a turn is due at its end or later and arrives in time for the next. The length
        // must be above zero, or `from` would not move. With a turn of 0.3 s, a second is cut at
        // 0.3, 0.6, 0.9 and 1.0.
        for (Nanos from = until - Second; from < until;) {
            const Nanos end = until - from > turn ? from + turn : until;
            // Strictly before the end: an event exactly on the boundary belongs to the next turn,
            // or to the next second.
            while (!events.empty() && events.top().time < end) {
                if (const Event *soon = events.ahead(RecordDistance))
                    fetchRecord(*soon);
                if (const Event *sooner = events.ahead(StateDistance))
                    fetchState(*sooner);
                // Copied before the pop, since the queue changes there and again when handle()
                // plans events.
                const Event e = events.top();
                events.pop();
                handle(e);
            }
            spent.events += lap(mark);
            if (procs > 1) {
                takeCrossings();
                spent.crossings += lap(mark);
            }
            from = end;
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
            // These sums still hold the closed second, for the whole network; openSecond() below
            // clears them, so it comes last.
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
        spent.figures += lap(mark);
    }
    LoadFigures f = total;
    if (delivered > 0) {
        // Weighted by deliveries over all measured seconds, unlike a mean of the seconds' means,
        // in which a quiet second would count as much as a busy one.
        const double d = static_cast<double>(delivered);
        f.waitMs = millis(static_cast<double>(totalWait) / d);
        f.serviceMs = millis(static_cast<double>(totalService) / d);
        f.linkMs = millis(static_cast<double>(totalLink) / d);
    }
    if (params.seconds > 0) {
        // Here the plain mean over the seconds is right, as they are all equally long.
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
