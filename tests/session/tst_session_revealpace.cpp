#include <QtTest>

#include <limits>

#include "revealpace.h"

using Action = RevealPace::Action;
Q_DECLARE_METATYPE(RevealPace::Action)

// The pace of the reveal on its own: what each control asks of the table.
class TestRevealPace : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void actions_data();
    void actions();
    void remaining_data();
    void remaining();
    void speedAndInterval_data();
    void speedAndInterval();
    void pausedRunShowsFirstColumn();
};

void TestRevealPace::defaults()
{
    RevealPace pace;
    QVERIFY(!pace.paused());
    QCOMPARE(pace.speed(), 5.0);
    // The specified 200 ms clock.
    QCOMPARE(pace.intervalMs(), 200);
}

void TestRevealPace::actions_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("columns");
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("pausedAfter");

    QTest::newRow("tick, running, columns left") << false << "tick" << 2 << 9 << Action::ShowNext << false;
    QTest::newRow("tick, running, fresh run") << false << "tick" << -1 << 9 << Action::ShowNext << false;
    QTest::newRow("tick, running, at the end") << false << "tick" << 8 << 9 << Action::Finish << false;
    QTest::newRow("tick, running, empty grid") << false << "tick" << -1 << 0 << Action::Finish << false;
    QTest::newRow("tick, paused") << true << "tick" << 2 << 9 << Action::Nothing << true;
    QTest::newRow("tick, paused at the end") << true << "tick" << 8 << 9 << Action::Nothing << true;
    QTest::newRow("step, running") << false << "step" << 2 << 9 << Action::ShowNext << true;
    QTest::newRow("step, paused") << true << "step" << -1 << 9 << Action::ShowNext << true;
    QTest::newRow("step at the end") << true << "step" << 8 << 9 << Action::Nothing << true;
    QTest::newRow("step back, running") << false << "back" << 4 << 9 << Action::HideLast << true;
    QTest::newRow("step back to nothing") << true << "back" << 0 << 9 << Action::HideLast << true;
    QTest::newRow("step back with nothing shown") << true << "back" << -1 << 9 << Action::Nothing << true;
}

void TestRevealPace::actions()
{
    QFETCH(bool, paused);
    QFETCH(QString, control);
    QFETCH(int, last);
    QFETCH(int, columns);
    QFETCH(Action, action);
    QFETCH(bool, pausedAfter);

    RevealPace pace;
    pace.setPaused(paused);
    Action got = Action::Nothing;
    if (control == "tick")
        got = pace.tick(last, columns);
    else if (control == "step")
        got = pace.step(last, columns);
    else
        got = pace.stepBack(last);
    QCOMPARE(got, action);
    QCOMPARE(pace.paused(), pausedAfter);
}

void TestRevealPace::remaining_data()
{
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("remaining");
    QTest::newRow("fresh run") << -1 << 12 << 12;
    QTest::newRow("half way") << 5 << 12 << 6;
    QTest::newRow("at the end") << 11 << 12 << 0;
    // A grid made smaller behind the reveal's back leaves nothing to show.
    QTest::newRow("past the end") << 20 << 12 << 0;
    QTest::newRow("no columns") << -1 << 0 << 0;
}

void TestRevealPace::remaining()
{
    QFETCH(int, last);
    QFETCH(int, columns);
    QFETCH(int, remaining);
    QCOMPARE(RevealPace::remaining(last, columns), remaining);
}

void TestRevealPace::speedAndInterval_data()
{
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("interval");
    QTest::newRow("slowest") << 0.5 << 0.5 << 2000;
    QTest::newRow("default") << 5.0 << 5.0 << 200;
    QTest::newRow("three a second") << 3.0 << 3.0 << 333;
    QTest::newRow("fastest") << 20.0 << 20.0 << 50;
    QTest::newRow("too slow") << 0.1 << 0.5 << 2000;
    QTest::newRow("zero") << 0.0 << 0.5 << 2000;
    QTest::newRow("negative") << -4.0 << 0.5 << 2000;
    QTest::newRow("too fast") << 1000.0 << 20.0 << 50;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 20.0 << 50;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 5.0 << 200;
}

void TestRevealPace::speedAndInterval()
{
    QFETCH(double, asked);
    QFETCH(double, speed);
    QFETCH(int, interval);
    RevealPace pace;
    pace.setSpeed(asked);
    QCOMPARE(pace.speed(), speed);
    QCOMPARE(pace.intervalMs(), interval);
}

void TestRevealPace::pausedRunShowsFirstColumn()
{
    RevealPace pace;
    QVERIFY(!pace.showFirstAtStart());
    pace.setPaused(true);
    QVERIFY(pace.showFirstAtStart());
    pace.setPaused(false);
    QVERIFY(!pace.paused());
}

QTEST_APPLESS_MAIN(TestRevealPace)
#include "tst_session_revealpace.moc"
