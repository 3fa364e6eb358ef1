// The network a driver builds: the buddy relation, the grid, the seed, and
// networks replaced or deleted while in use.

#include <QGridLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <set>

#include "brisku_testing.h"
#include "briskudriver.h"
#include "buddygraph.h"
#include "randomsource.h"
#include "zelvonode.h"
#include "zelvonodedriver.h"

using namespace brisku;

// Drives a ZelvoNodeDriver through builds, runs and teardown, and checks the buddy lists, grid
// cells, message counter and remaining nodes that result. Each test declares its RandomSource
// ahead of the driver that points to it, so the source outlives the driver, and fixed seeds make
// the draws repeatable. Switches come from the nodes' own timers when a test waits on the event
// loop, or from fire() at a chosen moment. The last two tests take the network away while a node
// is switching or has a switch queued.
class TestBriskuNetwork : public QObject
{
    Q_OBJECT

private slots:
    void buddyRelation_data();
    void buddyRelation();
    void gridPlacement_data();
    void gridPlacement();
    void seedDecidesNetwork();
    void networkLiveOutsideRun();
    void networkReplacedInsideBroadcast();
    void deleteNetworkWhileSwitching();
};

void TestBriskuNetwork::buddyRelation_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<uint>("seed");
    // One node has no pairs, so this row expects empty buddy lists.
    QTest::newRow("1 node") << 1 << 4u;
    QTest::newRow("2 nodes") << 2 << 8u;
    QTest::newRow("10 nodes") << 10 << 15u;
    QTest::newRow("37 nodes") << 37 << 16u;
    QTest::newRow("100 nodes") << 100 << 23u;
}

void TestBriskuNetwork::buddyRelation()
{
    QFETCH(int, nodes);
    QFETCH(uint, seed);

    RandomSource random(seed);
    ZelvoNodeDriver d(nullptr, &random);
    // The seed has to be set before setTable, because it takes effect at the next build and leaves
    // an existing network alone.
    d.SetSeed(int(seed));
    d.setTable(nodes);
    QCOMPARE(d.MaxNumberOfNodes, nodes);

    // The engine's relation for the seed: each pair buddies with probability one half.
    const presence::BuddyGraph graph(nodes, 0.5, seed);
    // Turns the graph's neighbour lists into a 0/1 matrix that can be compared cell by cell with
    // buddyMatrix.
    QList<QList<int>> drawn(nodes, QList<int>(nodes, 0));
    for (int a = 0; a < nodes; ++a)
        for (std::uint32_t k = 0; k < graph.degree(presence::NodeId(a)); ++k)
            drawn[a][int(graph.buddiesOf(presence::NodeId(a))[k])] = 1;

    int pairs = 0;
    int buddies = 0;
    for (int a = 0; a < nodes; ++a) {
        // Filled in rising b, so the comparisons below also require the driver's lists to be in
        // ascending ID order.
        QList<int> expected;
        for (int b = 0; b < nodes; ++b) {
            if (a == b)
                continue;
            QCOMPARE(d.buddyMatrix[a][b], d.buddyMatrix[b][a]);
            QCOMPARE(d.buddyMatrix[a][b], drawn[a][b]);
            if (drawn[a][b])
                expected << b;
            // The relation is symmetric, so counting just a < b takes each pair once.
            if (a < b) {
                ++pairs;
                buddies += drawn[a][b];
            }
        }
        ZelvoNode *node = d.NodeList.at(a);
        QCOMPARE(d.GenerateAdjacencyList(a), expected);
        QCOMPARE(node->List_Of_Buddies, expected);
        QVERIFY(!node->List_Of_Buddies.contains(a));
        QCOMPARE(node->MaxNumberOfBuddy, int(expected.size()));
        QCOMPARE(node->List_Of_Buddies_State, QList<int>(expected.size(), 0));
    }
    // The nodes draw their first intervals from the driver's source, which the buddy draw leaves alone.
    RandomSource twin(seed);
    // Node k must hold the k-th draw of the source. One extra draw during the build would shift
    // the rates that follow it.
    for (int k = 0; k < nodes; ++k)
        QCOMPARE(d.NodeList.at(k)->switchingRate, twin.below(4000));

    // 100 nodes give 100 * 99 / 2 = 4950 pairs, so between 2228 and 2722 of them must be buddies.
    // The smaller rows have too few pairs for a narrow band, and one node would divide by zero.
    if (nodes == 100) {
        const double share = double(buddies) / pairs;
        QVERIFY2(share > 0.45 && share < 0.55, qPrintable(QString::number(share)));
    }
}

void TestBriskuNetwork::gridPlacement_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("probe");
    QTest::addColumn<int>("probeRow");
    QTest::addColumn<int>("probeColumn");

    // With no nodes the loop in gridPlacement does not run, so side 0 is not used as a divisor and
    // probe -1 matches nothing.
    QTest::newRow("0 nodes") << 0 << 0 << -1 << 0 << 0;
    QTest::newRow("1 node") << 1 << 1 << 0 << 0 << 0;
    // The grid fills column by column. With side 4, node 9 lands in row 9 % 4 = 1 and column 9 / 4
    // = 2. The probe cells are written out by hand as a check on that formula.
    QTest::newRow("10 nodes, last") << 10 << 4 << 9 << 1 << 2;
    QTest::newRow("10 nodes, top of column 2") << 10 << 4 << 8 << 0 << 2;
    QTest::newRow("10 nodes, bottom of column 0") << 10 << 4 << 3 << 3 << 0;
    QTest::newRow("100 nodes") << 100 << 10 << 57 << 7 << 5;
    QTest::newRow("100 nodes, corner") << 100 << 10 << 99 << 9 << 9;
}

void TestBriskuNetwork::gridPlacement()
{
    QFETCH(int, nodes);
    QFETCH(int, side);
    QFETCH(int, probe);
    QFETCH(int, probeRow);
    QFETCH(int, probeColumn);

    RandomSource random(2);
    ZelvoNodeDriver d(nullptr, &random);
    d.setTable(nodes);

    QCOMPARE(int(d.NodeList.size()), nodes);
    QCOMPARE(d.gridLayout->count(), nodes);
    // Collects the occupied cells. A set drops duplicates, so its final size equals the node count
    // only if no two nodes share a cell.
    std::set<std::pair<int, int>> cells;
    for (int k = 0; k < nodes; ++k) {
        ZelvoNode *node = d.NodeList.at(k);
        QCOMPARE(node->NodeID, k);
        QCOMPARE(node->parentWidget(), &d);
        // The -1 start values match no real cell, so a node that is not in the layout fails the
        // comparisons.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        d.gridLayout->getItemPosition(d.gridLayout->indexOf(node), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, k % side);
        QCOMPARE(column, k / side);
        QCOMPARE(rowSpan, 1);
        QCOMPARE(columnSpan, 1);
        QCOMPARE(node->Xposition, row);
        QCOMPARE(node->Yposition, column);
        QVERIFY(row < side && column < side);
        cells.insert({row, column});
        if (k == probe) {
            QCOMPARE(row, probeRow);
            QCOMPARE(column, probeColumn);
        }
    }
    QCOMPARE(int(cells.size()), nodes);
}

void TestBriskuNetwork::seedDecidesNetwork()
{
    RandomSource random(40);
    ZelvoNodeDriver d(nullptr, &random);
    // Reads NodeList afresh at each call and returns copies of the lists, so an earlier result
    // stays usable after its nodes are replaced.
    auto lists = [&d] {
        QList<QList<int>> all;
        for (const ZelvoNode *n : d.NodeList)
            all << n->List_Of_Buddies;
        return all;
    };
    d.setTable(30);
    const QList<QList<int>> first = lists();
    // The shared random source has moved on since the first build, so equal lists show that the
    // buddy draw depends on the seed and not on that source.
    d.ChangeNumberOfZelvoNodes(30);
    QCOMPARE(lists(), first); // the same seed draws the same network
    d.SetSeed(2);
    QCOMPARE(lists(), first); // the seed is for the next build
    d.ChangeNumberOfZelvoNodes(30);
    QVERIFY(lists() != first);
    // No seed was set before the first build, so getting the first network back shows that the
    // driver starts with seed 1. It also shows that StartSimulation rebuilds the network.
    d.SetSeed(1);
    d.StartSimulation();
    QCOMPARE(lists(), first);
}

void TestBriskuNetwork::networkLiveOutsideRun()
{
    RandomSource random(17);
    ZelvoNodeDriver d(nullptr, &random);
    d.ChangeMessageDropRate(0);
    d.setTable(10);
    QVERIFY(!d.timerON);

    // The nodes' own timers drive switches and broadcasts before any run.
    int switches = 0;
    for (ZelvoNode *n : d.NodeList) {
        connect(n, &ZelvoNode::StateChangedOffline, this, [&switches] { ++switches; });
        connect(n, &ZelvoNode::StateChangedOnline, this, [&switches] { ++switches; });
    }
    // Runs the event loop until three switches have been seen, and gives up after 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(switches >= 3, 30000);
    for (int k = 0; k < 10; ++k)
        d.NotifyBuddiesOnline(k);
    QVERIFY(d.NumberOfMessageSent > 0);

    d.SetSimulationTimer(1);
    d.StartSimulation();
    // Starting a run clears what was counted before it.
    QCOMPARE(d.NumberOfMessageSent, 0);
    for (int k = 0; k < 10; ++k)
        d.NotifyBuddiesOffline(k);
    // The test does not wait on the event loop between here and the comparison below, so the end
    // of the run must leave the counter exactly as it was.
    const int sent = d.NumberOfMessageSent;
    QVERIFY(sent > 0);
    fire(&d, d.timer);
    fire(&d, d.timer); // ends the run
    QVERIFY(!d.timerON);
    QCOMPARE(d.NumberOfMessageSent, sent);

    // A network made after the run is live again and keeps counting.
    d.ChangeNumberOfZelvoNodes(10);
    for (int k = 0; k < 10; ++k)
        d.NotifyBuddiesOnline(k);
    QVERIFY(d.NumberOfMessageSent > sent);
}

void TestBriskuNetwork::networkReplacedInsideBroadcast()
{
    RandomSource random(18);
    ZelvoNodeDriver d(nullptr, &random);
    d.ChangeMessageDropRate(0);
    d.setTable(20);

    QPointer<ZelvoNode> first = d.NodeList.at(0);
    bool replaced = false;
    // Runs directly inside the node's own signal, so the driver replaces the network while the
    // emitting node's timer handler is still on the call stack.
    connect(first, &ZelvoNode::StateChangedOffline, this, [&] {
        replaced = true;
        d.ChangeNumberOfZelvoNodes(15);
    });
    // A new node is online, so its first switch goes offline and emits the signal connected above.
    fire(first, first->timer);
    QVERIFY(replaced);
    // QPointer turns null when its object is destroyed, so this check does not touch the deleted
    // node.
    QVERIFY(first.isNull());
    QCOMPARE(int(d.NodeList.size()), 15);
    QCOMPARE(d.gridLayout->count(), 15);

    QPointer<ZelvoNode> second = d.NodeList.at(3);
    // The same situation with the network removed outright and nothing built in its place.
    connect(second, &ZelvoNode::StateChangedOffline, this, [&] { d.ClearTable(); });
    fire(second, second->timer);
    QVERIFY(second.isNull());
    QVERIFY(d.NodeList.isEmpty());
}

void TestBriskuNetwork::deleteNetworkWhileSwitching()
{
    RandomSource random(19);
    ZelvoNodeDriver d(nullptr, &random);
    d.ChangeMessageDropRate(30);
    d.SetSimulationTimer(2);
    d.setTable(100);
    d.show();

    int switches = 0;
    auto countSwitches = [&] {
        for (ZelvoNode *n : d.NodeList) {
            // The property marks nodes that are already connected. Without it, a node seen in two
            // rounds would have each switch counted twice.
            if (n->property("counted").toBool())
                continue;
            n->setProperty("counted", true);
            connect(n, &ZelvoNode::StateChangedOffline, this, [&switches] { ++switches; });
            connect(n, &ZelvoNode::StateChangedOnline, this, [&switches] { ++switches; });
        }
    };
    countSwitches();

    // Indexed by round % 6. Case 0 falls on even rounds and so picks 100, 1 or 0. The default case
    // falls on odd rounds and picks 100, 37 or 64. Round 23 is the last and builds 64 nodes.
    const int sizes[] = {100, 37, 0, 100, 1, 64};
    for (int round = 0; round < 24; ++round) {
        // Switches pending in the event queue when the network goes.
        for (int k = 0; k < d.NodeList.size(); k += 3) {
            ZelvoNode *n = d.NodeList.at(k);
            // The queue owns the posted event, and Qt discards events still pending for an object
            // when that object is destroyed.
            QCoreApplication::postEvent(n, new QTimerEvent(n->timer.timerId()));
        }
        for (int k = 1; k < d.NodeList.size(); k += 5)
            fire(d.NodeList.at(k), d.NodeList.at(k)->timer);
        switch (round % 4) {
        case 0:
            d.ChangeNumberOfZelvoNodes(sizes[round % 6]);
            break;
        case 1:
            d.StartSimulation();
            break;
        case 2:
            fire(&d, d.timer);
            fire(&d, d.timer);
            fire(&d, d.timer); // past the end: clears
            break;
        default:
            d.ClearTable();
            d.setTable(sizes[round % 6]);
            break;
        }
        // Connects the new nodes before the event loop runs, so their switches are counted from
        // the start.
        countSwitches();
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
    // Guards against a test that passes because little happened. A network of 100 gets 20 direct
    // switches a round, at k = 1, 6, up to 96.
    QVERIFY(switches > 100);
    QCOMPARE(d.gridLayout->count(), int(d.NodeList.size()));
    for (int k = 0; k < d.NodeList.size(); ++k) {
        QCOMPARE(d.NodeList.at(k)->NodeID, k);
        QCOMPARE(d.NodeList.at(k)->parentWidget(), &d);
    }
    // Searches the driver's whole child tree, so a replaced node that was left undeleted under it
    // would show up as a surplus.
    QCOMPARE(d.findChildren<ZelvoNode *>().size(), d.NodeList.size());
}

QTEST_MAIN(TestBriskuNetwork)
#include "tst_brisku_network.moc"
