#ifndef LOCALCLOCK_H
#define LOCALCLOCK_H

#include <cstdint>

// Milliseconds since local midnight, cheap enough to read once per stored frame: the
// offset to local time is looked up at most once a second per thread.
uint32_t localMsecsSinceMidnight();

// Local time minus UTC at epochUs (µs since 1970-01-01 UTC), in µs; looked up at most once a
// second per thread.
int64_t localOffsetUs(int64_t epochUs);

#endif
