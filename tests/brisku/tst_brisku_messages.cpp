// The messages of a broadcast: how many are dropped and which, what a
// dropped one leaves behind, and the delays of the delivered ones.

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

// Each test builds its own driver on its own RandomSource, so no counter or view carries over from
// one test to the next. Most follow one pattern: put the buddies' views in a known state, note the
// driver's running totals, broadcast, then compare the growth of the totals and the views with
// DroppedMessagesCount.
class TestBriskuMessages : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row, so
    // the names must stay in step.
    void dropRateExtremes_data();
    void dropRateExtremes();
    void dropShareMatchesRate_data();
    void dropShareMatchesRate();
    void droppedBuddiesVary();
    void droppedMessageLeavesOldView();
    void broadcastOutsideNetworkDoesNothing();
    void delaysOnMonotonicClock();
};

void TestBriskuMessages::dropRateExtremes_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("state");
    QTest::newRow("0 %, online") << 0 << 1;
    QTest::newRow("0 %, offline") << 0 << 0;
    QTest::newRow("100 %, online") << 100 << 1;
    QTest::newRow("100 %, offline") << 100 << 0;
}

void TestBriskuMessages::dropRateExtremes()
{
    QFETCH(int, rate);
    QFETCH(int, state);

    RandomSource random(31);
    ZelvoNodeDriver d(nullptr, &random);
    d.setTable(40);
    d.ChangeMessageDropRate(rate);
    for (int round = 0; round < 20; ++round) {
        // 7 and 40 share no factor, so the 20 rounds use 20 different senders: 0, 7, 14, 21, 28,
        // 35, 2 and so on.
        const int sender = (round * 7) % 40;
        const int buddies = int(d.NodeList.at(sender)->List_Of_Buddies.size());
        // Gives the buddies the opposite view first. Otherwise a view that already matched would
        // look the same whether the message arrived or not.
        tellAllBuddies(d, sender, 1 - state);
        const int sent = d.NumberOfMessageSent;
        const int count = d.NotificationTimeCount;
        const qint64 sum = d.SumOfNotificationTime;

        if (state == 1)
            d.NotifyBuddiesOnline(sender);
        else
            d.NotifyBuddiesOffline(sender);

        // For a sender with 12 buddies, rate 0 expects 12 delivered and 0 dropped, rate 100 the
        // reverse.
        const int delivered = rate == 0 ? buddies : 0;
        QCOMPARE(d.DroppedMessagesCount, buddies - delivered);
        QCOMPARE(d.NumberOfMessageSent, sent + delivered);
        QCOMPARE(d.NotificationTimeCount, count + delivered);
        // The sum is predictable only when nothing is delivered, since no fake clock is installed
        // here.
        if (rate == 100)
            QCOMPARE(d.SumOfNotificationTime, sum);
        for (int b : d.NodeList.at(sender)->List_Of_Buddies)
            QCOMPARE(viewOf(d, b, sender), rate == 0 ? state : 1 - state);
    }
}

void TestBriskuMessages::dropShareMatchesRate_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("broadcasts");
    QTest::addColumn<double>("tolerance");

    // Binomial bounds of at least five standard deviations.
    QTest::newRow("default network, 5 %") << 10 << 5 << 3000 << 0.015;
    QTest::newRow("default network, 20 %") << 10 << 20 << 3000 << 0.025;
    QTest::newRow("100 nodes, 1 %") << 100 << 1 << 400 << 0.004;
    // Five deviations within 0.02 at 50 % mean a deviation of 0.004, which takes 0.25 / 0.004² =
    // 15625 messages, about 39 per broadcast. Fewer broadcasts or a sparser network need a wider
    // tolerance.
    QTest::newRow("100 nodes, 50 %") << 100 << 50 << 400 << 0.02;
    QTest::newRow("100 nodes, 95 %") << 100 << 95 << 400 << 0.01;
}

void TestBriskuMessages::dropShareMatchesRate()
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
        // Both node counts are even, so odd IDs only ever announce online and even IDs offline.
        // Repeated announcements of an unchanged state must therefore still count as messages.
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
    // Without any buddies the share below would be 0 / 0.
    QVERIFY(messages > 0);
    const double share = double(dropped) / double(messages);
    QVERIFY2(qAbs(share - rate / 100.0) <= tolerance,
             qPrintable(QString("dropped %1 of %2").arg(dropped).arg(messages)));
}

void TestBriskuMessages::droppedBuddiesVary()
{
    RandomSource random(77);
    ZelvoNodeDriver d(nullptr, &random);
    d.setTable(60);
    d.ChangeMessageDropRate(20);
    const int sender = buddyWithMostBuddies(d);
    const QList<int> buddies = d.NodeList.at(sender)->List_Of_Buddies;
    QVERIFY(buddies.size() >= 20);

    // Buddies are visited in the same order each round, so equal selections give equal lists and
    // count once here.
    std::set<QList<int>> droppedSets;
    std::set<int> everDropped;
    bool higherDroppedThanDelivered = false;
    for (int round = 0; round < 60; ++round) {
        // Resetting to 0 every round makes a remaining 0 mean a drop in this round. Without it, a
        // buddy reached earlier would keep its 1 and hide a later drop.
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
        // Relies on the buddy list ascending by ID. Dropping 3 and 9 while 4 is the first
        // delivered sets the flag; dropping just 1, 2 and 3 does not.
        if (!droppedNow.isEmpty() && lowestDelivered >= 0 && droppedNow.last() > lowestDelivered)
            higherDroppedThanDelivered = true;
        droppedSets.insert(droppedNow);
        everDropped.insert(droppedNow.cbegin(), droppedNow.cend());
    }
    QVERIFY(droppedSets.size() > 30);
    QVERIFY(higherDroppedThanDelivered); // not just the lowest IDs
    // With independent drops at 20 %, a given buddy escapes all 60 rounds with a chance of 0.8^60,
    // about 1.5 in a million.
    QCOMPARE(int(everDropped.size()), int(buddies.size()));
}

void TestBriskuMessages::droppedMessageLeavesOldView()
{
    RandomSource random(5);
    ZelvoNodeDriver d(nullptr, &random);
    d.setTable(50);
    const int sender = buddyWithMostBuddies(d);
    const QList<int> buddies = d.NodeList.at(sender)->List_Of_Buddies;

    d.ChangeMessageDropRate(0);
    d.NotifyBuddiesOnline(sender);
    for (int b : buddies)
        QCOMPARE(viewOf(d, b, sender), 1);

    d.ChangeMessageDropRate(40);
    const int sent = d.NumberOfMessageSent;
    d.NotifyBuddiesOffline(sender);
    // Both outcomes must occur, or one branch of the loop below would go unchecked.
    QVERIFY(d.DroppedMessagesCount > 0);
    QVERIFY(d.DroppedMessagesCount < buddies.size());

    int stale = 0;
    for (int b : buddies) {
        const ZelvoNode *buddy = d.NodeList.at(b);
        // The text uses the sender's position in the buddy's own list, so the relation must be
        // mutual. Sender 12 at position 3 gives "Buddy(3) =12 (Online)".
        const int at = int(buddy->List_Of_Buddies.indexOf(sender));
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

void TestBriskuMessages::broadcastOutsideNetworkDoesNothing()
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
    // -1 lies just below the valid IDs 0 to 7 and 8 just above them.
    for (int id : {-1, 8, 99, 1000}) {
        d.NotifyBuddiesOnline(id);
        d.NotifyBuddiesOffline(id);
    }
    QCOMPARE(d.NumberOfMessageSent, 0);
    QCOMPARE(d.NotificationTimeCount, 0);
    // The last valid ID reaches its 7 buddies, which shows that the zeros above come from the IDs
    // and not from a network unable to send.
    d.NotifyBuddiesOnline(7);
    QCOMPARE(d.NumberOfMessageSent, 7);
}

void TestBriskuMessages::delaysOnMonotonicClock()
{
    RandomSource random(8);
    // Declared before the driver so that it outlives it: the driver's callback holds a reference
    // to this clock, which also lets later changes to now and step take effect.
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
    // Delays run from the start of the broadcast: 1500 + 3000 + 4500 = 9000 ns. Measured from the
    // previous delivery they would total 4500.
    QCOMPARE(d.SumOfNotificationTime, qint64(9000));
    QCOMPARE(d.NotificationTimeCount, 3);

    clock.step = 0;
    // Attached before the start, so the single average expected below also rules out one sent by
    // StartSimulation.
    TextSpies spies(&d);
    d.StartSimulation();
    // The expected average needs three buddies again: (1.5 + 3 + 4.5) / 3 = 3 us, or 0.003 ms.
    makeComplete(d);
    clock.step = 1500;
    d.NotifyBuddiesOnline(2);
    clock.step = 0;
    // A second passes before the timer fires, yet the average must stay at 3 us.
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
    // Without a delivery, a sum of 0 would satisfy the next check and prove nothing.
    QVERIFY(real.NotificationTimeCount > 0);
    QVERIFY(real.SumOfNotificationTime >= 0);
}

// The class with Q_OBJECT lives in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestBriskuMessages)
#include "tst_brisku_messages.moc"
