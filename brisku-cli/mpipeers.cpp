/*
 * Adds up, swaps and gathers data among the processes of MPI_COMM_WORLD. The transfers a run makes
 * begin in exchange, which sums a failure flag first: either all processes go on to the same
 * further MPI calls, or the failed one returns and the others throw PeerFailed. These calls are
 * collective, so the processes must make them in the same order. The constructor fills rank, size
 * and local, which the rest reads, and closed turns fail into a no-op.
 */
#include "mpipeers.h"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <vector>

using namespace presence;

namespace {

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The sums of one exchange, in this order, then the delay buckets.
enum Slot { Entries, Switches, Sent, Delivered, Dropped, DelaySum, Online, Stale, Views, InFlight, Slots };

} // namespace

MpiPeers::MpiPeers()
{
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    MPI_Comm machine;
    // Collective over all processes: it groups those that share memory, which is one machine. Only
    // the group's size is needed, so the communicator is freed again at once.
    MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, rank, MPI_INFO_NULL, &machine);
    MPI_Comm_size(machine, &local);
    MPI_Comm_free(&machine);
}

void MpiPeers::exchange(bool failed, SecondCounts *c, std::uint64_t *entries)
{
    // First whether any process failed, alone: the check that precedes the
    // load model's exchanges costs one number.
    std::uint64_t anyFailed = failed ? 1 : 0;
    // The sum is above 0 on all processes when one of them passed true. The failed one then
    // returns and the others throw, and none goes on to the reductions below, so no process is
    // left waiting in one of them.
    MPI_Allreduce(MPI_IN_PLACE, &anyFailed, 1, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
    if (anyFailed != 0) {
        if (failed)
            return;
        throw PeerFailed();
    }
    // The bare check ends here. Which pointers are null must agree across the processes, since it
    // decides how many reductions follow.
    if (!c && !entries)
        return;
    // Histogram buckets add, as the partitions' do in one process; the
    // smallest and largest delay go by maximum (the smallest negated).
    std::vector<std::uint64_t> sums(Slots + DelayHistogram::Buckets, 0);
    // INT64_MIN loses to any other value under MPI_MAX, so a process without delays does not
    // affect the result. With delays of 5 to 9 on one process and 3 to 7 on another, the maxima
    // are 9 and -3, hence a largest of 9 and a smallest of 3.
    std::int64_t extremes[2] = {INT64_MIN, INT64_MIN};
    if (entries)
        sums[Entries] = *entries;
    if (c) {
        sums[Switches] = c->switches;
        sums[Sent] = c->sent;
        sums[Delivered] = c->delivered;
        sums[Dropped] = c->dropped;
        sums[DelaySum] = c->delaySum;
        sums[Online] = c->online;
        sums[Stale] = c->staleViews;
        sums[Views] = c->views;
        sums[InFlight] = c->inFlight;
        const auto &buckets = c->delays.bucketCounts();
        std::copy(buckets.begin(), buckets.end(), sums.begin() + Slots);
        if (c->delays.count() != 0) {
            extremes[0] = c->delays.largest();
            extremes[1] = -c->delays.smallest();
        }
    }
    MPI_Allreduce(MPI_IN_PLACE, sums.data(), static_cast<int>(sums.size()), MPI_UINT64_T, MPI_SUM,
                  MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, extremes, 2, MPI_INT64_T, MPI_MAX, MPI_COMM_WORLD);
    if (entries)
        *entries = sums[Entries];
    if (c) {
        c->switches = sums[Switches];
        c->sent = sums[Sent];
        c->delivered = sums[Delivered];
        c->dropped = sums[Dropped];
        c->delaySum = sums[DelaySum];
        c->online = sums[Online];
        c->staleViews = sums[Stale];
        c->views = sums[Views];
        c->inFlight = sums[InFlight];
        // No process delivered anything: the extremes are unused.
        const Nanos smallest = extremes[1] == INT64_MIN ? 0 : -extremes[1];
        c->delays = DelayHistogram::fromBuckets(sums.data() + Slots, smallest, extremes[0]);
    }
}

void MpiPeers::addUp(SecondCounts &counts)
{
    exchange(false, &counts, nullptr);
}

std::uint64_t MpiPeers::addUp(std::uint64_t listEntries)
{
    exchange(false, nullptr, &listEntries);
    return listEntries;
}

// The two vectors are reduced element by element in place, so each must have the same length and
// meaning of positions on all processes.
void MpiPeers::addUp(std::vector<std::uint64_t> &sums, std::vector<std::int64_t> &largest)
{
    exchange(false, nullptr, nullptr);
    if (sums.size() > INT_MAX || largest.size() > INT_MAX)
        throw std::length_error("more figures than one exchange carries");
    MPI_Allreduce(MPI_IN_PLACE, sums.data(), static_cast<int>(sums.size()), MPI_UINT64_T, MPI_SUM,
                  MPI_COMM_WORLD);
    MPI_Allreduce(MPI_IN_PLACE, largest.data(), static_cast<int>(largest.size()), MPI_INT64_T, MPI_MAX,
                  MPI_COMM_WORLD);
}

// Sends outgoing[k] to process k and returns the bytes received, joined in the order of the
// senders' ranks. The borders between senders are not returned, so the bytes must be readable
// without them.
std::vector<char> MpiPeers::swap(const std::vector<std::vector<char>> &outgoing)
{
    // All meet at the check: the time until then is the wait for the
    // slowest process.
    auto start = std::chrono::steady_clock::now();
    exchange(false, nullptr, nullptr);
    time.waiting += since(start);
    start = std::chrono::steady_clock::now();
    const auto processes = static_cast<std::size_t>(size);
    std::vector<int> sendCounts(processes, 0), sendAt(processes, 0), takeCounts(processes, 0),
        takeAt(processes, 0);
    std::vector<char> out;
    for (std::size_t k = 0; k < processes; ++k) {
        // The own entry is skipped, and an outgoing shorter than the number of processes counts as
        // empty for the rest: their counts stay 0.
        if (static_cast<int>(k) == rank || k >= outgoing.size())
            continue;
        // MPI takes counts and offsets as int. The room left is found by subtraction, so the test
        // itself cannot overflow.
        if (outgoing[k].size() > static_cast<std::size_t>(INT_MAX) - out.size())
            throw std::length_error("more crossing messages than one exchange carries");
        sendAt[k] = static_cast<int>(out.size());
        sendCounts[k] = static_cast<int>(outgoing[k].size());
        out.insert(out.end(), outgoing[k].begin(), outgoing[k].end());
    }
    // The sizes travel first, since a receiver has to know its counts and offsets before the bytes
    // can come.
    MPI_Alltoall(sendCounts.data(), 1, MPI_INT, takeCounts.data(), 1, MPI_INT, MPI_COMM_WORLD);
    std::size_t total = 0;
    for (std::size_t k = 0; k < processes; ++k) {
        // The offset is the total before this sender's bytes are added: counts of 3, 0 and 5 give
        // offsets 0, 3 and 3 and a total of 8.
        takeAt[k] = static_cast<int>(total);
        total += static_cast<std::size_t>(takeCounts[k]);
        if (total > static_cast<std::size_t>(INT_MAX))
            throw std::length_error("more crossing messages than one exchange carries");
    }
    std::vector<char> in(total);
    MPI_Alltoallv(out.data(), sendCounts.data(), sendAt.data(), MPI_CHAR, in.data(), takeCounts.data(),
                  takeAt.data(), MPI_CHAR, MPI_COMM_WORLD);
    time.moving += since(start);
    return in;
}

// Returns the numbers of all processes, joined by rank, the same vector on each. Lengths may
// differ: 2 and 3 numbers give offsets 0 and 2 and 5 numbers in all.
std::vector<std::uint32_t> MpiPeers::gather(const std::vector<std::uint32_t> &mine)
{
    exchange(false, nullptr, nullptr);
    const auto processes = static_cast<std::size_t>(size);
    std::int64_t count = static_cast<std::int64_t>(mine.size());
    std::vector<std::int64_t> counts(processes, 0);
    MPI_Allgather(&count, 1, MPI_INT64_T, counts.data(), 1, MPI_INT64_T, MPI_COMM_WORLD);
    std::vector<int> takeCounts(processes, 0), takeAt(processes, 0);
    std::int64_t total = 0;
    for (std::size_t k = 0; k < processes; ++k) {
        // Every process finds the same total, and all refuse together.
        if (counts[k] < 0 || counts[k] > INT_MAX - total)
            throw std::length_error("more numbers than one gathering carries");
        takeAt[k] = static_cast<int>(total);
        takeCounts[k] = static_cast<int>(counts[k]);
        total += counts[k];
    }
    std::vector<std::uint32_t> all(static_cast<std::size_t>(total));
    MPI_Allgatherv(mine.data(), static_cast<int>(count), MPI_UINT32_T, all.data(), takeCounts.data(),
                   takeAt.data(), MPI_UINT32_T, MPI_COMM_WORLD);
    return all;
}

void MpiPeers::fail()
{
    if (!closed)
        exchange(true, nullptr, nullptr);
}

// A process without a reason enters INT_MAX, which loses to any rank under MPI_MIN: reasons on 1
// and 3 give 1 everywhere. All processes must call it, also those with an empty `why`, and it does
// not begin with the failure check.
int MpiPeers::firstWithReason(const std::string &why) const
{
    int mine = why.empty() ? INT_MAX : rank;
    MPI_Allreduce(MPI_IN_PLACE, &mine, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    return mine == INT_MAX ? -1 : mine;
}

// Process 0's digest is broadcast and each process compares its own with it. Process 0 equals
// itself, so the result is -1 or at least 1.
int MpiPeers::firstOtherThanFirst(std::uint64_t digest) const
{
    std::uint64_t first = digest;
    MPI_Bcast(&first, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
    return firstWithReason(digest == first ? std::string() : std::string("other"));
}
