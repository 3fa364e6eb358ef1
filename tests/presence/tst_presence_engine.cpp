// The simulation in virtual time: drops, travel times, the version rule, the
// incremental count of stale views, and that a result depends on nothing but
// the parameters and the seed.

#include <QTest>

#include <algorithm>
#include <cmath>

#include "partition.h"
#include "report.h"
#include "simulation.h"
#include "spreads.h"

using namespace presence;

namespace {

// Runs the simulation at small sizes and checks its counts, delays and view states against exact
// values, statistical bounds or a slower recount. Some tests call Simulation::run() and read the
// rows and summary; others drive a Partition directly, either with advance(), one second after
// another, or by hand with switchNode() and deliver(). small() gives the common base, ten seconds
// with a fixed seed, which a test adjusts before building the simulation. scanStale() recounts
// what the partition keeps incrementally, and printed() turns a run into CSV text so that two runs
// can be compared byte for byte.
Parameters small(std::int64_t nodes = 60, double dropRate = 0)
{
    Parameters p;
    p.nodes = nodes;
    p.buddyProb = 0.3;
    p.dropRate = dropRate;
    p.seconds = 10;
    p.seed = 5;
    return p;
}

// Stale views counted the slow way: every pair looked at.
std::uint64_t scanStale(const Partition &part)
{
    // Views are counted per direction: viewOf(u, v) is what v believes of u and is held against
    // u's real state. Two ONLINE buddies who each take the other for OFFLINE count as 2.
    std::uint64_t stale = 0;
    const BuddyGraph &g = part.buddies();
    for (NodeId u = g.first(); u < g.last(); ++u)
        for (std::uint64_t e = g.begin(u); e < g.end(u); ++e)
            if (part.viewOf(u, g.buddy(e)) != (part.online(u) ? 1 : 0))
                ++stale;
    return stale;
}

std::string printed(const Parameters &p, int partitions = 1)
{
    Simulation sim(p, partitions);
    const RunResult r = sim.run();
    return report::single(Format::Csv, r.rows, r.summary, true, false);
}

} // namespace

class TestPresenceEngine : public QObject
{
    Q_OBJECT

private slots:
    void dropRates_data()
    {
        QTest::addColumn<double>("rate");
        QTest::newRow("none lost") << 0.0;
        QTest::newRow("all lost") << 100.0;
    }
    void dropRates()
    {
        QFETCH(double, rate);
        Parameters p = small(60, rate);
        const RunResult r = Simulation(p).run();
        const Summary &s = r.summary;
        // Guards against an idle run, in which the equalities below would hold with zeros on both
        // sides.
        QVERIFY(s.sent > 1000);
        if (rate == 0) {
            QCOMPARE(s.dropped, std::uint64_t(0));
            // Each message ends in one count: those still travelling when the run stops are in
            // flight, neither delivered nor dropped.
            QCOMPARE(s.delivered + s.inFlight, s.sent);
        } else {
            QCOMPARE(s.delivered, std::uint64_t(0));
            QCOMPARE(s.dropped, s.sent);
            QCOMPARE(s.inFlight, std::uint64_t(0));
        }
        // Without travel time nothing is left on the way.
        p.latency = latency("const:0");
        const Summary instant = Simulation(p).run().summary;
        // With zero travel time the in-flight count vanishes from the balance, so delivered equals
        // sent when nothing is lost.
        QCOMPARE(instant.delivered, rate == 0 ? instant.sent : 0);
    }

    void dropShare()
    {
        Parameters p = small(200, 25);
        const Summary s = Simulation(p).run().summary;
        const double n = double(s.sent);
        const double share = double(s.dropped) / n;
        // Three standard errors of a 25 % share; for 10000 messages that is 3 * 0.00433, about
        // 0.013. The seed is fixed, so the outcome does not vary from run to run.
        QVERIFY2(std::abs(share - 0.25) <= 3 * std::sqrt(0.25 * 0.75 / n),
                 qPrintable(QString::number(share)));
    }

    void travelTimes_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high"); // the largest possible, inclusive
        const auto ms = [](double v) { return qint64(v * Millisecond); };
        QTest::newRow("constant") << "const:10" << ms(10) << ms(10);
        // The upper bound is exclusive, hence the -1; when both bounds are equal, as in the next
        // row, that single value is drawn.
        QTest::newRow("uniform") << "uniform:5:50" << ms(5) << ms(50) - 1;
        QTest::newRow("uniform, one value") << "uniform:7.5:7.5" << ms(7.5) << ms(7.5);
        QTest::newRow("long, crossing seconds") << "uniform:900:2500" << ms(900) << ms(2500) - 1;
    }
    void travelTimes()
    {
        QFETCH(QString, spec);
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        Parameters p = small();
        p.latency = latency(spec.toLatin1().constData());
        Partition part(p, 0, NodeId(p.nodes));
        DelayHistogram all;
        std::uint64_t delivered = 0;
        // advance() takes the time to run up to, not a step, and returns the counts of the second
        // just finished. The delays are merged over all ten, because a long message can arrive in
        // a later second than the one it was sent in.
        for (int s = 1; s <= 10; ++s) {
            const SecondCounts &c = part.advance(s * Second);
            all.merge(c.delays);
            delivered += c.delivered;
        }
        QVERIFY(delivered > 100);
        QVERIFY2(all.smallest() >= low, qPrintable(QString::number(all.smallest())));
        QVERIFY2(all.largest() <= high, qPrintable(QString::number(all.largest())));
        // The bounds alone would also accept a constant 20 ms, so a varying time must spread over
        // more than half its range: 22.5 ms for uniform:5:50. A constant time must come back
        // exactly, although the histogram works in buckets.
        if (low == high)
            QCOMPARE(all.percentile(0.5), low);
        else
            QVERIFY(all.largest() - all.smallest() > (high - low) / 2);
    }

    void exponentialMean()
    {
        Parameters p = small(200);
        p.latency = latency("exp:20");
        const Summary s = Simulation(p).run().summary;
        // The last messages of the run are still travelling: the long ones
        // among them are missing, a bias far below the tolerance here.
        const double se = 20.0 / std::sqrt(double(s.delivered));
        // An exponential distribution's standard deviation equals its mean, which is why the error
        // uses 20 as well. With 10000 deliveries it is 0.2 ms, and the tolerance 0.8 ms.
        QVERIFY2(std::abs(s.delay.mean - 20.0) <= 4 * se, qPrintable(QString::number(s.delay.mean)));
    }

    void percentiles_data()
    {
        QTest::addColumn<QList<qint64>>("delays");
        QTest::addColumn<double>("q");
        QTest::addColumn<qint64>("expected");
        // The percentile is the value of rank ceil(q * n): ceil(0.5 * 9) = 5 here, and rank 99 of
        // 100 in the next row.
        QTest::newRow("median of 1..9") << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9} << 0.5 << qint64(5);
        QTest::newRow("p99 of 1..100") << [] {
            QList<qint64> l;
            for (int i = 1; i <= 100; ++i)
                l << i;
            return l;
        }() << 0.99 << qint64(99);
        // When all delays are equal, the percentile must be that value and not another point of
        // its bucket.
        QTest::newRow("one large value") << QList<qint64>{1234567, 1234567} << 0.95 << qint64(1234567);
        QTest::newRow("empty") << QList<qint64>{} << 0.5 << qint64(0);
    }
    void percentiles()
    {
        QFETCH(QList<qint64>, delays);
        QFETCH(double, q);
        QFETCH(qint64, expected);
        DelayHistogram h;
        for (qint64 d : delays)
            h.add(d);
        QCOMPARE(h.percentile(q), expected);
    }

    void percentilesWithinABucket()
    {
        DelayHistogram h;
        for (Nanos d = 10000; d < 60000; d += 7)
            h.add(d);
        const double p50 = double(h.percentile(0.5));
        // The delays run evenly from 10000 to 60000, so the median is 35000. The tolerance of 0.8
        // % lies just above 1/128, the relative error allowed for a bucket below.
        QVERIFY2(std::abs(p50 - 35000) / 35000 < 0.008, qPrintable(QString::number(p50)));
        // Strictly rising lower bounds mean that no bucket is empty of values or out of order. The
        // values after it sit around 256 and far above it, and must not fall below the start of
        // their own bucket.
        for (int b = 1; b < DelayHistogram::Buckets; ++b)
            QVERIFY(DelayHistogram::lowerBound(b) > DelayHistogram::lowerBound(b - 1));
        for (Nanos v : {0LL, 255LL, 256LL, 257LL, 1000000LL, 123456789012LL})
            QVERIFY(DelayHistogram::lowerBound(DelayHistogram::bucketOf(std::uint64_t(v))) <= v);
    }

    // Interpolated within the bucket: against the exact order statistic,
    // never more than the bucket's width off, and next to nothing for
    // delays spread evenly.
    void percentilesAgainstOrderStatistics_data()
    {
        QTest::addColumn<QList<qint64>>("delays");
        QTest::addColumn<double>("tolerance"); // share of the value
        QList<qint64> even, clustered, ramp;
        for (qint64 d = 5 * Millisecond; d < 50 * Millisecond; d += 997)
            even << d;
        // Most delays at the top of their buckets: the worst case.
        for (int b = DelayHistogram::bucketOf(20 * Millisecond);
             b < DelayHistogram::bucketOf(30 * Millisecond); ++b)
            for (int k = 0; k < 50; ++k)
                clustered << DelayHistogram::upperBound(b) - 1;
        // A density that rises across each bucket.
        for (int i = 1; i < 20000; ++i)
            ramp << qint64(1e6 * std::sqrt(double(i)));
        QTest::newRow("spread evenly") << even << 1e-4;
        // Interpolation takes the delays to be spread through the bucket; with all of them at its
        // top the result may miss by nearly the full width.
        QTest::newRow("at the buckets' tops") << clustered << 1.0 / 128;
        QTest::newRow("rising density") << ramp << 1e-3;
    }
    void percentilesAgainstOrderStatistics()
    {
        QFETCH(QList<qint64>, delays);
        QFETCH(double, tolerance);
        DelayHistogram h;
        for (qint64 d : delays)
            h.add(d);
        std::sort(delays.begin(), delays.end());
        for (double q : {0.01, 0.25, 0.5, 0.9, 0.95, 0.99, 0.999}) {
            // The exact value by the same rank rule, less one for the zero-based index: with 19999
            // delays and q = 0.5 the rank is ceil(9999.5) = 10000, at index 9999.
            const qint64 exact = delays.at(qsizetype(std::ceil(q * double(delays.size()))) - 1);
            const qint64 got = h.percentile(q);
            QVERIFY2(std::abs(double(got - exact)) <= tolerance * double(exact),
                     qPrintable(QString("q %1: %2 against %3").arg(q).arg(got).arg(exact)));
        }
    }

    // A late old update does not undo a newer one.
    void olderUpdateIgnored()
    {
        Parameters p = small(2);
        p.buddyProb = 1;
        p.start = Parameters::AllOnline;
        Partition part(p, 0, 2);
        const std::uint64_t e = part.buddies().find(0, 1); // what node 1 knows of node 0
        // One pair seen from both sides: both nodes are ONLINE, but views begin as OFFLINE, so
        // both are stale.
        QCOMPARE(part.staleViews(), std::uint64_t(2));
        part.switchNode(0); // version 1, OFFLINE
        part.switchNode(0); // version 2, ONLINE
        // deliver() returns whether the update was applied. It is, and corrects node 1's view; the
        // one stale view left is what node 0 believes of node 1.
        QVERIFY(part.deliver(0, e, 2));
        QCOMPARE(part.viewOf(0, 1), 1);
        QCOMPARE(part.staleViews(), std::uint64_t(1));
        // Version 1 said OFFLINE. Applying it after version 2 would make node 1's view wrong
        // again, with no later message to correct it.
        QVERIFY(!part.deliver(0, e, 1));
        QCOMPARE(part.viewOf(0, 1), 1);
        QCOMPARE(part.staleViews(), std::uint64_t(1));
        QVERIFY(!part.deliver(0, e, 2)); // a duplicate changes nothing either
        part.switchNode(0);              // version 3: node 1's view is stale again
        QCOMPARE(part.staleViews(), std::uint64_t(2));
        QCOMPARE(part.staleViews(), scanStale(part));
    }

    // The incremental count against a scan of every pair, second by second,
    // with overtaking messages and drops.
    void staleCountMatchesScan_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<double>("rate");
        QTest::newRow("overtaking") << "uniform:0:3000" << 0.0;
        QTest::newRow("overtaking and drops") << "uniform:0:3000" << 30.0;
        QTest::newRow("window's figures") << "uniform:5:50" << 5.0;
        QTest::newRow("exponential") << "exp:400" << 10.0;
    }
    void staleCountMatchesScan()
    {
        QFETCH(QString, spec);
        QFETCH(double, rate);
        Parameters p = small(80, rate);
        p.latency = latency(spec.toLatin1().constData());
        // Switches 100 to 300 ms apart against travel times of up to 3 s: several updates of one
        // node are under way together, and later ones often arrive first.
        p.switchLow = 100 * Millisecond;
        p.switchHigh = 300 * Millisecond;
        Partition part(p, 0, NodeId(p.nodes));
        for (int s = 1; s <= 8; ++s) {
            const SecondCounts &c = part.advance(s * Second);
            QCOMPARE(c.staleViews, scanStale(part));
            std::uint64_t online = 0;
            for (NodeId u = 0; u < NodeId(p.nodes); ++u)
                online += part.online(u);
            QCOMPARE(c.online, online);
        }
    }

    // Switching every half second from the window's start, messages always
    // arrive before the next boundary: with nothing lost every view is
    // current at every second's end.
    void noStaleViewsWithoutDrops()
    {
        Parameters p = small(100, 0);
        p.start = Parameters::AllOnline;
        // Equal bounds fix the interval, so all nodes switch together, also exactly on the second.
        // Such a switch has to belong to the next row: counted in the row that ends there, its
        // messages could still be travelling and the share would not be 0.
        p.switchLow = p.switchHigh = 500 * Millisecond;
        const RunResult r = Simulation(p).run();
        for (const SecondRow &row : r.rows)
            QCOMPARE(row.staleShare, 0.0);
        p.dropRate = 5;
        const RunResult lossy = Simulation(p).run();
        // A lost update is not made good until a later one gets through, so some views are still
        // wrong in the last row.
        QVERIFY(lossy.rows.back().staleShare > 0);
    }

    // The window's start: every view reads OFFLINE while every node is ONLINE.
    void everyViewStaleAtStart()
    {
        Parameters p = small(30, 0);
        p.start = Parameters::AllOnline;
        p.switchLow = p.switchHigh = 3000 * Millisecond;
        const RunResult r = Simulation(p).run();
        QCOMPARE(r.rows.at(0).staleShare, 1.0);
        QCOMPARE(r.rows.at(0).online, std::uint64_t(30));
        // The first switch comes at 3 s, so no message has been sent yet that could correct a
        // view.
        QCOMPARE(r.rows.at(0).switches, std::uint64_t(0));
        QCOMPARE(r.rows.at(3).online, std::uint64_t(0)); // all switched at 3 s
    }

    void rates()
    {
        Parameters p = small(40);
        const RunResult r = Simulation(p).run();
        std::uint64_t delivered = 0;
        for (const SecondRow &row : r.rows) {
            delivered += row.delivered;
            // The rate covers the run up to this row, not the row's own second: 300 deliveries
            // within the first 2 seconds make 9000 a minute.
            QCOMPARE(row.ratePerMinute, double(delivered) * 60.0 / double(row.second));
        }
        QCOMPARE(r.summary.delivered, delivered);
        QCOMPARE(int(r.rows.size()), 10);
    }

    void deterministic()
    {
        const Parameters p = small(120, 5);
        const std::string once = printed(p);
        QCOMPARE(printed(p), once);
        Parameters other = p;
        other.seed = 6;
        // Without this, a simulation that ignored its seed would pass the comparison above.
        QVERIFY(printed(other) != once);
    }

    // The seam the processes will use: any split gives the same bytes.
    void partitionsAgree_data()
    {
        QTest::addColumn<int>("partitions");
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
        QTest::newRow("7, some empty") << 7;
    }
    void partitionsAgree()
    {
        QFETCH(int, partitions);
        Parameters p = small(5, 10);
        // Five nodes over seven partitions leave at least two empty, and travel times of up to 1.5
        // s carry messages past the end of the second they were sent in.
        p.latency = latency("uniform:0:1500");
        QCOMPARE(printed(p, partitions), printed(p, 1));
        p = small(1000, 5);
        // About 20 buddies per node, 999 * 0.02, so many pairs have their two ends in different
        // partitions.
        p.buddyProb = 0.02;
        QCOMPARE(printed(p, partitions), printed(p, 1));
    }

    void partitionRanges()
    {
        for (int count : {1, 2, 3, 4, 7}) {
            NodeId expectedFirst = 0;
            for (int k = 0; k < count; ++k) {
                const auto r = partitionRange(10, k, count);
                QCOMPARE(r.first, expectedFirst);
                // The sizes stay near even: 10 nodes over 7 partitions allow at most 2 each, over
                // 3 at most 4. With each range starting where the previous one ended, and the last
                // ending at 10, no node is missed or held twice.
                QVERIFY(r.second - r.first <= NodeId(10 / count + 1));
                expectedFirst = r.second;
            }
            QCOMPARE(expectedFirst, NodeId(10));
        }
    }

    void emptyNetworks_data()
    {
        QTest::addColumn<qint64>("nodes");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("no nodes") << qint64(0) << qint64(3);
        QTest::newRow("one node") << qint64(1) << qint64(3);
        QTest::newRow("no time") << qint64(10) << qint64(0);
    }
    void emptyNetworks()
    {
        QFETCH(qint64, nodes);
        QFETCH(qint64, seconds);
        Parameters p = small(nodes);
        p.seconds = seconds;
        const RunResult r = Simulation(p).run();
        // There is a row for each simulated second even when there are no nodes to simulate.
        QCOMPARE(qint64(r.rows.size()), seconds);
        QCOMPARE(r.summary.sent, std::uint64_t(0));
        for (const SecondRow &row : r.rows) {
            // With no pairs and no deliveries, the share and the mean would both divide by zero;
            // they are reported as 0.
            QCOMPARE(row.staleShare, 0.0);
            QCOMPARE(row.delay.mean, 0.0);
        }
    }

    void latencyTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("const") << "const:10" << true << "const:10";
        QTest::newRow("const fraction") << "const:0.25" << true << "const:0.25";
        QTest::newRow("uniform") << "uniform:5:50" << true << "uniform:5:50";
        QTest::newRow("exp") << "exp:12.5" << true << "exp:12.5";
        QTest::newRow("uniform reversed") << "uniform:50:5" << false << "";
        // A mean of 0 is refused for exp, whereas const:0 is accepted and used in dropRates().
        QTest::newRow("exp zero") << "exp:0" << false << "";
        QTest::newRow("negative") << "const:-1" << false << "";
        QTest::newRow("no kind") << "10" << false << "";
        QTest::newRow("unknown kind") << "normal:5:1" << false << "";
        QTest::newRow("missing bound") << "uniform:5" << false << "";
        // The number has to reach the end of the text, so a unit after it is refused instead of
        // ignored.
        QTest::newRow("trailing text") << "const:5ms" << false << "";
        QTest::newRow("infinite") << "const:inf" << false << "";
        QTest::newRow("empty number") << "const:" << false << "";
    }
    void latencyTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, canonical);
        Latency l;
        QCOMPARE(l.parse(text.toStdString()), valid);
        // The text is read back only after a successful parse, and must then match the notation
        // that was given, fractions included.
        if (valid)
            QCOMPARE(QString::fromStdString(l.text()), canonical);
    }
};

QTEST_APPLESS_MAIN(TestPresenceEngine)
#include "tst_presence_engine.moc"
