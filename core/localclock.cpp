/*
 * Derives local time from UTC with an offset cached per thread, which both functions share without
 * needing a lock.
 */
#include "localclock.h"

#include <chrono>
#include <QDateTime>

namespace {
struct OffsetCache
{
    long long validUntilMs = 0; // wall-clock ms after which the offset is looked up again
    long long offsetMs = 0;     // local time minus UTC
};
thread_local OffsetCache t_cache;

long long offsetMsAt(long long now)
{
    // A lookup at 5000 serves 5000 to 5999. The second test catches a clock set back, which would
    // otherwise keep the old offset in use.
    if (now >= t_cache.validUntilMs || now < t_cache.validUntilMs - 1000) {
        t_cache.offsetMs = static_cast<long long>(QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc()) * 1000;
        t_cache.validUntilMs = now + 1000;
    }
    return t_cache.offsetMs;
}
} // namespace

int64_t localOffsetUs(int64_t epochUs)
{
    return offsetMsAt(epochUs / 1000) * 1000;
}

uint32_t localMsecsSinceMidnight()
{
    using namespace std::chrono;
    const long long now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    long long ms = (now + offsetMsAt(now)) % 86400000LL;
    // The remainder keeps the sign, so -1 becomes 86399999.
    if (ms < 0) ms += 86400000LL;
    return static_cast<uint32_t>(ms);
}
