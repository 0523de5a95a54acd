#include "adapterclock.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {
constexpr int64_t kNoMin = std::numeric_limits<int64_t>::max();
constexpr int64_t kBeforeAll = std::numeric_limits<int64_t>::min();
} // namespace

void AdapterClock::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_anchored = false;
    m_restarts = 0;
    m_segments.clear();
}

int AdapterClock::restarts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_restarts;
}

void AdapterClock::toHost(const uint32_t *stamps, int count, int64_t readUs, int64_t *hostUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int i = 0;
    while (i < count)
        i += convertRunLocked(stamps + i, count - i, readUs, hostUs + i);
}

int64_t AdapterClock::toHost(uint32_t stamp, int64_t readUs)
{
    int64_t t = 0;
    toHost(&stamp, 1, readUs, &t);
    return t;
}

void AdapterClock::anchorLocked(uint32_t stamp, int64_t readUs)
{
    m_anchored = true;
    m_lastStamp = stamp;
    m_lastTicks = stamp;
    m_offsetUs = readUs - int64_t(stamp) * 100;
    m_segments.clear();
    m_segments.push_back({kBeforeAll, m_offsetUs, kBeforeAll});
    m_windowStartUs = readUs;
    m_windowMinUs = kNoMin;
    std::fill(std::begin(m_minima), std::end(m_minima), kNoMin);
    m_nextMinimum = 0;
}

int64_t AdapterClock::mapLocked(int64_t ticks) const
{
    // Nearly always the newest piece; a frame a little older than the newest, one back or two.
    auto it = m_segments.end();
    while (it != m_segments.begin() + 1 && (it - 1)->after >= ticks)
        --it;
    const Segment &s = *(it - 1);
    return std::max(ticks * 100 + s.offsetUs, s.floorUs);
}

int AdapterClock::convertRunLocked(const uint32_t *stamps, int count, int64_t readUs, int64_t *hostUs)
{
    if (!m_anchored) {
        // Anchored at the newest frame of the batch: the one read with the least delay.
        uint32_t newest = stamps[0];
        for (int i = 1; i < count; ++i) {
            const int32_t d = int32_t(stamps[i] - newest);
            if (d < -kRestartUs / 100) break; // a restart: the next run anchors afresh
            if (d > 0) newest = stamps[i];
        }
        anchorLocked(newest, readUs);
    }

    // The run: stamps that continue the current count. Signed steps from the newest stamp, since
    // channels read one after the other hand over frames a little older than the newest, and
    // the counter wraps after 2^32 ticks.
    int n = 0;
    int64_t maxTicks = m_lastTicks;
    uint32_t maxStamp = m_lastStamp;
    for (; n < count; ++n) {
        const int32_t d = int32_t(stamps[n] - m_lastStamp);
        const int64_t ticks = m_lastTicks + d;
        const int64_t host = ticks * 100 + m_offsetUs;
        // In the future, or far behind the newest stamp as well as far behind its reading: the
        // counter began again.
        if (host > readUs + kRestartUs || (d < -kRestartUs / 100 && host < readUs - kRestartUs)) break;
        hostUs[n] = ticks; // ticks for now, times below
        if (ticks > maxTicks) {
            maxTicks = ticks;
            maxStamp = stamps[n];
        }
    }
    if (n == 0) {
        // The first stamp of a restarted count: anchor on it and go on from there.
        m_anchored = false;
        ++m_restarts;
        return convertRunLocked(stamps, count, readUs, hostUs);
    }

    // The newest frame of the run allows the smallest offset: it was on the bus no later than
    // it was read.
    const int64_t bound = readUs - maxTicks * 100;
    m_windowMinUs = std::min(m_windowMinUs, bound);
    if (readUs - m_windowStartUs >= kWindowUs) {
        m_minima[m_nextMinimum] = m_windowMinUs;
        m_nextMinimum = (m_nextMinimum + 1) % kWindows;
        const int64_t smallest = *std::min_element(std::begin(m_minima), std::end(m_minima));
        const int64_t gap = smallest - m_offsetUs;
        if (smallest != kNoMin && gap > kRestartUs) {
            // Every frame for seconds came seconds late: the PC clock was set forward.
            m_offsetUs = smallest;
            ++m_restarts;
        } else if (smallest != kNoMin && gap > 0) {
            // Every frame of the last windows came later than the offset says: the adapter's
            // clock runs slow against the PC's. Follow it gently.
            m_offsetUs += std::min(gap, (readUs - m_windowStartUs) * kSlewPpm / 1000000);
        }
        m_windowStartUs = readUs;
        m_windowMinUs = kNoMin;
    }
    if (bound < m_offsetUs) m_offsetUs = bound;

    if (maxTicks > m_lastTicks) {
        // A new offset holds for stamps newer than any seen: what was handed out keeps its time,
        // and no newer frame is put before it.
        if (m_offsetUs != m_segments.back().offsetUs)
            m_segments.push_back({m_lastTicks, m_offsetUs, mapLocked(m_lastTicks)});
        if (mapLocked(maxTicks) > readUs) {
            // Still past its reading: the PC clock was set back. Start afresh from here.
            anchorLocked(maxStamp, readUs);
            ++m_restarts;
            for (int i = 0; i < n; ++i)
                hostUs[i] = std::min(mapLocked(hostUs[i] - maxTicks + int64_t(maxStamp)), readUs);
            return n;
        }
        m_lastTicks = maxTicks;
        m_lastStamp = maxStamp;
        // Pieces for stamps long past are of no more use.
        while (m_segments.size() > kMaxSegments ||
               (m_segments.size() > 1 && m_segments[1].after < m_lastTicks - kHistoryTicks))
            m_segments.pop_front();
    }
    for (int i = 0; i < n; ++i)
        hostUs[i] = mapLocked(hostUs[i]);
    return n;
}
