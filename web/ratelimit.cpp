#include "ratelimit.h"

bool RunRateLimit::admit(const QByteArray &client, qint64 nowMs)
{
    const qint64 second = nowMs / 1000;
    if (second != m_second) {
        m_second = second;
        m_counts.clear();
    }
    int &count = m_counts[client];
    if (count >= m_perSecond)
        return false;
    ++count;
    return true;
}
