#include "logtimebase.h"

#include <chrono>

qint64 LogTimeBase::frameTime(quint32 stamp, bool sent, qint64 hostUs)
{
    if (sent) return hostUs;
    if (m_anchored) {
        // Signed difference: stamps wrap after 2^32 ticks, and channels may interleave
        // slightly out of order.
        m_ticks += qint32(stamp - m_lastStamp);
        m_lastStamp = stamp;
        const qint64 t = m_anchorUs + m_ticks * 100;
        if (qAbs(t - hostUs) <= kMaxSkewUs) return t;
    }
    m_anchored = true;
    m_anchorUs = hostUs;
    m_ticks = 0;
    m_lastStamp = stamp;
    return hostUs;
}

qint64 logWallClockUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
