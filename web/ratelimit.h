#pragma once

#include <QByteArray>
#include <QHash>

// At most `perSecond` runs in each whole second of the clock per client
// address. Only the current second is kept, so the memory it takes is bounded
// by the clients seen in one second.
class RunRateLimit
{
public:
    explicit RunRateLimit(int perSecond)
        : m_perSecond(perSecond)
    {
    }

    int perSecond() const { return m_perSecond; }
    // Counts one run of `client` at `nowMs` (milliseconds of a steady clock);
    // false when that client already had its runs in this second.
    bool admit(const QByteArray &client, qint64 nowMs);

private:
    int m_perSecond;
    qint64 m_second = -1;
    QHash<QByteArray, int> m_counts;
};
