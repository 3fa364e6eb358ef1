// brisku-cli: the presence network in simulated time, printed as one row per
// second and a summary.

#include "loadsimulation.h"
#include "options.h"
#include "parameters.h"
#include "report.h"
#include "simulation.h"
#include "standardoutput.h"
#include "trace.h"

#ifdef BRISKU_MPI
#include "mpipeers.h"

#include <mpi.h>
#else
class MpiPeers;
#endif

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace presence;
using namespace briskucli;

namespace {

// Whether standard error ends in a progress line that was not ended: a line
// said after it starts a line of its own.
bool progressOpen = false;

void endProgress()
{
    if (progressOpen)
        std::fputc('\n', stderr);
    progressOpen = false;
}

int fail(const std::string &message)
{
    endProgress();
    std::fprintf(stderr, "brisku-cli: %s\n", message.c_str());
    return 2;
}

// Everything printed goes out here: 0 once it reached standard output whole,
// else 1 and the reason on standard error.
int print(const std::string &text)
{
    const std::string why = StandardOutput::write(text);
    if (why.empty())
        return 0;
    endProgress();
    std::fprintf(stderr, "brisku-cli: %s\n", why.c_str());
    return 1;
}

// This process among the others of the run: alone, or one of several under
// mpirun.
struct Processes {
    MpiPeers *peers = nullptr; // null when alone

    bool leader() const;
    // The memory this process and its machine may give a run.
    MemoryRoom memory() const;
    // Whether any process has a reason to stop; the lowest one says it. One
    // that ran short of memory goes first, and every process then ends with 1.
    int stops(const std::string &why, bool memoryShort) const;
    // After the last run.
    void close() const;
    // Why runs of the load model cannot be split across these processes, or
    // empty.
    std::string refusesLoadModel(const std::vector<Parameters> &runs) const;
};

// BRISKU_TIMINGS set (to anything): where this process's wall time went in
// a run of the load model, one line on standard error from each process.
void printTimings(const Simulation &sim, [[maybe_unused]] const Processes &procs)
{
    const LoadSimulation *load = sim.loadModel();
    if (!load || !std::getenv("BRISKU_TIMINGS"))
        return;
    int index = 0, count = 1;
    double waiting = 0, moving = 0;
#ifdef BRISKU_MPI
    if (procs.peers) {
        index = procs.peers->index();
        count = procs.peers->count();
        waiting = procs.peers->spent().waiting;
        moving = procs.peers->spent().moving;
    }
#endif
    const LoadSimulation::Timings &t = load->timings();
    const double mib = 1024.0 * 1024.0;
    std::fprintf(
        stderr,
        "brisku-cli: process %d of %d: drawing %.2f s, start %.2f s, events %.2f s, %llu turns %.2f s "
        "(%.1f MiB out, %.1f MiB in; waiting %.2f s, moving %.2f s, unpacking %.2f s), figures %.2f s\n",
        index, count, t.drawing, t.start, t.events, static_cast<unsigned long long>(t.turns), t.crossings,
        static_cast<double>(t.crossedOut) / mib, static_cast<double>(t.crossedIn) / mib, waiting, moving,
        t.unpacking, t.figures);
}

std::string Processes::refusesLoadModel(const std::vector<Parameters> &runs) const
{
    if (!peers)
        return {};
#ifdef BRISKU_MPI
    if (peers->count() < 2)
        return {};
#endif
    for (const Parameters &p : runs) {
        const std::string why = loadAcrossProcesses(p);
        if (!why.empty())
            return why;
    }
    return {};
}

#ifdef BRISKU_MPI
bool Processes::leader() const
{
    return !peers || peers->index() == 0;
}

MemoryRoom Processes::memory() const
{
    return peers ? memoryRoom(peers->machineShare(), 1.0 / peers->count()) : memoryRoom();
}

int Processes::stops(const std::string &why, bool memoryShort) const
{
    if (!peers) {
        if (why.empty())
            return 0;
        fail(why);
        return memoryShort ? 1 : 2;
    }
    // Every process takes both exchanges, so that all learn the same.
    const int firstShort = peers->firstWithReason(memoryShort ? why : std::string());
    const int first = peers->firstWithReason(why);
    if (firstShort >= 0) {
        if (leader())
            fail("process " + std::to_string(firstShort) + " of " + std::to_string(peers->count())
                 + ": out of memory");
        return 1;
    }
    if (first >= 0 && first == peers->index())
        fail(why);
    return first >= 0 ? 2 : 0;
}

void Processes::close() const
{
    if (peers)
        peers->close();
}
#else
bool Processes::leader() const
{
    return true;
}

MemoryRoom Processes::memory() const
{
    return memoryRoom();
}

int Processes::stops(const std::string &why, bool memoryShort) const
{
    if (why.empty())
        return 0;
    fail(why);
    return memoryShort ? 1 : 2;
}

void Processes::close() const {}
#endif

std::unique_ptr<Simulation> splitSimulation(const Parameters &p, MpiPeers *peers,
                                            const BuddyGraph::Progress &drawing)
{
#ifdef BRISKU_MPI
    return std::make_unique<Simulation>(p, *peers, drawing);
#else
    (void)peers;
    return std::make_unique<Simulation>(p, 1, drawing);
#endif
}

// The progress line on standard error: what is done of a run, and at the
// pace of that stage so far, about how long it has left.
class ProgressLine
{
public:
    using Clock = std::chrono::steady_clock;

    ProgressLine(std::size_t run, std::size_t runs)
        : prefix("brisku-cli: run " + std::to_string(run) + "/" + std::to_string(runs) + ", ")
    {
    }

    // The graph: its first and last lines, and between them at most five a second.
    void drawing(double share)
    {
        const Clock::time_point now = Clock::now();
        if (share <= 0)
            stageStarted = now;
        else if (share < 1 && shown && now - lastShown < std::chrono::milliseconds(200))
            return;
        char buf[64];
        std::snprintf(buf, sizeof buf, "drawing the graph: %.0f %%", share * 100);
        show(buf + (share < 1 ? timeLeft(share, now) : std::string()), now);
        shown = share > 0;
        if (share >= 1)
            stageStarted = now; // the seconds' pace is their own
    }

    // A second simulated: `done` of `total`, warm-up included.
    void second(const std::string &what, std::int64_t done, std::int64_t total)
    {
        const Clock::time_point now = Clock::now();
        const double share =
            static_cast<double>(done) / static_cast<double>(std::max<std::int64_t>(1, total));
        show(what + (done < total ? timeLeft(share, now) : std::string()), now);
    }

private:
    std::string timeLeft(double share, Clock::time_point now) const
    {
        const double wall = std::chrono::duration<double>(now - stageStarted).count();
        if (share <= 0 || wall <= 0)
            return {};
        const double left = wall * (1 - share) / share;
        char buf[48];
        if (left < 100)
            std::snprintf(buf, sizeof buf, ", about %.0f s left", left);
        else
            std::snprintf(buf, sizeof buf, ", about %.0f min left", left / 60);
        return buf;
    }

    void show(const std::string &text, Clock::time_point now)
    {
        std::fprintf(stderr, "\r%s%s   ", prefix.c_str(), text.c_str());
        std::fflush(stderr);
        progressOpen = true;
        lastShown = now;
    }

    std::string prefix;
    Clock::time_point stageStarted = Clock::now();
    Clock::time_point lastShown;
    bool shown = false;
};

int simulate(int argc, char **argv, const Processes &procs)
{
    Options o;
    std::string answer;
    std::string why;
    std::vector<std::optional<double>> points;
    std::vector<Parameters> runs;
    // Said like any other reason, so that under mpirun every process meets
    // the others at the same exchange.
    bool memoryShort = false;
    try {
        why = parse(argc, argv, o, &answer);
        if (!answer.empty())
            return procs.leader() ? print(answer) : 0;
        if (why.empty())
            why = planRuns(o, procs.memory(), &points, &runs);
        if (why.empty())
            why = procs.refusesLoadModel(runs);
    } catch (const std::bad_alloc &) {
        // What was planned gives the exchanges and the line room again.
        std::vector<std::optional<double>>().swap(points);
        std::vector<Parameters>().swap(runs);
        why = "out of memory";
        memoryShort = true;
    }
    // The trace is written by one process running the whole network.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> traceFile(nullptr, std::fclose);
    if (why.empty() && !o.traceFile.empty()) {
        if (procs.peers && !procs.leader())
            why =
                "--trace: records a run in one process only (start brisku-cli without mpirun, or with -np 1)";
#ifdef BRISKU_MPI
        else if (procs.peers && procs.peers->count() > 1)
            why =
                "--trace: records a run in one process only (start brisku-cli without mpirun, or with -np 1)";
#endif
        else {
            traceFile.reset(std::fopen(o.traceFile.c_str(), "w"));
            if (!traceFile)
                why = "--trace: '" + o.traceFile + "' cannot be written: " + std::strerror(errno);
        }
    }
    if (const int code = procs.stops(why, memoryShort))
        return code;
    if (!procs.leader())
        o.progress = false;

    const bool many = runs.size() > 1 || !o.sweepName.empty();
    std::vector<report::Entry> entries;
    RunResult single;
    // --until-ci: the summaries so far, and the interval's half-width over the mean.
    std::vector<Summary> done;
    double ciShare = HUGE_VAL;
    bool reached = false;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        ProgressLine line(k + 1, runs.size());
        BuddyGraph::Progress drawing;
        if (o.progress)
            drawing = [&line](double share) { line.drawing(share); };
        std::unique_ptr<Simulation> sim = procs.peers ? splitSimulation(runs[k], procs.peers, drawing)
                                                      : std::make_unique<Simulation>(runs[k], 1, drawing);
        std::unique_ptr<TraceLog> trace;
        if (traceFile) {
            trace = std::make_unique<TraceLog>(traceFile.get(), o.traceShare, runs[k].seed,
                                               runs[k].warmup * Second);
            sim->traceTo(trace.get());
        }
        const auto started = std::chrono::steady_clock::now();
        std::uint64_t events = 0;
        if (o.progress) {
            const Parameters &p = runs[k];
            sim->onSecond = [&](const SecondRow &row) {
                const double wall =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                events += row.switches + row.sent;
                char buf[96];
                std::snprintf(buf, sizeof buf, "%lld/%lld s simulated, %.3g events/s",
                              static_cast<long long>(row.second), static_cast<long long>(p.seconds),
                              wall > 0 ? static_cast<double>(events) / wall : 0.0);
                line.second(buf, p.warmup + row.second, p.warmup + p.seconds);
            };
            sim->onWarmup = [&](std::int64_t second) {
                const std::string what =
                    "warm-up " + std::to_string(second) + "/" + std::to_string(p.warmup) + " s";
                line.second(what, second, p.warmup + p.seconds);
            };
        }
        RunResult result = sim->run();
        printTimings(*sim, procs);
        if (o.untilCi > 0) {
            done.push_back(result.summary);
            if (confidentEnough(o, done, &ciShare))
                reached = true;
        }
        if (!many)
            single = std::move(result);
        else
            entries.push_back({points.size() > 1 || !o.sweepName.empty()
                                   ? sweepLabel(*points[k / static_cast<std::size_t>(o.repeat)])
                                   : std::string(),
                               result.summary});
        if (reached)
            break;
    }
    if (traceFile) {
        const bool failed = std::ferror(traceFile.get()) != 0;
        const int closed = std::fclose(traceFile.release());
        if (failed || closed != 0)
            return fail("--trace: writing '" + o.traceFile + "' failed"
                        + (closed != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
    }
    procs.close();
    if (o.progress)
        std::fputs("\n", stderr);
    progressOpen = false;
    if (!procs.leader())
        return 0;
    if (o.untilCi > 0 && !reached) {
        char said[160];
        std::snprintf(said, sizeof said,
                      "brisku-cli: --until-ci: after %zu runs the 95 %% interval of %s is %.3g of its mean "
                      "either side, not yet %.3g\n",
                      done.size(), o.metric.c_str(), ciShare, o.untilCi);
        std::fputs(said, stderr);
    }
    // --until-ci's runs are one group of however many it took.
    const int repeat = o.untilCi > 0 ? static_cast<int>(entries.size()) : static_cast<int>(o.repeat);
    const std::string out =
        many ? report::summaries(o.format, o.sweepName, entries, repeat, o.timing)
             : report::single(o.format, single.rows, single.summary, !o.summaryOnly, o.timing);
    return print(out);
}

#ifdef BRISKU_MPI
// Started by mpirun (Open MPI, MPICH) or a PMIx launcher such as srun.
bool launchedAsProcesses()
{
    for (const char *name : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMIX_RANK"})
        if (std::getenv(name))
            return true;
    return false;
}

int simulateOnMpi(int argc, char **argv)
{
    MPI_Init(&argc, &argv);
    int status = 1;
    {
        MpiPeers peers;
        // Processes told different things would wait for each other at
        // different exchanges, or split a network they disagree on.
        const int other = peers.firstOtherThanFirst(argumentsDigest(argc, argv));
        try {
            if (other > 0) {
                if (peers.index() == 0)
                    std::fprintf(
                        stderr,
                        "brisku-cli: process %d of %d was given other arguments than process 0; every "
                        "process needs the same\n",
                        other, peers.count());
                status = 2;
            } else {
                status = simulate(argc, argv, Processes{&peers});
            }
        } catch (const MpiPeers::PeerFailed &) {
            endProgress();
            status = 1; // the failed process has said why
        } catch (const std::exception &e) {
            endProgress();
            const bool memory = dynamic_cast<const std::bad_alloc *>(&e) != nullptr;
            std::fprintf(stderr, "brisku-cli: process %d of %d: %s\n", peers.index(), peers.count(),
                         memory ? "out of memory" : e.what());
            peers.fail();
            status = 1;
        }
    }
    MPI_Finalize();
    return status;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    StandardOutput::holdIfClosed();
#ifdef BRISKU_MPI
    if (launchedAsProcesses())
        return simulateOnMpi(argc, argv);
#endif
    try {
        return simulate(argc, argv, Processes{});
    } catch (const std::bad_alloc &) {
        endProgress();
        std::fputs("brisku-cli: out of memory\n", stderr);
    } catch (const std::exception &e) {
        endProgress();
        std::fprintf(stderr, "brisku-cli: %s\n", e.what());
    }
    return 1;
}
