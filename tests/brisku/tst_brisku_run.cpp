// A timed run: the texts of each tick, the counters across ticks, the run's
// length and restarts, and the series against what the nodes show.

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

// Puts a ZelvoNodeDriver through whole runs without waiting for real seconds: a test sets the
// length, calls StartSimulation, then hands the driver its own timer's events one by one. Spies
// catch the texts a tick emits, and the driver's counters and node list are read between ticks.
// Where elapsed time matters, a fake clock stands behind monotonicNanos, so rates and delays come
// out as exact numbers. StartSimulation must come before a test sets counters or links nodes,
// because it builds a new network and zeroes the run's message and delay counters.
class TestBriskuRun : public QObject
{
    Q_OBJECT

private slots:
    void tickTexts_data();
    void tickTexts();
    void countersAcrossTicks();
    void runOfLengthZero();
    void everyRunLastsItsFullLength_data();
    void everyRunLastsItsFullLength();
    void restartDuringRun();
    void changedLengthDuringRun_data();
    void changedLengthDuringRun();
    void seriesMatchesTheNodes();
};

// Each row gives the counters and elapsed time at one tick and the two texts they must yield. The
// rate is messages * 60 / elapsed seconds, the average is delaySumNs / delays in milliseconds, and
// both are written with six significant digits.
void TestBriskuRun::tickTexts_data()
{
    QTest::addColumn<int>("messages");
    QTest::addColumn<qint64>("elapsedNs");
    QTest::addColumn<qint64>("delaySumNs");
    QTest::addColumn<int>("delays");
    QTest::addColumn<QString>("rateText");
    QTest::addColumn<QString>("averageText");

    const qint64 s = 1'000'000'000;
    // With no delays the average must read 0 rather than come from a division by zero.
    QTest::newRow("no delivery") << 0 << s << qint64(0) << 0 << "Message Rate: 0 messages/minute"
                                 << "Average Notification Time: 0 ms";
    QTest::newRow("30 in a minute") << 30 << 60 * s << qint64(30'000'000) << 30
                                    << "Message Rate: 30 messages/minute"
                                    << "Average Notification Time: 1 ms";
    QTest::newRow("30 in a second") << 30 << s << qint64(4'500'000) << 30
                                    << "Message Rate: 1800 messages/minute"
                                    << "Average Notification Time: 0.15 ms";
    // A quarter of a second is rounded up to a whole one, so 7 messages give 7 * 60 = 420 a
    // minute, not 1680. The average is unaffected: 3 ms over 2 delays is 1.5 ms.
    QTest::newRow("under a second counts as one")
        << 7 << s / 4 << qint64(3'000'000) << 2 << "Message Rate: 420 messages/minute"
        << "Average Notification Time: 1.5 ms";
    // 60 / 7 is cut to 8.57143, and a third of a nanosecond turns to exponent form.
    QTest::newRow("six significant digits")
        << 1 << 7 * s << qint64(1) << 3 << "Message Rate: 8.57143 messages/minute"
        << "Average Notification Time: 3.33333e-07 ms";
    // 1234567 * 60 = 74074020, which needs more than six digits and so shows as 7.4074e+07.
    QTest::newRow("many messages") << 1234567 << s << qint64(987'654'321'000) << 1000
                                   << "Message Rate: 7.4074e+07 messages/minute"
                                   << "Average Notification Time: 987.654 ms";
    // Fractions of a second past the first do count: 100 * 60 / 30.5 = 196.721, where a whole 30 s
    // would give 200.
    QTest::newRow("half a minute") << 100 << 30 * s + s / 2 << qint64(250'000) << 1
                                   << "Message Rate: 196.721 messages/minute"
                                   << "Average Notification Time: 0.25 ms";
}

void TestBriskuRun::tickTexts()
{
    QFETCH(int, messages);
    QFETCH(qint64, elapsedNs);
    QFETCH(qint64, delaySumNs);
    QFETCH(int, delays);
    QFETCH(QString, rateText);
    QFETCH(QString, averageText);

    // The driver holds a pointer to the random source and a lambda that refers to the clock, so
    // both are declared before it and outlive it.
    RandomSource random(1);
    FakeClock clock;
    ZelvoNodeDriver d(nullptr, &random);
    d.monotonicNanos = [&clock] { return clock(); };
    d.SetSimulationTimer(60);
    // Starting at 5 s rather than 0 shows that elapsed time is taken from the run's start: 30
    // messages in one second would otherwise read 300 a minute instead of 1800.
    clock.now = 5'000'000'000;
    d.StartSimulation();
    // Set after StartSimulation, which would have reset them to zero.
    d.NumberOfMessageSent = messages;
    d.SumOfNotificationTime = delaySumNs;
    d.NotificationTimeCount = delays;
    clock.now += elapsedNs;

    // Made only now, since SetSimulationTimer emits a countdown text of its own that would be
    // counted with the tick's.
    TextSpies spies(&d);
    fire(&d, d.timer);
    // The countdown goes by ticks, not by the clock: the first tick shows the full 60 even in the
    // row where a minute has passed.
    QCOMPARE(spies.countdowns(), QStringList{timeLeft(60)});
    QCOMPARE(spies.rate.count(), 1);
    QCOMPARE(spies.rate.at(0).at(0).toString(), rateText);
    QCOMPARE(spies.average.count(), 1);
    QCOMPARE(spies.average.at(0).at(0).toString(), averageText);
}

// Follows one 3 s run on four fully linked nodes, so that each broadcast reaches 3 buddies and,
// with a drop rate of 0, none is lost. The message and delay counters add up over the run; a tick
// reads them without clearing them.
void TestBriskuRun::countersAcrossTicks()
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
    // Links are laid after the start, because the start creates the nodes.
    makeComplete(d);

    TextSpies spies(&d);
    // Clears the spies before firing, so that texts() sees this tick alone, and sets the clock to
    // an absolute time, whatever earlier reads added to it.
    auto tickAt = [&](qint64 at) {
        spies.countdown.clear();
        spies.rate.clear();
        spies.average.clear();
        clock.now = at;
        fire(&d, d.timer);
    };
    // The three texts of the last tick in order, or an empty list if it gave no countdown.
    auto texts = [&] {
        if (spies.countdown.isEmpty())
            return QStringList();
        return QStringList{spies.countdown.at(0).at(0).toString(), spies.rate.at(0).at(0).toString(),
                           spies.average.at(0).at(0).toString()};
    };

    tickAt(1 * s);
    QCOMPARE(texts(), (QStringList{timeLeft(3), "Message Rate: 0 messages/minute",
                                   "Average Notification Time: 0 ms"}));

    // Every read moves the clock on by step, so the k-th delivery is k steps after the send. The
    // mean of 1, 2 and 3 us is 0.002 ms, and 3 messages in 2 s make 90 a minute.
    clock.step = 1000; // delays of 1, 2 and 3 us
    d.NotifyBuddiesOnline(0);
    clock.step = 0;
    tickAt(2 * s);
    QCOMPARE(texts(), (QStringList{timeLeft(2), "Message Rate: 90 messages/minute",
                                   "Average Notification Time: 0.002 ms"}));

    // The sum grows from 6 to 30 us over 6 deliveries, hence 0.005 ms; 6 messages in 3 s make 120
    // a minute.
    clock.step = 4000; // 4, 8 and 12 us
    d.NotifyBuddiesOffline(3);
    clock.step = 0;
    tickAt(3 * s);
    QCOMPARE(texts(), (QStringList{timeLeft(1), "Message Rate: 120 messages/minute",
                                   "Average Notification Time: 0.005 ms"}));
    QCOMPARE(d.NumberOfMessageSent, 6);
    QCOMPARE(d.NotificationTimeCount, 6);
    QCOMPARE(d.SumOfNotificationTime, qint64(30000));
    QVERIFY(!d.NodeList.isEmpty());

    // The run's end: the network goes, the full length shows again, the counters stay.
    tickAt(4 * s);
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
    // An id other than the driver's own timer id. sendEvent delivers at once, so the checks below
    // can follow directly.
    QTimerEvent foreign(d.timer.timerId() + 1000);
    QCoreApplication::sendEvent(&d, &foreign);
    QCOMPARE(spies.countdown.count(), 0);
    QCOMPARE(d.timecounter, 0);
}

// With length 0 the first tick already ends the run, yet it still gives its texts once.
void TestBriskuRun::runOfLengthZero()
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

    // The run is over, so a further tick must leave the count at 1.
    fire(&d, d.timer);
    QCOMPARE(spies.countdown.count(), 1);
}

void TestBriskuRun::everyRunLastsItsFullLength_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("1 s") << 1;
    QTest::newRow("4 s") << 4;
}

// A run of N seconds takes N + 1 ticks: N that count down from N to 1 with the network alive, and
// one that ends it and shows N again. For 4 that is 4, 3, 2, 1, 4.
void TestBriskuRun::everyRunLastsItsFullLength()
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

    // The same driver runs three times, so seconds left over from one run would shorten the next.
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

// StartSimulation in the middle of a run begins a full new one: new nodes, zeroed message and
// delay counters, and a countdown from the top. DroppedMessagesCount is the exception and keeps
// its value.
void TestBriskuRun::restartDuringRun()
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

    // A QPointer turns null when its object is destroyed, so these show that the old nodes are
    // gone by the time StartSimulation returns, not at some later event.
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
    QCOMPARE(d.DroppedMessagesCount, dropped);
    QVERIFY(d.timerON);

    for (int i = 0; i < 6; ++i)
        fire(&d, d.timer);
    // The first two texts are from the interrupted run. The other six are a whole 5 s run; the
    // restart itself adds no text.
    QCOMPARE(spies.countdowns(), (QStringList{timeLeft(5), timeLeft(4), timeLeft(5), timeLeft(4), timeLeft(3),
                                              timeLeft(2), timeLeft(1), timeLeft(5)}));
    QVERIFY(!d.timerON);
}

void TestBriskuRun::changedLengthDuringRun_data()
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

// A new length applies to the run under way. Its text shows at once in full, while the seconds
// already counted stay; the next tick then ends the run if 3 seconds reach the new length, or else
// shows what is left, as 10 - 3 = 7.
void TestBriskuRun::changedLengthDuringRun()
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
    QCOMPARE(spies.countdowns(), QStringList{timeLeft(newLength)});
    QCOMPARE(d.timecounter, 3);
    QCOMPARE(spies.rate.count(), 0);

    fire(&d, d.timer);
    QCOMPARE(spies.countdowns(), (QStringList{timeLeft(newLength), nextText}));
    QCOMPARE(d.timerON, !ends);
    QCOMPARE(d.NodeList.isEmpty(), ends);
}

// The run's series (the engine's counts) against what the nodes themselves
// show: deliveries, drops, who is online, and which views are stale.
void TestBriskuRun::seriesMatchesTheNodes()
{
    RandomSource random(41);
    FakeClock clock;
    clock.step = 2000;
    ZelvoNodeDriver d(nullptr, &random);
    d.monotonicNanos = [&clock] { return clock(); };
    d.setTable(30);
    d.SetSimulationTimer(10);
    QSignalSpy recorded(&d, &ZelvoNodeDriver::secondRecorded);

    // The share of all views that are wrong. List_Of_Buddies holds indexes into NodeList, and
    // List_Of_Buddies_State runs parallel to it.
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
    // Fires each node's own timer to switch it and returns the messages that must be attempted,
    // one per buddy per switch, whether delivered or dropped.
    auto switchNodes = [&d](const QList<int> &ids) {
        int messages = 0;
        for (int id : ids) {
            fire(d.NodeList.at(id), d.NodeList.at(id)->timer);
            messages += int(d.NodeList.at(id)->List_Of_Buddies.size());
        }
        return messages;
    };

    // The three rates are three seconds of one run: nothing lost, everything lost, and a mix. Only
    // the first round starts the run, so the series keeps its rows.
    for (int rate : {0, 100, 35}) {
        d.ChangeMessageDropRate(rate);
        if (rate == 0)
            d.StartSimulation();
        // NumberOfMessageSent counts deliveries over the whole run, while a row covers one second,
        // so the difference is what compares. It is read after the start, which zeroes it.
        const int delivered = d.NumberOfMessageSent;
        // Nodes 3 and 12 appear twice: switching there and back still counts as two switches and
        // sends twice.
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
    // The first second drops nothing and the second drops all it sent, so the total is the
    // second's sent plus the third's dropped.
    QCOMPARE(d.series.totalDropped(), d.series.rows().at(1).sent + d.series.rows().at(2).dropped);
    QCOMPARE(int(d.series.rows().size()), 3);
}

// The driver uses timers and a widget layout, so this program needs the application object that
// QTEST_MAIN creates.
QTEST_MAIN(TestBriskuRun)
#include "tst_brisku_run.moc"
