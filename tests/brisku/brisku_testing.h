#pragma once

#include <QBasicTimer>
#include <QCoreApplication>
#include <QTimerEvent>

// Delivers one event of the given timer at once, as the event loop would.
inline void fire(QObject *receiver, const QBasicTimer &timer)
{
    QTimerEvent event(timer.timerId());
    QCoreApplication::sendEvent(receiver, &event);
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
