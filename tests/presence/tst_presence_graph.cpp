// The buddy relation: its size, its symmetry, and that any range of nodes
// built on its own agrees with the whole network.

#include <QTest>

#include <cmath>

#include "buddygraph.h"
#include "parameters.h"

using presence::BuddyGraph;
using presence::NodeId;

// Every test builds graphs from a node count, a pair probability and a seed, then checks
// properties that hold whatever the exact draws are. The statistical test is repeatable because
// its seed is fixed. The structural tests walk the flat entry array, where a node's buddies occupy
// the indices from begin(u) up to end(u). The range and seed tests compare two graphs list by list
// through degree() and buddiesOf().
class TestPresenceGraph : public QObject
{
    Q_OBJECT

private slots:
    void meanDegree_data()
    {
        QTest::addColumn<qint64>("nodes");
        QTest::addColumn<double>("prob");
        QTest::newRow("window's rule, 100 nodes") << qint64(100) << 0.5;
        QTest::newRow("2000 nodes, degree 10") << qint64(2000) << 10.0 / 1999;
        // The rows named for blocks imply blocks of 65536 nodes, so 150000 nodes reach into a
        // third.
        QTest::newRow("three blocks, degree 4") << qint64(150000) << 4.0 / 149999;
        QTest::newRow("dense 300") << qint64(300) << 0.9;
    }
    void meanDegree()
    {
        QFETCH(qint64, nodes);
        QFETCH(double, prob);
        const BuddyGraph g(nodes, prob, 7);
        // Pairs are independent draws: their count is binomial.
        const double pairs = double(nodes) * double(nodes - 1) / 2;
        // Each pair is stored in both ends' lists, so the entries count every edge twice.
        const double edges = double(g.entries()) / 2;
        // For 100 nodes at 0.5 there are 4950 pairs: 2475 edges expected, a deviation of about 35,
        // and so a tolerance of about 106.
        const double se = std::sqrt(pairs * prob * (1 - prob));
        QVERIFY2(std::abs(edges - pairs * prob) <= 3 * se,
                 qPrintable(QString("edges %1, expected %2 +- %3").arg(edges).arg(pairs * prob).arg(3 * se)));
    }

    void symmetricSortedNoSelf_data()
    {
        QTest::addColumn<qint64>("nodes");
        QTest::addColumn<double>("prob");
        QTest::newRow("100 at 0.5") << qint64(100) << 0.5;
        QTest::newRow("across a block boundary") << qint64(70000) << 8.0 / 69999;
    }
    void symmetricSortedNoSelf()
    {
        QFETCH(qint64, nodes);
        QFETCH(double, prob);
        const BuddyGraph g(nodes, prob, 3);
        // Faults are collected rather than checked one by one: millions of entries.
        QString fault;
        // The first fault ends both loops, so the message names the earliest one.
        for (NodeId u = 0; u < NodeId(nodes) && fault.isEmpty(); ++u) {
            for (std::uint64_t e = g.begin(u); e < g.end(u) && fault.isEmpty(); ++e) {
                // The range check on v comes first because find(v, u) and end(v) below need v to
                // be a node. A find() result at or past end(v) means u is missing from v's list.
                const NodeId v = g.buddy(e);
                if (v == u || v >= NodeId(nodes))
                    fault = QString("%1 lists %2").arg(u).arg(v);
                else if (e > g.begin(u) && g.buddy(e - 1) >= v)
                    fault = QString("the list of %1 is out of order or repeats").arg(u);
                else if (g.find(v, u) >= g.end(v))
                    fault = QString("%1-%2 one-sided").arg(u).arg(v);
            }
        }
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void extremes()
    {
        const BuddyGraph none(50, 0.0, 1);
        QCOMPARE(none.entries(), std::uint64_t(0));
        const BuddyGraph all(50, 1.0, 1);
        for (NodeId u = 0; u < 50; ++u)
            QCOMPARE(all.degree(u), 49u);
        // With one node or none there are no pairs, so even probability 1 gives no entries.
        QCOMPARE(BuddyGraph(1, 1.0, 1).entries(), std::uint64_t(0));
        QCOMPARE(BuddyGraph(0, 1.0, 1).entries(), std::uint64_t(0));
    }

    void degreeOption()
    {
        // The degree is divided by the other nodes: 50 / 100 is 0.5, 500 / 100 is capped at 1, and
        // a lone node gives 0 instead of dividing by zero.
        QCOMPARE(presence::Parameters::probabilityForDegree(50, 101), 0.5);
        QCOMPARE(presence::Parameters::probabilityForDegree(500, 101), 1.0);
        QCOMPARE(presence::Parameters::probabilityForDegree(5, 1), 0.0);
    }

    // The same lists whichever range a partition builds.
    void rangesAgree_data()
    {
        QTest::addColumn<qint64>("nodes");
        QTest::addColumn<NodeId>("first");
        QTest::addColumn<NodeId>("last");
        // Ranges are half open: node 377 is not part of this one.
        QTest::newRow("middle of one block") << qint64(500) << NodeId(123) << NodeId(377);
        QTest::newRow("one node") << qint64(500) << NodeId(499) << NodeId(500);
        QTest::newRow("across a block boundary") << qint64(140000) << NodeId(65000) << NodeId(70000);
        // 131072 is 2 * 65536, the first node of the third block.
        QTest::newRow("last block only") << qint64(140000) << NodeId(131072) << NodeId(140000);
    }
    void rangesAgree()
    {
        QFETCH(qint64, nodes);
        QFETCH(NodeId, first);
        QFETCH(NodeId, last);
        // The large graph keeps to about 20 buddies a node, while 500 nodes at 0.3 have about 150
        // each.
        const double p = nodes > 1000 ? 20.0 / double(nodes - 1) : 0.3;
        const BuddyGraph whole(nodes, p, 11);
        const BuddyGraph part(nodes, p, 11, first, last);
        QCOMPARE(part.first(), first);
        QCOMPARE(part.last(), last);
        for (NodeId u = first; u < last; ++u) {
            // A failed QCOMPARE returns from the test, so the loop below never indexes a list of
            // another length.
            QCOMPARE(part.degree(u), whole.degree(u));
            for (std::uint32_t k = 0; k < whole.degree(u); ++k)
                QCOMPARE(part.buddiesOf(u)[k], whole.buddiesOf(u)[k]);
        }
    }

    void seedMatters()
    {
        const BuddyGraph a(200, 0.5, 1), b(200, 0.5, 1), c(200, 0.5, 2);
        QCOMPARE(a.entries(), b.entries());
        for (NodeId u = 0; u < 200; ++u)
            QVERIFY(std::equal(a.buddiesOf(u), a.buddiesOf(u) + a.degree(u), b.buddiesOf(u)));
        // Two seeds can give the same total by chance, so equal totals still lead to comparing the
        // lists.
        bool differs = a.entries() != c.entries();
        for (NodeId u = 0; u < 200 && !differs; ++u)
            differs = a.degree(u) != c.degree(u)
                      || !std::equal(a.buddiesOf(u), a.buddiesOf(u) + a.degree(u), c.buddiesOf(u));
        QVERIFY(differs);
    }
};

QTEST_APPLESS_MAIN(TestPresenceGraph)
#include "tst_presence_graph.moc"
