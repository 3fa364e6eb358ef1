// The load model (LoadSimulation): servers and their queues against queueing
// theory, fan-out to online buddies, each mitigation against the count it
// predicts, and that with nothing of it on it is the plain model.

#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>

#include "calendarqueue.h"
#include "loadsimulation.h"
#include "report.h"
#include "serverqueue.h"
#include "simulation.h"
#include "spreads.h"

using namespace presence;

namespace {

Parameters network(std::int64_t nodes, double degree, std::int64_t seconds, std::uint64_t seed = 3)
{
    Parameters p;
    p.nodes = nodes;
    p.buddyProb = Parameters::probabilityForDegree(degree, nodes);
    p.dropRate = 0;
    p.seconds = seconds;
    p.seed = seed;
    return p;
}

// The plain model's columns of a run, printed.
std::string plainColumns(RunResult r)
{
    for (SecondRow &row : r.rows)
        row.load.reset();
    r.summary.load.reset();
    return report::single(Format::Csv, r.rows, r.summary, true, false);
}

// A queue fed by Poisson arrivals of rate `lambda` per ms: the sojourn
// (waiting and service) of each of `n` messages after the first `skip`,
// and how many were refused.
struct QueueRun {
    double meanSojourn = 0;
    double standardError = 0; // of the mean, by batch means
    double refusedShare = 0;
};

QueueRun poissonQueue(double lambda, const ServiceTime &time, std::int64_t limit, int n, int skip,
                      std::uint64_t seed)
{
    ServerQueue q(streamKey(seed, ServiceStream, 0));
    RandomStream arrivals(streamKey(seed, 0x61727276, 0));
    const double meanGap = static_cast<double>(Millisecond) / lambda;
    double t = 0;
    constexpr int Batches = 50;
    std::vector<double> batchSums(Batches, 0.0);
    double sum = 0;
    int refused = 0;
    for (int k = 0; k < skip + n; ++k) {
        t += -meanGap * std::log(arrivals.unitOpenBelow());
        const Nanos at = static_cast<Nanos>(t);
        ServerQueue::Job job;
        const bool taken = q.arrive(at, time, limit, &job);
        if (k < skip)
            continue;
        if (!taken) {
            ++refused;
            continue;
        }
        const double sojourn = static_cast<double>(job.end - at) / static_cast<double>(Millisecond);
        sum += sojourn;
        batchSums[static_cast<std::size_t>(k - skip) * Batches / static_cast<std::size_t>(n)] += sojourn;
    }
    QueueRun r;
    const int taken = n - refused;
    r.meanSojourn = sum / taken;
    double sq = 0;
    for (double b : batchSums) {
        const double m = b / (static_cast<double>(taken) / Batches);
        sq += (m - r.meanSojourn) * (m - r.meanSojourn);
    }
    r.standardError = std::sqrt(sq / (Batches - 1) / Batches);
    r.refusedShare = static_cast<double>(refused) / n;
    return r;
}

} // namespace

class TestPresenceLoad : public QObject
{
    Q_OBJECT

private slots:
    // --fanout all alone runs the load model with nothing on: every plain
    // figure is the plain model's, byte for byte.
    void plainModelWithNothingOn_data()
    {
        QTest::addColumn<double>("drop");
        QTest::addColumn<QString>("travel");
        QTest::addColumn<bool>("allOnline");
        QTest::addColumn<int>("warmup");
        QTest::newRow("defaults") << 0.0 << "uniform:5:50" << false << 0;
        QTest::newRow("losses") << 20.0 << "uniform:5:50" << false << 0;
        QTest::newRow("exp, warm-up") << 5.0 << "exp:300" << false << 2;
        QTest::newRow("all online start") << 5.0 << "const:40" << true << 0;
    }
    void plainModelWithNothingOn()
    {
        QFETCH(double, drop);
        QFETCH(QString, travel);
        QFETCH(bool, allOnline);
        QFETCH(int, warmup);
        Parameters p = network(400, 15, 6);
        p.dropRate = drop;
        p.latency = latency(qPrintable(travel));
        p.start = allOnline ? Parameters::AllOnline : Parameters::Steady;
        p.warmup = warmup;
        const std::string plain = plainColumns(Simulation(p).run());
        p.load.chosen = true;
        const RunResult loaded = LoadSimulation(p).run();
        QVERIFY(loaded.summary.load.has_value());
        QCOMPARE(plainColumns(loaded), plain);
        // Every message of the plain model is a notification, told at its switch.
        QCOMPARE(loaded.summary.load->notify, loaded.summary.sent);
        QCOMPARE(loaded.summary.load->updates, loaded.summary.switches);
    }

    // One server, Poisson arrivals, exponential service: the mean sojourn is
    // 1 / (mu - lambda), within 2 % and four standard errors over 10^6
    // messages.
    void mm1MeanSojourn_data()
    {
        QTest::addColumn<double>("lambda"); // per ms; mu is 1 per ms
        QTest::newRow("rho 0.5") << 0.5;
        QTest::newRow("rho 0.8") << 0.8;
    }
    void mm1MeanSojourn()
    {
        QFETCH(double, lambda);
        const QueueRun r = poissonQueue(lambda, service("exp:1000"), 0, 1000000, 20000, 7);
        const double theory = 1.0 / (1.0 - lambda);
        const QString what =
            QString("%1 +- %2 against %3").arg(r.meanSojourn).arg(r.standardError).arg(theory);
        QVERIFY2(std::abs(r.meanSojourn - theory) < 4 * r.standardError, qPrintable(what));
        QVERIFY2(std::abs(r.meanSojourn - theory) < 0.02 * theory, qPrintable(what));
        QCOMPARE(r.refusedShare, 0.0);
    }

    // A bound of K messages (the one served included): the share refused is
    // the M/M/1/K blocking probability (1 - rho) rho^K / (1 - rho^(K+1)).
    void mm1kBlocking_data()
    {
        QTest::addColumn<double>("lambda");
        QTest::addColumn<int>("limit");
        QTest::newRow("rho 0.8, K 5") << 0.8 << 5;
        QTest::newRow("rho 1.5, K 3") << 1.5 << 3;
        QTest::newRow("rho 0.5, K 1") << 0.5 << 1;
    }
    void mm1kBlocking()
    {
        QFETCH(double, lambda);
        QFETCH(int, limit);
        const int n = 1000000;
        const QueueRun r = poissonQueue(lambda, service("exp:1000"), limit, n, 1000, 11);
        const double rho = lambda;
        const double theory = (1 - rho) * std::pow(rho, limit) / (1 - std::pow(rho, limit + 1));
        // Arrivals are refused in runs; a generous binomial error times three.
        const double error = 3 * std::sqrt(theory * (1 - theory) / n);
        const QString what = QString("%1 against %2").arg(r.refusedShare).arg(theory);
        QVERIFY2(std::abs(r.refusedShare - theory) < 4 * error, qPrintable(what));
    }

    // The service forms draw what they say: their means, and Erlang-K's
    // variance mean^2 / K.
    void serviceTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("mean"); // us
        QTest::addColumn<double>("variance");
        QTest::newRow("const") << "const:30" << 30.0 << 0.0;
        QTest::newRow("uniform") << "uniform:10:30" << 20.0 << 400.0 / 12;
        QTest::newRow("exp") << "exp:40" << 40.0 << 1600.0;
        QTest::newRow("erlang 4") << "erlang:4:40" << 40.0 << 400.0;
        QTest::newRow("erlang 1000") << "erlang:1000:40" << 40.0 << 1.6;
    }
    void serviceTimes()
    {
        QFETCH(QString, text);
        QFETCH(double, mean);
        QFETCH(double, variance);
        const ServiceTime t = service(qPrintable(text));
        QCOMPARE(t.text(), text.toStdString());
        RandomStream s(99);
        const int n = 200000;
        double sum = 0, sq = 0;
        for (int k = 0; k < n; ++k) {
            const double v = static_cast<double>(t.draw(s)) / 1000.0;
            sum += v;
            sq += v * v;
        }
        const double m = sum / n;
        const double var = sq / n - m * m;
        QVERIFY2(std::abs(m - mean) <= 4 * std::sqrt(variance / n) + 0.001, qPrintable(QString::number(m)));
        QVERIFY2(std::abs(var - variance) <= 0.05 * variance + 0.01, qPrintable(QString::number(var)));
    }

    void serviceTextsRefused_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *t : {"", "erlang:0:5", "erlang:1001:5", "erlang:2", "erlang:2:0", "erlang:x:5",
                              "exp:0", "uniform:5:2", "const:-1", "gamma:2:3", "erlang:2:inf", "const:1e400"})
            QTest::newRow(t) << QString(t);
    }
    void serviceTextsRefused()
    {
        QFETCH(QString, text);
        ServiceTime t;
        QVERIFY(!t.parse(text.toStdString()));
        QCOMPARE(t.text(), ServiceTime().text());
    }

    // In the network: each delivered message's delay is its waiting, its
    // service and its travel, the servers are those of its ends, and the
    // homing by blocks gives contiguous ID ranges.
    void delayIsWaitingServiceAndLink_data()
    {
        QTest::addColumn<bool>("block");
        QTest::addColumn<qint64>("batch");
        QTest::newRow("uniform homing") << false << qint64(0);
        QTest::newRow("block homing") << true << qint64(0);
        QTest::newRow("batches") << false << qint64(20);
    }
    void delayIsWaitingServiceAndLink()
    {
        QFETCH(bool, block);
        QFETCH(qint64, batch);
        const std::int64_t nodes = 1000;
        Parameters p = network(nodes, 10, 5);
        p.load.servers = 4;
        p.load.homing = block ? LoadModel::HomeBlock : LoadModel::HomeUniform;
        p.load.service = service("exp:500");
        p.load.batch = batch * Millisecond;
        LoadSimulation sim(p);
        std::uint64_t seen = 0, crossing = 0;
        bool decomposed = true, batchesWait = true;
        sim.onDelivery = [&](const LoadSimulation::Delivery &d) {
            ++seen;
            decomposed = decomposed && d.delivered - d.sent == d.waiting + d.service + d.link;
            if (sim.serverOf(d.from) != sim.serverOf(d.to)) {
                ++crossing;
                // A batch leaves at the end of its window.
                if (batch > 0)
                    batchesWait =
                        batchesWait
                        && d.delivered >= (d.sent / (batch * Millisecond) + 1) * batch * Millisecond;
            }
        };
        const RunResult r = sim.run();
        QVERIFY(decomposed);
        QVERIFY(batchesWait);
        QVERIFY(seen > 5000);
        QVERIFY(crossing > seen / 2);
        QCOMPARE(seen, r.summary.delivered);
        const LoadFigures &f = *r.summary.load;
        QVERIFY(f.waitMs > 0 && f.serviceMs > 0);
        QVERIFY(std::abs(r.summary.delay.mean - (f.waitMs + f.serviceMs + f.linkMs)) < 1e-6);
        if (block)
            for (NodeId u = 0; u < nodes; ++u)
                QCOMPARE(sim.serverOf(u), std::uint32_t(u * 4 / nodes));
        if (batch > 0) {
            // At most one batch per pair of servers and window.
            QVERIFY(f.batches > 0);
            QVERIFY(f.batches <= 12u * 5 * 1000 / static_cast<std::uint64_t>(batch));
            QVERIFY(f.batches < crossing / 4);
        } else {
            QCOMPARE(f.batches, std::uint64_t(0));
        }
    }

    // With --fanout online a switch tells the online buddies only: half of
    // them in the steady state, where each node is online half the time;
    // coming online sends a probe to every buddy, and each is answered.
    void fanoutOnlineShare()
    {
        Parameters p = network(3000, 20, 40);
        p.load.chosen = true;
        const RunResult all = LoadSimulation(p).run();
        p.load.fanout = LoadModel::FanoutOnline;
        const RunResult online = LoadSimulation(p).run();
        const LoadFigures &a = *all.summary.load;
        const LoadFigures &o = *online.summary.load;
        QCOMPARE(online.summary.switches, all.summary.switches);
        const double share = static_cast<double>(o.notify) / static_cast<double>(a.notify);
        // About 1.2 * 10^7 notifications: the share's error is well under 0.005.
        QVERIFY2(std::abs(share - 0.5) < 0.005, qPrintable(QString::number(share)));
        const double probes = static_cast<double>(o.probe) / static_cast<double>(a.notify);
        QVERIFY2(std::abs(probes - 0.5) < 0.005, qPrintable(QString::number(probes)));
        QVERIFY(o.probeReply <= o.probe);
        QVERIFY(o.probeReply > o.probe * 99 / 100);
        QCOMPARE(online.summary.sent, o.notify + o.probe + o.probeReply);
    }

    // Coalescing over W: a window opens at a change and takes every change
    // until W, so the updates per switch are 1 / (1 + M(W)), M the expected
    // switches after one within W. For switching uniform in [A, B) and
    // A <= W < 2A that is F(W) = (W - A) / (B - A); below A every switch is
    // its own update.
    void coalescingCount_data()
    {
        QTest::addColumn<qint64>("windowMs");
        QTest::addColumn<double>("perSwitch");
        QTest::newRow("W below A") << qint64(900) << 1.0;
        QTest::newRow("W 1500") << qint64(1500) << 1.0 / 1.25;
        QTest::newRow("W 1900") << qint64(1900) << 1.0 / 1.45;
    }
    void coalescingCount()
    {
        QFETCH(qint64, windowMs);
        QFETCH(double, perSwitch);
        Parameters p = network(4000, 4, 100);
        p.switchLow = 1000 * Millisecond;
        p.switchHigh = 3000 * Millisecond;
        p.load.coalesce = windowMs * Millisecond;
        const RunResult r = LoadSimulation(p).run();
        const LoadFigures &f = *r.summary.load;
        const double share = static_cast<double>(f.updates) / static_cast<double>(r.summary.switches);
        // About 2 * 10^5 switches: the binomial error of the share is under 0.001;
        // the windows open at the run's end add at most 4000 switches.
        QVERIFY2(std::abs(share - perSwitch) < 0.005 + 4000.0 / static_cast<double>(r.summary.switches),
                 qPrintable(QString("%1 against %2").arg(share).arg(perSwitch)));
        if (perSwitch == 1.0)
            QVERIFY(f.updates <= r.summary.switches && f.updates + 4000 >= r.summary.switches);
    }

    // Going offline told after W, unless back by then: an offline spell of
    // switching uniform in [A, B) outlasts W with probability (B - W) / (B - A),
    // and then it and the coming back are told.
    void deferredOffline()
    {
        Parameters p = network(4000, 4, 100);
        p.switchLow = 100 * Millisecond;
        p.switchHigh = 300 * Millisecond;
        const RunResult plain = LoadSimulation([&] {
                                    Parameters q = p;
                                    q.load.chosen = true;
                                    return q;
                                }())
                                    .run();
        p.load.deferOffline = 250 * Millisecond;
        const RunResult r = LoadSimulation(p).run();
        const double share =
            static_cast<double>(r.summary.load->updates) / static_cast<double>(r.summary.switches);
        QVERIFY2(std::abs(share - 0.25) < 0.005, qPrintable(QString::number(share)));
        // Fewer messages, views stale for longer.
        QVERIFY(r.summary.sent < plain.summary.sent / 3);
        QVERIFY(r.summary.staleShare > plain.summary.staleShare * 2);
        QVERIFY(r.summary.load->stale.mean > plain.summary.load->stale.mean);
    }

    // At most N updates a second reach one receiver: each receiver's
    // notifications, all travelling the same time, arrive 1 / N s apart.
    void rateLimitSpacing()
    {
        Parameters p = network(200, 10, 10);
        p.latency = latency("const:10");
        p.load.rateLimit = 4;
        LoadSimulation sim(p);
        std::map<NodeId, Nanos> last;
        Nanos closest = INT64_MAX;
        sim.onDelivery = [&](const LoadSimulation::Delivery &d) {
            auto it = last.find(d.to);
            if (it != last.end())
                closest = std::min(closest, d.delivered - it->second);
            last[d.to] = d.delivered;
        };
        const RunResult r = sim.run();
        QCOMPARE(closest, Second / 4);
        QVERIFY(r.summary.load->rateDeferred > 0);
        QVERIFY(r.summary.load->waitMs > 0);
        QCOMPARE(r.summary.load->overloadDropped, std::uint64_t(0));
    }

    // The servers' figures: utilisation is the offered load (arrivals times
    // the mean service) below 1 and 1 when offered more; a bound then refuses
    // messages, and queues stay within it.
    void serverFigures_data()
    {
        QTest::addColumn<QString>("serviceText");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("overloaded");
        QTest::newRow("light") << "const:20" << qint64(0) << false;
        QTest::newRow("light, bounded") << "const:20" << qint64(50) << false;
        QTest::newRow("overloaded, bounded") << "const:400" << qint64(50) << true;
    }
    void serverFigures()
    {
        QFETCH(QString, serviceText);
        QFETCH(qint64, limit);
        QFETCH(bool, overloaded);
        // 2000 nodes of degree 10 switching every 2 s: 10^4 messages a second,
        // each passing one server or two of 2.
        Parameters p = network(2000, 10, 10);
        p.load.servers = 2;
        p.load.service = service(qPrintable(serviceText));
        p.load.queueLimit = limit;
        const RunResult r = LoadSimulation(p).run();
        const LoadFigures &f = *r.summary.load;
        const double arrivalsPerServer =
            (static_cast<double>(r.summary.sent) * 1.5) / 2 / static_cast<double>(p.seconds);
        const double offered = arrivalsPerServer * p.load.service.meanNanos() / 1e9;
        if (!overloaded) {
            QVERIFY2(std::abs(f.utilisationMean - offered) < 0.02 * offered,
                     qPrintable(QString("%1 against %2").arg(f.utilisationMean).arg(offered)));
            QCOMPARE(f.overloadDropped, std::uint64_t(0));
        } else {
            QVERIFY(offered > 1.5);
            QVERIFY(f.utilisationMean > 0.99 && f.utilisationMean <= 1.0);
            QVERIFY(f.overloadDropped > r.summary.sent / 3);
        }
        QVERIFY(f.utilisationMax >= f.utilisationMean && f.utilisationMax <= 1.0);
        QVERIFY(f.queueMax >= 1);
        if (limit > 0)
            QVERIFY(f.queueMax <= static_cast<std::uint64_t>(limit));
        QVERIFY(f.peakArrivals > 0);
        QVERIFY(f.queueMean > 0);
    }

    // The delay grows with the load: more nodes on the same servers give a
    // longer mean delay at each step, and once the offered load passes 1 a
    // bounded queue starts refusing messages.
    void loadShows()
    {
        double before = 0;
        bool dropsBelowOne = false, dropsAboveOne = true;
        for (std::int64_t nodes : {500, 1000, 1500, 2000, 2500, 3000, 4000}) {
            Parameters p = network(nodes, 10, 8);
            p.load.servers = 1;
            p.load.service = service("exp:300");
            p.load.queueLimit = 200;
            const RunResult r = LoadSimulation(p).run();
            const double offered =
                static_cast<double>(r.summary.sent) / static_cast<double>(p.seconds) * 300e-6;
            const double delay = r.summary.delay.mean;
            QVERIFY2(delay > before,
                     qPrintable(QString("%1 nodes: %2 ms after %3 ms").arg(nodes).arg(delay).arg(before)));
            before = delay;
            if (offered < 0.9)
                dropsBelowOne = dropsBelowOne || r.summary.load->overloadDropped > 0;
            if (offered > 1.1)
                dropsAboveOne = dropsAboveOne && r.summary.load->overloadDropped > 0;
        }
        QVERIFY(!dropsBelowOne);
        QVERIFY(dropsAboveOne);
    }

    // The calendar gives the events in a priority queue's order: times near
    // and far (past the ring), ties, and events planned while others run,
    // some at the instant just taken and ordered before the rest of its
    // bucket. What ahead() shows is in that order and still to come.
    void calendarOrder_data()
    {
        QTest::addColumn<Nanos>("spread"); // of the first events
        QTest::addColumn<int>("keys");     // tie keys drawn below this
        QTest::addColumn<int>("toShow");   // events ahead() shows at the least
        QTest::newRow("seconds apart, keys all different") << 20 * Second << 0 << 0;
        QTest::newRow("within a bucket, many ties") << Nanos(1 << 14) << 4 << 1000;
        QTest::newRow("within the ring, few keys") << 100 * Millisecond << 2 << 0;
        QTest::newRow("seconds apart, few keys") << 3 * Second << 3 << 0;
    }
    void calendarOrder()
    {
        QFETCH(Nanos, spread);
        QFETCH(int, keys);
        QFETCH(int, toShow);
        struct Ev {
            Nanos time;
            std::uint64_t order;
        };
        struct Later {
            bool operator()(const Ev &a, const Ev &b) const
            {
                return a.time != b.time ? a.time > b.time : a.order > b.order;
            }
        };
        CalendarQueue<Ev, Later> calendar;
        std::priority_queue<Ev, std::vector<Ev>, Later> heap;
        RandomStream r(5);
        std::uint64_t serial = 0;
        // A total order: a few keys where asked, then the serial number.
        const auto add = [&](Nanos at) {
            const std::uint64_t key = keys > 0 ? r.below(static_cast<std::uint64_t>(keys)) : 0;
            const Ev e{at, key << 40 | serial++};
            calendar.push(e);
            heap.push(e);
        };
        for (int k = 0; k < 1000; ++k)
            add(static_cast<Nanos>(r.below(static_cast<std::uint64_t>(spread))));
        int taken = 0, shown = 0;
        Nanos last = 0;
        while (!heap.empty()) {
            QCOMPARE(calendar.size(), heap.size());
            const Ev a = calendar.top(), b = heap.top();
            QCOMPARE(a.time, b.time);
            QCOMPARE(a.order, b.order);
            QVERIFY(a.time >= last);
            Ev before = a;
            for (std::size_t k = 1; k <= 3; ++k) {
                const Ev *next = calendar.ahead(k);
                if (!next)
                    break;
                QVERIFY(!Later()(before, *next));
                before = *next;
                ++shown;
            }
            last = a.time;
            calendar.pop();
            heap.pop();
            // Now and then more: the same instant, within a bucket, or far.
            if (++taken < 200000 && r.below(3) != 0) {
                const Nanos gaps[] = {0, 1, 1000, 1 << 20, 300 * Millisecond, 50 * Second, 4000 * Second};
                const std::uint64_t g = r.below(7);
                add(last + gaps[g] + (g == 0 ? 0 : static_cast<Nanos>(r.below(1000))));
            }
        }
        QVERIFY(calendar.empty());
        QVERIFY(taken > 2000);
        QVERIFY(shown >= toShow);
    }

    void sameParametersSameBytes()
    {
        Parameters p = network(500, 8, 5);
        p.dropRate = 5;
        p.load.servers = 3;
        p.load.queueLimit = 20;
        p.load.fanout = LoadModel::FanoutOnline;
        p.load.coalesce = 30 * Millisecond;
        p.load.deferOffline = 100 * Millisecond;
        p.load.rateLimit = 50;
        p.load.batch = 10 * Millisecond;
        p.load.service = service("erlang:3:800");
        const auto printed = [](const Parameters &q) {
            const RunResult r = LoadSimulation(q).run();
            return report::single(Format::Json, r.rows, r.summary, true, false);
        };
        const std::string once = printed(p);
        QCOMPARE(printed(p), once);
        p.seed = 4;
        QVERIFY(printed(p) != once);
    }
};

QTEST_GUILESS_MAIN(TestPresenceLoad)
#include "tst_presence_load.moc"
