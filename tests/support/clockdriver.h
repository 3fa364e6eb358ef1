#pragma once

#include <QBasicTimer>
#include <QCoreApplication>
#include <QObject>
#include <QTimerEvent>

// Timers under the test's hand: events of a basic timer delivered at once, as
// the event loop would, and a clock that moves only when read.

inline void fire(QObject *receiver, const QBasicTimer &timer)
{
    QTimerEvent event(timer.timerId());
    QCoreApplication::sendEvent(receiver, &event);
}

// The real clock of `owner` (anything with a QBasicTimer `timer`, such as a
// pipeline table) is pushed out of reach, so that only the ticks a test
// sends count.
template <class Owner> void takeOverClock(Owner &owner)
{
    owner.timer.start(3600 * 1000, &owner);
}

template <class Owner> void tick(Owner &owner, int times = 1)
{
    for (int i = 0; i < times; ++i)
        fire(&owner, owner.timer);
}

// A monotonic clock the test moves by hand; every read advances it by step.
struct FakeClock {
    qint64 now = 0;
    qint64 step = 0;
    qint64 operator()()
    {
        const qint64 v = now;
        now += step;
        return v;
    }
};
