/*
 * Checks the node network driver against fixed seeds, a settable clock and hand-fired timer
 * events, so nearly every expected value can be worked out in advance. Each test builds its own
 * driver on the stack, gives it a random source that must outlive it, sets up a network with
 * setTable, then triggers broadcasts or ticks and reads the driver's counters, the nodes' lists
 * and the emitted texts. StartSimulation rebuilds the network and zeroes the counters, so tests
 * that rewire nodes or preset counters do so after that call. Small helpers rewire the network,
 * read what one node believes of another, and collect the three text signals.
 */
#include <QGridLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <set>

#include "brisku_testing.h"
#include "buddygraph.h"
#include "randomsource.h"
#include "zelvonode.h"
#include "zelvonodedriver.h"

namespace {

// Builds the countdown text the driver is expected to emit, so comparisons cover the wording as
// well as the number.
QString timeLeft(int n)
{
    return QString("Time Left: %1 seconds").arg(n);
}

// Makes every node of the network a buddy of every other, nothing heard yet.
void makeComplete(ZelvoNodeDriver &d)
{
    // The relation is written into the nodes' own lists, which is enough for broadcasts to follow
    // it; d.buddyMatrix is not written here. Since a rebuild draws the lists afresh, tests that
    // need the complete network after StartSimulation call this again.
    const int n = int(d.NodeList.size());
    for (int k = 0; k < n; ++k) {
        ZelvoNode *node = d.NodeList.at(k);
        // The buddy list and the state list are matched by index, so both are emptied together
        // before the new relation is set.
        node->List_Of_Buddies.clear();
        node->List_Of_Buddies_State.clear();
        QList<int> others;
        for (int i = 0; i < n; ++i)
            if (i != k)
                others << i;
        node->SetList_Of_Buddies(others);
        node->SetMaxNumberOfBuddy(int(others.size()));
    }
}

// Gives the drop tests a sender with as many messages per broadcast as possible. A tie goes to the
// lowest ID because the comparison is strict. An empty network still yields 0, so callers need at
// least one node.
int buddyWithMostBuddies(const ZelvoNodeDriver &d)
{
    int best = 0;
    for (int k = 1; k < d.NodeList.size(); ++k)
        if (d.NodeList.at(k)->List_Of_Buddies.size() > d.NodeList.at(best)->List_Of_Buddies.size())
            best = k;
    return best;
}

// What the buddy `at` last heard from `sender`.
int viewOf(const ZelvoNodeDriver &d, int at, int sender)
{
    const ZelvoNode *node = d.NodeList.at(at);
    // The sender must be in this node's buddy list, as indexOf gives -1 otherwise and at() does
    // not accept that. Callers take `at` from the sender's own list, which suffices because the
    // relation is symmetric.
    return node->List_Of_Buddies_State.at(node->List_Of_Buddies.indexOf(sender));
}

// Sets the buddies' views directly, without going through a broadcast: no random drop applies and
// the driver's counters are left alone. Tests use it to put the views in a known state before the
// broadcast under test.
void tellAllBuddies(ZelvoNodeDriver &d, int sender, int state)
{
    for (int b : d.NodeList.at(sender)->List_Of_Buddies)
        d.NodeList.at(b)->updateNodeStatus(sender, state);
}

// Records the three texts a tick emits. A spy sees only signals sent after it was made, so tests
// create this after any setup call whose countdown text they don't want to count.
struct TextSpies {
    explicit TextSpies(ZelvoNodeDriver *d)
        : countdown(d, &ZelvoNodeDriver::countdownalert)
        , rate(d, &ZelvoNodeDriver::messagealert)
        , average(d, &ZelvoNodeDriver::notificationtimealert)
    {
    }
    // Returns the countdown texts in the order they were emitted, so a whole run can be compared
    // as one list.
    QStringList countdowns() const
    {
        QStringList texts;
        for (const QList<QVariant> &args : countdown)
            texts << args.at(0).toString();
        return texts;
    }
    QSignalSpy countdown;
    QSignalSpy rate;
    QSignalSpy average;
};

} // namespace

// Qt Test runs each private slot as a test. A slot with the same name plus _data runs first and
// fills a table, and the test is then repeated once per row, with QFETCH reading that row's
// columns by name.
class TestZelvoNodeDriver : public QObject
{
    Q_OBJECT

private slots:
    void buddyRelation_data();
    void buddyRelation();
    void gridPlacement_data();
    void gridPlacement();
    void dropRateExtremes_data();
    void dropRateExtremes();
    void dropShareMatchesRate_data();
    void dropShareMatchesRate();
    void droppedBuddiesVary();
    void droppedMessageLeavesOldView();
    void broadcastOutsideNetworkDoesNothing();
    void delaysOnMonotonicClock();
    void tickTexts_data();
    void tickTexts();
    void countersAcrossTicks();
    void runOfLengthZero();
    void everyRunLastsItsFullLength_data();
    void everyRunLastsItsFullLength();
    void restartDuringRun();
    void changedLengthDuringRun_data();
    void changedLengthDuringRun();
    void networkLiveOutsideRun();
    void networkReplacedInsideBroadcast();
    void deleteNetworkWhileSwitching();
    void seedDecidesNetwork();
    void seriesMatchesTheNodes();
};

void TestZelvoNodeDriver::buddyRelation_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<uint>("seed");
    QTest::newRow("1 node") << 1 << 4u;
    QTest::newRow("2 nodes") << 2 << 8u;
    QTest::newRow("10 nodes") << 10 << 15u;
    QTest::newRow("37 nodes") << 37 << 16u;
    QTest::newRow("100 nodes") << 100 << 23u;
}

// Compares the driver's matrix, adjacency lists and node lists with a graph drawn independently
// from the same seed, then checks that drawing the graph used up no numbers from the random
// source.
void TestZelvoNodeDriver::buddyRelation()
{
    QFETCH(int, nodes);
    QFETCH(uint, seed);

    RandomSource random(seed);
    ZelvoNodeDriver d(nullptr, &random);
    // The seed takes effect at the next build, so it has to be set before setTable. The random
    // source is given the same number but is a separate stream.
    d.SetSeed(int(seed));
    d.setTable(nodes);
    QCOMPARE(d.MaxNumberOfNodes, nodes);

    // The engine's relation for the seed: each pair buddies with probability one half.
    const presence::BuddyGraph graph(nodes, 0.5, seed);
    // Unpacks the graph's per-node buddy lists into a 0/1 matrix, so that each pair can be looked
    // up directly. The diagonal stays 0 unless the graph names a node as its own buddy.
    QList<QList<int>> drawn(nodes, QList<int>(nodes, 0));
    for (int a = 0; a < nodes; ++a)
        for (std::uint32_t k = 0; k < graph.degree(presence::NodeId(a)); ++k)
            drawn[a][int(graph.buddiesOf(presence::NodeId(a))[k])] = 1;

    int pairs = 0;
    int buddies = 0;
    for (int a = 0; a < nodes; ++a) {
        // Filled with b rising, so the comparisons below also require the driver's lists to be in
        // ascending ID order. Other tests rely on that order.
        QList<int> expected;
        for (int b = 0; b < nodes; ++b) {
            if (a == b)
                continue;
            QCOMPARE(d.buddyMatrix[a][b], d.buddyMatrix[b][a]);
            QCOMPARE(d.buddyMatrix[a][b], drawn[a][b]);
            if (drawn[a][b])
                expected << b;
            // Counts each unordered pair once. With 100 nodes that makes 100 * 99 / 2 = 4950
            // pairs.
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
        // A fresh node holds one state entry per buddy, and each starts at 0.
        QCOMPARE(node->List_Of_Buddies_State, QList<int>(expected.size(), 0));
    }
    // The nodes draw their first intervals from the driver's source, which the buddy draw leaves alone.
    RandomSource twin(seed);
    // A second source with the same seed must give the same numbers in node order. If building the
    // relation had taken even one number from the driver's source, the intervals would be shifted
    // and this would fail.
    for (int k = 0; k < nodes; ++k)
        QCOMPARE(d.NodeList.at(k)->switchingRate, twin.below(4000));

    if (nodes == 100) {
        const double share = double(buddies) / pairs;
        // Only the largest network has enough pairs for a tight bound. With 4950 pairs the
        // standard deviation of the share is about 0.007, so 0.05 either way is about seven of
        // them.
        QVERIFY2(share > 0.45 && share < 0.55, qPrintable(QString::number(share)));
    }
}

// The side is the smallest square that holds the nodes, so 10 nodes need 4. Each probe is a cell
// worked out by hand: node 9 of 10 goes to row 9 % 4 = 1 and column 9 / 4 = 2. With 0 nodes the
// probe is -1 and no cell is checked.
void TestZelvoNodeDriver::gridPlacement_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("probe");
    QTest::addColumn<int>("probeRow");
    QTest::addColumn<int>("probeColumn");

    QTest::newRow("0 nodes") << 0 << 0 << -1 << 0 << 0;
    QTest::newRow("1 node") << 1 << 1 << 0 << 0 << 0;
    QTest::newRow("10 nodes, last") << 10 << 4 << 9 << 1 << 2;
    QTest::newRow("10 nodes, top of column 2") << 10 << 4 << 8 << 0 << 2;
    QTest::newRow("10 nodes, bottom of column 0") << 10 << 4 << 3 << 3 << 0;
    QTest::newRow("100 nodes") << 100 << 10 << 57 << 7 << 5;
    QTest::newRow("100 nodes, corner") << 100 << 10 << 99 << 9 << 9;
}

// Nodes fill the grid column by column. The formula is checked for each node and the hand-worked
// probe guards against the formula itself being wrong.
void TestZelvoNodeDriver::gridPlacement()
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
    std::set<std::pair<int, int>> cells;
    for (int k = 0; k < nodes; ++k) {
        ZelvoNode *node = d.NodeList.at(k);
        QCOMPARE(node->NodeID, k);
        QCOMPARE(node->parentWidget(), &d);
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        d.gridLayout->getItemPosition(d.gridLayout->indexOf(node), &row, &column, &rowSpan, &columnSpan);
        // With no nodes the loop body never runs, so a side of 0 is never used as a divisor.
        QCOMPARE(row, k % side);
        QCOMPARE(column, k / side);
        QCOMPARE(rowSpan, 1);
        QCOMPARE(columnSpan, 1);
        // Xposition holds the row and Yposition the column, which is the reverse of what the names
        // suggest.
        QCOMPARE(node->Xposition, row);
        QCOMPARE(node->Yposition, column);
        QVERIFY(row < side && column < side);
        cells.insert({row, column});
        if (k == probe) {
            QCOMPARE(row, probeRow);
            QCOMPARE(column, probeColumn);
        }
    }
    // The set drops duplicates, so a size equal to the node count means no two nodes share a cell.
    QCOMPARE(int(cells.size()), nodes);
}

void TestZelvoNodeDriver::dropRateExtremes_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("state");
    QTest::newRow("0 %, online") << 0 << 1;
    QTest::newRow("0 %, offline") << 0 << 0;
    QTest::newRow("100 %, online") << 100 << 1;
    QTest::newRow("100 %, offline") << 100 << 0;
}

// At 0 % each buddy must take the new state and at 100 % none may. These two rates leave nothing
// to chance, so the counters can be checked exactly.
void TestZelvoNodeDriver::dropRateExtremes()
{
    QFETCH(int, rate);
    QFETCH(int, state);

    RandomSource random(31);
    ZelvoNodeDriver d(nullptr, &random);
    d.setTable(40);
    d.ChangeMessageDropRate(rate);
    for (int round = 0; round < 20; ++round) {
        // 7 and 40 have no common factor, so the 20 rounds use 20 different senders: 0, 7, 14, 21,
        // 28, 35, 2 and so on.
        const int sender = (round * 7) % 40;
        const int buddies = int(d.NodeList.at(sender)->List_Of_Buddies.size());
        // Gives the buddies the opposite view first. A view that matches the new state afterwards
        // can then only come from the broadcast.
        tellAllBuddies(d, sender, 1 - state);
        const int sent = d.NumberOfMessageSent;
        const int count = d.NotificationTimeCount;
        const qint64 sum = d.SumOfNotificationTime;

        if (state == 1)
            d.NotifyBuddiesOnline(sender);
        else
            d.NotifyBuddiesOffline(sender);

        const int delivered = rate == 0 ? buddies : 0;
        // DroppedMessagesCount describes the latest broadcast, while NumberOfMessageSent and
        // NotificationTimeCount grow over broadcasts and count deliveries only. A dropped message
        // therefore raises neither of those two.
        QCOMPARE(d.DroppedMessagesCount, buddies - delivered);
        QCOMPARE(d.NumberOfMessageSent, sent + delivered);
        QCOMPARE(d.NotificationTimeCount, count + delivered);
        if (rate == 100)
            QCOMPARE(d.SumOfNotificationTime, sum);
        for (int b : d.NodeList.at(sender)->List_Of_Buddies)
            QCOMPARE(viewOf(d, b, sender), rate == 0 ? state : 1 - state);
    }
}

void TestZelvoNodeDriver::dropShareMatchesRate_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("broadcasts");
    QTest::addColumn<double>("tolerance");

    // Binomial bounds of at least five standard deviations.
    QTest::newRow("default network, 5 %") << 10 << 5 << 3000 << 0.015;
    QTest::newRow("default network, 20 %") << 10 << 20 << 3000 << 0.025;
    QTest::newRow("100 nodes, 1 %") << 100 << 1 << 400 << 0.004;
    QTest::newRow("100 nodes, 50 %") << 100 << 50 << 400 << 0.02;
    QTest::newRow("100 nodes, 95 %") << 100 << 95 << 400 << 0.01;
}

// Measures the dropped share over many broadcasts. The seed differs from row to row but is fixed
// for each one, so a row gives the same outcome on each run.
void TestZelvoNodeDriver::dropShareMatchesRate()
{
    QFETCH(int, nodes);
    QFETCH(int, rate);
    QFETCH(int, broadcasts);
    QFETCH(double, tolerance);

    RandomSource random(uint(1000 + rate + nodes));
    ZelvoNodeDriver d(nullptr, &random);
    d.setTable(nodes);
    d.ChangeMessageDropRate(rate);

    qint64 messages = 0;
    qint64 dropped = 0;
    for (int i = 0; i < broadcasts; ++i) {
        // Senders take turns so that the sample isn't tied to one node's buddy count.
        const int sender = i % nodes;
        const int buddies = int(d.NodeList.at(sender)->List_Of_Buddies.size());
        const int sent = d.NumberOfMessageSent;
        if (i % 2)
            d.NotifyBuddiesOnline(sender);
        else
            d.NotifyBuddiesOffline(sender);
        // Counted per broadcast, never accumulated.
        QVERIFY(d.DroppedMessagesCount >= 0 && d.DroppedMessagesCount <= buddies);
        QCOMPARE(d.NumberOfMessageSent - sent, buddies - d.DroppedMessagesCount);
        messages += buddies;
        dropped += d.DroppedMessagesCount;
    }
    // Keeps the division below from running on zero messages, which would happen if the drawn
    // network had no buddies.
    QVERIFY(messages > 0);
    const double share = double(dropped) / double(messages);
    QVERIFY2(qAbs(share - rate / 100.0) <= tolerance,
             qPrintable(QString("dropped %1 of %2").arg(dropped).arg(messages)));
}

// Checks that the dropped buddies are picked anew for each broadcast. A driver that dropped the
// right number but always the same buddies, or always the first ones, would pass the share test
// and fail here.
void TestZelvoNodeDriver::droppedBuddiesVary()
{
    RandomSource random(77);
    ZelvoNodeDriver d(nullptr, &random);
    d.setTable(60);
    d.ChangeMessageDropRate(20);
    const int sender = buddyWithMostBuddies(d);
    const QList<int> buddies = d.NodeList.at(sender)->List_Of_Buddies;
    // A precondition of the checks at the end: with few buddies there would be too few possible
    // sets of dropped ones.
    QVERIFY(buddies.size() >= 20);

    std::set<QList<int>> droppedSets;
    std::set<int> everDropped;
    bool higherDroppedThanDelivered = false;
    for (int round = 0; round < 60; ++round) {
        // Resets the views to 0 before each online broadcast, so a view that is still 0 afterwards
        // marks a dropped message.
        tellAllBuddies(d, sender, 0);
        d.NotifyBuddiesOnline(sender);
        QList<int> droppedNow;
        int lowestDelivered = -1;
        for (int b : buddies) {
            if (viewOf(d, b, sender) == 0)
                droppedNow << b;
            else if (lowestDelivered < 0)
                lowestDelivered = b;
        }
        QCOMPARE(int(droppedNow.size()), d.DroppedMessagesCount);
        // The buddy list is ascending, so last() is the highest dropped ID and lowestDelivered is
        // the first one that got through. If only the lowest IDs were ever dropped, this could not
        // become true.
        if (!droppedNow.isEmpty() && lowestDelivered >= 0 && droppedNow.last() > lowestDelivered)
            higherDroppedThanDelivered = true;
        droppedSets.insert(droppedNow);
        everDropped.insert(droppedNow.cbegin(), droppedNow.cend());
    }
    QVERIFY(droppedSets.size() > 30);
    QVERIFY(higherDroppedThanDelivered); // not just the lowest IDs
    // Each buddy must have missed at least one message. At 20 % the chance that a given buddy is
    // never dropped in 60 rounds is 0.8 to the power 60, about 1.5 in a million.
    QCOMPARE(int(everDropped.size()), int(buddies.size()));
}

// A lost message must leave the receiver with its earlier belief, both in the state list and in
// the text the node shows.
void TestZelvoNodeDriver::droppedMessageLeavesOldView()
{
    RandomSource random(5);
    ZelvoNodeDriver d(nullptr, &random);
    d.setTable(50);
    const int sender = buddyWithMostBuddies(d);
    const QList<int> buddies = d.NodeList.at(sender)->List_Of_Buddies;

    d.ChangeMessageDropRate(0);
    // At a drop rate of 0 this brings each buddy's view to online, the baseline that the lossy
    // broadcast below can leave stale.
    d.NotifyBuddiesOnline(sender);
    for (int b : buddies)
        QCOMPARE(viewOf(d, b, sender), 1);

    d.ChangeMessageDropRate(40);
    const int sent = d.NumberOfMessageSent;
    d.NotifyBuddiesOffline(sender);
    QVERIFY(d.DroppedMessagesCount > 0);
    // Together with the check above, this makes sure both branches of the loop below are taken:
    // some buddies stale, some up to date.
    QVERIFY(d.DroppedMessagesCount < buddies.size());

    int stale = 0;
    for (int b : buddies) {
        const ZelvoNode *buddy = d.NodeList.at(b);
        const int at = int(buddy->List_Of_Buddies.indexOf(sender));
        // The text names the sender's position in this buddy's own list first and the sender's ID
        // second, so the position has to be looked up for each buddy.
        const QString line = QString("Buddy(%1) =%2 ").arg(at).arg(sender);
        if (viewOf(d, b, sender) == 1) {
            ++stale;
            QVERIFY(d.NodeList.at(b)->DataString().contains(line + "(Online)\n"));
        } else {
            QVERIFY(d.NodeList.at(b)->DataString().contains(line + "(Offline)\n"));
        }
    }
    QCOMPARE(stale, d.DroppedMessagesCount);
    QCOMPARE(d.NumberOfMessageSent - sent, int(buddies.size()) - stale);
}

// Broadcasts with no network, with a lone node, after the network is emptied, or for an ID outside
// the network must return without touching the counters.
void TestZelvoNodeDriver::broadcastOutsideNetworkDoesNothing()
{
    RandomSource random(6);
    ZelvoNodeDriver d(nullptr, &random);
    d.ChangeMessageDropRate(0);
    d.NotifyBuddiesOnline(0); // no network yet
    QCOMPARE(d.NumberOfMessageSent, 0);

    d.setTable(1);
    QVERIFY(d.NodeList.at(0)->List_Of_Buddies.isEmpty());
    d.NotifyBuddiesOffline(0);
    d.setTable(0);
    QCOMPARE(d.NumberOfMessageSent, 0);

    d.ChangeNumberOfZelvoNodes(8);
    makeComplete(d);
    // Covers a negative ID, the first one past the end of 8 nodes, and two far beyond it.
    for (int id : {-1, 8, 99, 1000}) {
        d.NotifyBuddiesOnline(id);
        d.NotifyBuddiesOffline(id);
    }
    QCOMPARE(d.NumberOfMessageSent, 0);
    QCOMPARE(d.NotificationTimeCount, 0);
    d.NotifyBuddiesOnline(7);
    // The control case: the last valid ID reaches its 7 buddies, so the zeros above come from the
    // IDs and not from a network that can't send.
    QCOMPARE(d.NumberOfMessageSent, 7);
}

// Replaces the driver's clock with one that moves by `step` at each read, which makes the measured
// delays exact. Node 0 has 3 buddies, so the sum is 1500 + 3000 + 4500 = 9000 ns.
void TestZelvoNodeDriver::delaysOnMonotonicClock()
{
    RandomSource random(8);
    FakeClock clock;
    ZelvoNodeDriver d(nullptr, &random);
    d.monotonicNanos = [&clock] { return clock(); };
    d.setTable(4);
    makeComplete(d);
    d.ChangeMessageDropRate(0);

    // Each delivery comes 1.5 us after the previous read: delays of 1.5, 3 and 4.5 us.
    clock.now = 86'399'999'000'000; // near midnight is no different
    clock.step = 1500;
    d.NotifyBuddiesOnline(0);
    QCOMPARE(d.SumOfNotificationTime, qint64(9000));
    QCOMPARE(d.NotificationTimeCount, 3);

    clock.step = 0;
    TextSpies spies(&d);
    d.StartSimulation();
    // StartSimulation has drawn a new network and cleared the earlier delays, so the relation is
    // set again and the average covers this broadcast alone.
    makeComplete(d);
    clock.step = 1500;
    d.NotifyBuddiesOnline(2);
    // Freezes the clock again so that the tick's own reads add no time. The average is then 9000
    // ns / 3 = 3000 ns, or 0.003 ms.
    clock.step = 0;
    clock.now += 1'000'000'000;
    fire(&d, d.timer);
    QCOMPARE(spies.average.count(), 1);
    QCOMPARE(spies.average.at(0).at(0).toString(), QString("Average Notification Time: 0.003 ms"));
    QCOMPARE(d.AverageNotificationTime, 0.003);

    // The real clock never goes backwards.
    ZelvoNodeDriver real(nullptr, &random);
    real.setTable(30);
    for (int k = 0; k < 30; ++k)
        real.NotifyBuddiesOnline(k);
    QVERIFY(real.NotificationTimeCount > 0);
    QVERIFY(real.SumOfNotificationTime >= 0);
}

// The rate is messages * 60 / elapsed seconds, with anything under a second taken as one: 7
// messages in a quarter second give 420. The average is sum / count in milliseconds. Both are
// printed with six significant digits, so 60 / 7 becomes 8.57143 and 1 ns / 3 becomes 3.33333e-07.
void TestZelvoNodeDriver::tickTexts_data()
{
    QTest::addColumn<int>("messages");
    QTest::addColumn<qint64>("elapsedNs");
    QTest::addColumn<qint64>("delaySumNs");
    QTest::addColumn<int>("delays");
    QTest::addColumn<QString>("rateText");
    QTest::addColumn<QString>("averageText");

    const qint64 s = 1'000'000'000;
    QTest::newRow("no delivery") << 0 << s << qint64(0) << 0 << "Message Rate: 0 messages/minute"
                                 << "Average Notification Time: 0 ms";
    QTest::newRow("30 in a minute") << 30 << 60 * s << qint64(30'000'000) << 30
                                    << "Message Rate: 30 messages/minute"
                                    << "Average Notification Time: 1 ms";
    QTest::newRow("30 in a second") << 30 << s << qint64(4'500'000) << 30
                                    << "Message Rate: 1800 messages/minute"
                                    << "Average Notification Time: 0.15 ms";
    QTest::newRow("under a second counts as one")
        << 7 << s / 4 << qint64(3'000'000) << 2 << "Message Rate: 420 messages/minute"
        << "Average Notification Time: 1.5 ms";
    QTest::newRow("six significant digits")
        << 1 << 7 * s << qint64(1) << 3 << "Message Rate: 8.57143 messages/minute"
        << "Average Notification Time: 3.33333e-07 ms";
    QTest::newRow("many messages") << 1234567 << s << qint64(987'654'321'000) << 1000
                                   << "Message Rate: 7.4074e+07 messages/minute"
                                   << "Average Notification Time: 987.654 ms";
    QTest::newRow("half a minute") << 100 << 30 * s + s / 2 << qint64(250'000) << 1
                                   << "Message Rate: 196.721 messages/minute"
                                   << "Average Notification Time: 0.25 ms";
}

// Sets the counters by hand and fires one tick, which tests the arithmetic and the wording without
// any broadcasts.
void TestZelvoNodeDriver::tickTexts()
{
    QFETCH(int, messages);
    QFETCH(qint64, elapsedNs);
    QFETCH(qint64, delaySumNs);
    QFETCH(int, delays);
    QFETCH(QString, rateText);
    QFETCH(QString, averageText);

    RandomSource random(1);
    FakeClock clock;
    ZelvoNodeDriver d(nullptr, &random);
    d.monotonicNanos = [&clock] { return clock(); };
    d.SetSimulationTimer(60);
    // The run starts at 5 s rather than 0, so a rate computed from the clock's raw value instead
    // of the time since the start would come out wrong.
    clock.now = 5'000'000'000;
    d.StartSimulation();
    // Has to follow StartSimulation, which would set these three back to zero.
    d.NumberOfMessageSent = messages;
    d.SumOfNotificationTime = delaySumNs;
    d.NotificationTimeCount = delays;
    clock.now += elapsedNs;

    TextSpies spies(&d);
    fire(&d, d.timer);
    QCOMPARE(spies.countdowns(), QStringList{timeLeft(60)});
    QCOMPARE(spies.rate.count(), 1);
    QCOMPARE(spies.rate.at(0).at(0).toString(), rateText);
    QCOMPARE(spies.average.count(), 1);
    QCOMPARE(spies.average.at(0).at(0).toString(), averageText);
}

// Follows one 3-second run tick by tick. The rate and average cover the whole run so far, not just
// the last second.
void TestZelvoNodeDriver::countersAcrossTicks()
{
    const qint64 s = 1'000'000'000;
    RandomSource random(12);
    FakeClock clock;
    ZelvoNodeDriver d(nullptr, &random);
    d.monotonicNanos = [&clock] { return clock(); };
    d.setTable(4);
    d.ChangeMessageDropRate(0);
    d.SetSimulationTimer(3);
    d.StartSimulation();
    QVERIFY(d.timerON);
    QVERIFY(d.timer.isActive());
    makeComplete(d);

    TextSpies spies(&d);
    // Clears the spies and places the clock at an absolute time, so each tick is looked at alone
    // and any clock steps taken by a broadcast are discarded.
    auto tickAt = [&](qint64 at) {
        spies.countdown.clear();
        spies.rate.clear();
        spies.average.clear();
        clock.now = at;
        fire(&d, d.timer);
    };
    auto texts = [&] {
        // With no tick recorded this returns an empty list, so the comparison fails with a
        // readable difference instead of reading past the end of a spy.
        if (spies.countdown.isEmpty())
            return QStringList();
        return QStringList{spies.countdown.at(0).at(0).toString(), spies.rate.at(0).at(0).toString(),
                           spies.average.at(0).at(0).toString()};
    };

    tickAt(1 * s);
    QCOMPARE(texts(), (QStringList{timeLeft(3), "Message Rate: 0 messages/minute",
                                   "Average Notification Time: 0 ms"}));

    clock.step = 1000; // delays of 1, 2 and 3 us
    d.NotifyBuddiesOnline(0);
    clock.step = 0;
    tickAt(2 * s);
    // 3 messages in 2 s make 90 per minute, and (1 + 2 + 3) us / 3 is 2 us, or 0.002 ms.
    QCOMPARE(texts(), (QStringList{timeLeft(2), "Message Rate: 90 messages/minute",
                                   "Average Notification Time: 0.002 ms"}));

    clock.step = 4000; // 4, 8 and 12 us
    d.NotifyBuddiesOffline(3);
    clock.step = 0;
    tickAt(3 * s);
    // 6 messages in 3 s make 120 per minute. The delays add up to 6 + 24 = 30 us, which over 6
    // deliveries is 5 us.
    QCOMPARE(texts(), (QStringList{timeLeft(1), "Message Rate: 120 messages/minute",
                                   "Average Notification Time: 0.005 ms"}));
    QCOMPARE(d.NumberOfMessageSent, 6);
    QCOMPARE(d.NotificationTimeCount, 6);
    QCOMPARE(d.SumOfNotificationTime, qint64(30000));
    QVERIFY(!d.NodeList.isEmpty());

    // The run's end: the network goes, the full length shows again, the counters stay.
    tickAt(4 * s);
    // The closing tick still reports: the same 6 messages over 4 s give 90 per minute. A run of 3
    // seconds therefore takes 4 ticks.
    QCOMPARE(texts(), (QStringList{timeLeft(3), "Message Rate: 90 messages/minute",
                                   "Average Notification Time: 0.005 ms"}));
    QVERIFY(!d.timerON);
    QVERIFY(d.NodeList.isEmpty());
    QCOMPARE(d.gridLayout->count(), 0);
    QCOMPARE(d.NumberOfMessageSent, 6);

    // Idle ticks say nothing.
    tickAt(5 * s);
    tickAt(6 * s);
    QCOMPARE(spies.countdown.count(), 0);
    QCOMPARE(spies.rate.count(), 0);
    QCOMPARE(spies.average.count(), 0);

    // A foreign timer's event is no tick, in a run or not.
    d.StartSimulation();
    // Uses an ID other than the driver's own timer. The event reaches the driver during a run, yet
    // the seconds counted must stay at 0.
    QTimerEvent foreign(d.timer.timerId() + 1000);
    QCoreApplication::sendEvent(&d, &foreign);
    QCOMPARE(spies.countdown.count(), 0);
    QCOMPARE(d.timecounter, 0);
}

// With a length of 0 the first tick is already the closing one: it reports once, clears the
// network and ends the run. A second tick must stay silent.
void TestZelvoNodeDriver::runOfLengthZero()
{
    RandomSource random(13);
    ZelvoNodeDriver d(nullptr, &random);
    d.setTable(5);
    d.SetSimulationTimer(0);
    d.StartSimulation();
    QCOMPARE(int(d.NodeList.size()), 5);

    TextSpies spies(&d);
    fire(&d, d.timer);
    QCOMPARE(spies.countdowns(), QStringList{timeLeft(0)});
    QCOMPARE(spies.rate.count(), 1);
    QCOMPARE(spies.average.at(0).at(0).toString(), QString("Average Notification Time: 0 ms"));
    QVERIFY(!d.timerON);
    QVERIFY(d.NodeList.isEmpty());

    fire(&d, d.timer);
    QCOMPARE(spies.countdown.count(), 1);
}

void TestZelvoNodeDriver::everyRunLastsItsFullLength_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("1 s") << 1;
    QTest::newRow("4 s") << 4;
}

// Three runs on one driver show that nothing carries over: each counts down from the full length,
// and each gets its 6 nodes back although the previous run's end removed them. For a length of 4
// the texts are 4, 3, 2, 1 and then 4 again.
void TestZelvoNodeDriver::everyRunLastsItsFullLength()
{
    QFETCH(int, length);

    RandomSource random(14);
    ZelvoNodeDriver d(nullptr, &random);
    d.setTable(6);
    d.SetSimulationTimer(length);

    QStringList expected;
    for (int left = length; left >= 1; --left)
        expected << timeLeft(left);
    expected << timeLeft(length); // the tick that ends the run

    for (int run = 0; run < 3; ++run) {
        TextSpies spies(&d);
        d.StartSimulation();
        QCOMPARE(int(d.NodeList.size()), 6);
        for (int tick = 0; tick < length; ++tick) {
            fire(&d, d.timer);
            QVERIFY(d.timerON);
            QCOMPARE(int(d.NodeList.size()), 6);
        }
        fire(&d, d.timer);
        QVERIFY(!d.timerON);
        QVERIFY(d.NodeList.isEmpty());
        QCOMPARE(spies.countdowns(), expected);
    }
}

// Starting again in mid-run must replace the nodes, zero the totals and restart the countdown at
// the full length.
void TestZelvoNodeDriver::restartDuringRun()
{
    RandomSource random(15);
    ZelvoNodeDriver d(nullptr, &random);
    d.setTable(12);
    d.ChangeMessageDropRate(0);
    d.SetSimulationTimer(5);
    d.StartSimulation();
    TextSpies spies(&d);
    fire(&d, d.timer);
    fire(&d, d.timer);
    for (int k = 0; k < 12; ++k)
        d.NotifyBuddiesOnline(k);
    QVERIFY(d.NumberOfMessageSent > 0);
    QVERIFY(d.NotificationTimeCount > 0);
    const int dropped = d.DroppedMessagesCount;

    // QPointer turns null when its object is destroyed, so the old nodes can be checked afterwards
    // without touching freed memory.
    QList<QPointer<ZelvoNode>> old;
    for (ZelvoNode *n : d.NodeList)
        old << n;
    d.StartSimulation();

    for (const QPointer<ZelvoNode> &n : old)
        QVERIFY(n.isNull());
    QCOMPARE(int(d.NodeList.size()), 12);
    QCOMPARE(d.NumberOfMessageSent, 0);
    QCOMPARE(d.NotificationTimeCount, 0);
    QCOMPARE(d.SumOfNotificationTime, qint64(0));
    // A restart leaves this one alone: it belongs to the last broadcast and not to the run's
    // totals.
    QCOMPARE(d.DroppedMessagesCount, dropped);
    QVERIFY(d.timerON);

    for (int i = 0; i < 6; ++i)
        fire(&d, d.timer);
    // The first two texts come from the run that was cut short. The other six are the complete new
    // run of 5 seconds, including its closing tick.
    QCOMPARE(spies.countdowns(), (QStringList{timeLeft(5), timeLeft(4), timeLeft(5), timeLeft(4), timeLeft(3),
                                              timeLeft(2), timeLeft(1), timeLeft(5)}));
    QVERIFY(!d.timerON);
}

// The seconds already counted are kept when the length changes. Going up to 10 after 3 ticks
// leaves 10 - 3 = 7, while a new length of 3 or less is already used up, so the next tick ends the
// run and shows the new full length.
void TestZelvoNodeDriver::changedLengthDuringRun_data()
{
    QTest::addColumn<int>("newLength");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<QString>("nextText");

    // Three ticks counted of a 5 s run.
    QTest::newRow("down to the seconds counted") << 3 << true << timeLeft(3);
    QTest::newRow("below the seconds counted") << 1 << true << timeLeft(1);
    QTest::newRow("down to zero") << 0 << true << timeLeft(0);
    QTest::newRow("up") << 10 << false << timeLeft(7);
}

void TestZelvoNodeDriver::changedLengthDuringRun()
{
    QFETCH(int, newLength);
    QFETCH(bool, ends);
    QFETCH(QString, nextText);

    RandomSource random(16);
    ZelvoNodeDriver d(nullptr, &random);
    d.setTable(3);
    d.SetSimulationTimer(5);
    d.StartSimulation();
    for (int i = 0; i < 3; ++i)
        fire(&d, d.timer);

    TextSpies spies(&d);
    d.SetSimulationTimer(newLength);
    // Setting the length emits a countdown text at once, even during a run, but no rate text and
    // no change to the seconds counted.
    QCOMPARE(spies.countdowns(), QStringList{timeLeft(newLength)});
    QCOMPARE(d.timecounter, 3);
    QCOMPARE(spies.rate.count(), 0);

    fire(&d, d.timer);
    QCOMPARE(spies.countdowns(), (QStringList{timeLeft(newLength), nextText}));
    QCOMPARE(d.timerON, !ends);
    QCOMPARE(d.NodeList.isEmpty(), ends);
}

// Nodes switch and broadcasts are counted whether or not a run is on. The run only decides when
// the totals are zeroed and when the network is removed.
void TestZelvoNodeDriver::networkLiveOutsideRun()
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
    // This wait uses the nodes' real timers and the event loop, so its duration depends on the
    // intervals drawn; it goes on as soon as three switches are seen.
    QTRY_VERIFY_WITH_TIMEOUT(switches >= 3, 30000);
    for (int k = 0; k < 10; ++k)
        d.NotifyBuddiesOnline(k);
    QVERIFY(d.NumberOfMessageSent > 0);

    d.SetSimulationTimer(1);
    d.StartSimulation();
    QCOMPARE(d.NumberOfMessageSent, 0);
    for (int k = 0; k < 10; ++k)
        d.NotifyBuddiesOffline(k);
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
    // No run has started since, so the count goes on from the old value rather than from zero.
    QVERIFY(d.NumberOfMessageSent > sent);
}

// The network is replaced, and later cleared, from a slot connected to a node's own signal. The
// emitting node is thus destroyed while its timer handling is still on the call stack, and neither
// the node nor the driver may touch it afterwards.
void TestZelvoNodeDriver::networkReplacedInsideBroadcast()
{
    RandomSource random(18);
    ZelvoNodeDriver d(nullptr, &random);
    d.ChangeMessageDropRate(0);
    d.setTable(20);

    QPointer<ZelvoNode> first = d.NodeList.at(0);
    bool replaced = false;
    connect(first, &ZelvoNode::StateChangedOffline, this, [&] {
        replaced = true;
        d.ChangeNumberOfZelvoNodes(15);
    });
    fire(first, first->timer);
    QVERIFY(replaced);
    // The pointer must be null by the time fire returns, so the old node does not linger beside
    // the new network.
    QVERIFY(first.isNull());
    QCOMPARE(int(d.NodeList.size()), 15);
    QCOMPARE(d.gridLayout->count(), 15);

    QPointer<ZelvoNode> second = d.NodeList.at(3);
    connect(second, &ZelvoNode::StateChangedOffline, this, [&] { d.ClearTable(); });
    fire(second, second->timer);
    QVERIFY(second.isNull());
    QVERIFY(d.NodeList.isEmpty());
}

// Mixes the ways a network can go (resize, restart, end of run, explicit clear) with node switches
// that are already queued or have just happened, over 24 rounds.
void TestZelvoNodeDriver::deleteNetworkWhileSwitching()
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
            if (n->property("counted").toBool())
                continue;
            // Marks the node as connected, so calling the helper again over the same nodes can't
            // count one switch twice.
            n->setProperty("counted", true);
            connect(n, &ZelvoNode::StateChangedOffline, this, [&switches] { ++switches; });
            connect(n, &ZelvoNode::StateChangedOnline, this, [&switches] { ++switches; });
        }
    };
    countSwitches();

    // Rounds handled by case 0 pick sizes 100, 1 and 0, and those handled by the default case pick
    // 100, 37 and 64, so each size gets used, including the empty network.
    const int sizes[] = {100, 37, 0, 100, 1, 64};
    for (int round = 0; round < 24; ++round) {
        // Switches pending in the event queue when the network goes.
        for (int k = 0; k < d.NodeList.size(); k += 3) {
            ZelvoNode *n = d.NodeList.at(k);
            // The event queue takes ownership of the event, so it must be allocated on the heap.
            // Qt discards events still queued for an object when that object is destroyed.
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
            // The run length is 2, so two ticks count and the third closes the run.
            fire(&d, d.timer);
            fire(&d, d.timer);
            fire(&d, d.timer); // past the end: clears
            break;
        default:
            d.ClearTable();
            d.setTable(sizes[round % 6]);
            break;
        }
        countSwitches();
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
    // Shows that the rounds really made nodes switch, since the structural checks below would also
    // hold for a network that stayed idle.
    QVERIFY(switches > 100);
    QCOMPARE(d.gridLayout->count(), int(d.NodeList.size()));
    for (int k = 0; k < d.NodeList.size(); ++k) {
        QCOMPARE(d.NodeList.at(k)->NodeID, k);
        QCOMPARE(d.NodeList.at(k)->parentWidget(), &d);
    }
    // Nodes are children of the driver, so an old node that was dropped from the list but never
    // deleted would show up here as a surplus.
    QCOMPARE(d.findChildren<ZelvoNode *>().size(), d.NodeList.size());
}

// The relation depends on the seed and the size alone. The random source moves on with each build,
// and the same lists must still come back.
void TestZelvoNodeDriver::seedDecidesNetwork()
{
    RandomSource random(40);
    ZelvoNodeDriver d(nullptr, &random);
    auto lists = [&d] {
        QList<QList<int>> all;
        for (const ZelvoNode *n : d.NodeList)
            all << n->List_Of_Buddies;
        return all;
    };
    d.setTable(30);
    const QList<QList<int>> first = lists();
    d.ChangeNumberOfZelvoNodes(30);
    QCOMPARE(lists(), first); // the same seed draws the same network
    d.SetSeed(2);
    QCOMPARE(lists(), first); // the seed is for the next build
    d.ChangeNumberOfZelvoNodes(30);
    QVERIFY(lists() != first);
    // No seed was set before the first build, so getting the first lists back here also pins the
    // default seed to 1. StartSimulation applies the new seed because it rebuilds the network.
    d.SetSeed(1);
    d.StartSimulation();
    QCOMPARE(lists(), first);
}

// The run's series (the engine's counts) against what the nodes themselves
// show: deliveries, drops, who is online, and which views are stale.
void TestZelvoNodeDriver::seriesMatchesTheNodes()
{
    RandomSource random(41);
    FakeClock clock;
    // Each clock read advances 2000 ns, so a delivered message has a delay of at least 0.002 ms,
    // which the check on the mean relies on.
    clock.step = 2000;
    ZelvoNodeDriver d(nullptr, &random);
    d.monotonicNanos = [&clock] { return clock(); };
    d.setTable(30);
    d.SetSimulationTimer(10);
    QSignalSpy recorded(&d, &ZelvoNodeDriver::secondRecorded);

    // Works out the share of wrong beliefs from the nodes alone: each buddy view is compared with
    // that buddy's real state. With no views it gives 0 instead of dividing by zero.
    auto staleShare = [&d] {
        int stale = 0, views = 0;
        for (const ZelvoNode *n : d.NodeList)
            for (int k = 0; k < n->List_Of_Buddies.size(); ++k) {
                const ZelvoNode *buddy = d.NodeList.at(n->List_Of_Buddies.at(k));
                ++views;
                // What n believes of its k-th buddy, against the buddy's state.
                stale += n->List_Of_Buddies_State.at(k) != buddy->State;
            }
        return views ? double(stale) / views : 0.0;
    };
    // Makes the given nodes switch through their timers and returns how many messages that should
    // send, one per buddy per switch. An ID may appear more than once.
    auto switchNodes = [&d](const QList<int> &ids) {
        int messages = 0;
        for (int id : ids) {
            fire(d.NodeList.at(id), d.NodeList.at(id)->timer);
            messages += int(d.NodeList.at(id)->List_Of_Buddies.size());
        }
        return messages;
    };

    // One run spans all three rates: it starts only in the first pass, and its length of 10 keeps
    // it going. Each pass closes one second and so adds one row.
    for (int rate : {0, 100, 35}) {
        d.ChangeMessageDropRate(rate);
        if (rate == 0)
            d.StartSimulation();
        // Read after the possible StartSimulation, which zeroes the count; the difference below is
        // then this second's deliveries.
        const int delivered = d.NumberOfMessageSent;
        // Seven switches by five nodes. Nodes 3 and 12 switch twice and end in the state they
        // began with, so the online count can't be derived from the number of switches.
        const int sent = switchNodes({0, 3, 3, 7, 12, 29, 12});
        fire(&d, d.timer);
        QCOMPARE(recorded.count(), int(d.series.rows().size()));
        const presence::SecondRow &row = d.series.rows().back();
        QCOMPARE(row.switches, std::uint64_t(7));
        QCOMPARE(row.sent, std::uint64_t(sent));
        QCOMPARE(row.delivered, std::uint64_t(d.NumberOfMessageSent - delivered));
        QCOMPARE(row.delivered + row.dropped, row.sent);
        if (rate == 0)
            QCOMPARE(row.dropped, std::uint64_t(0));
        if (rate == 100)
            QCOMPARE(row.delivered, std::uint64_t(0));
        int online = 0;
        for (const ZelvoNode *n : d.NodeList)
            online += n->State;
        QCOMPARE(row.online, std::uint64_t(online));
        QCOMPARE(row.staleShare, staleShare());
        // The delays are the window's own clock: 2 us a read.
        if (row.delivered > 0)
            QVERIFY(row.delay.mean >= 0.002);
    }
    // The first second dropped nothing and the second one dropped all it sent, so the total is the
    // second row's sent plus the third row's dropped.
    QCOMPARE(d.series.totalDropped(), d.series.rows().at(1).sent + d.series.rows().at(2).dropped);
    QCOMPARE(int(d.series.rows().size()), 3);
}

// Supplies main(), which creates the application object and runs the test class. The moc output is
// included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestZelvoNodeDriver)
#include "tst_brisku_driver.moc"
