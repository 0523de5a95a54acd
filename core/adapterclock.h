#ifndef ADAPTERCLOCK_H
#define ADAPTERCLOCK_H

#include <cstdint>
#include <deque>
#include <mutex>

// One adapter's clock, seen from the PC: turns the adapter's 32-bit time stamps (0.1 ms) into
// PC wall-clock times. An adapter has one counter for all its channels, so its channels share
// one AdapterClock and stamp the same bus frame alike.
//
// A frame cannot have reached the bus after the moment it was read, so the offset between the
// two clocks never lets a time pass its read time: the first frame fixes it, later frames that
// came with less delay lower it. A changed offset holds for stamps newer than any seen before,
// so a stamp keeps the time it was given, and later stamps never get earlier times: a channel
// read after the other hands over frames a little older than the newest, and they fall in
// their place. The two clocks drift apart by up to a few hundred ppm; a clock
// the PC gains on is followed by raising the offset slowly towards the smallest delay seen
// over the last seconds (a slew), never by a step. Only a stamp that makes no sense as a time within
// kRestartUs of its reading (the adapter began counting again) re-anchors the clock.
//
// Thread-safe: every call takes the clock's own lock, once per batch. Give it whole batches as
// read: the newest frame of a batch bounds the offset for all of them.
class AdapterClock
{
public:
    // Further from its read time than this, a stamp belongs to a restarted counter.
    static constexpr int64_t kRestartUs = 2000000;
    // How fast the offset may rise, in µs per second of PC time (200 ppm: twice a common crystal's
    // tolerance).
    static constexpr int64_t kSlewPpm = 200;
    // The smallest delay is looked for over kWindows windows this long: a short spell of
    // frames that all came late does not move the offset.
    static constexpr int64_t kWindowUs = 1000000;
    static constexpr int kWindows = 8;

    // Forgets everything: the next stamp anchors the clock again (a new adapter).
    void reset();

    // Times (µs since 1970-01-01 UTC) of count stamps read from the adapter at readUs,
    // in the order they were read.
    void toHost(const uint32_t *stamps, int count, int64_t readUs, int64_t *hostUs);
    int64_t toHost(uint32_t stamp, int64_t readUs);

    // Steps taken so far because the adapter's counter began again (or the PC clock was set).
    int restarts() const;

private:
    // From the stamp after `after` on (unwrapped ticks): time = ticks * 100 + offset, but not
    // before floor (the time of the last stamp of the piece before).
    struct Segment
    {
        int64_t after;
        int64_t offsetUs;
        int64_t floorUs;
    };
    // Stamps older than the newest by more than this take the oldest piece kept.
    static constexpr int64_t kHistoryTicks = 600000; // a minute
    static constexpr size_t kMaxSegments = 4096;

    int64_t mapLocked(int64_t ticks) const;
    // Converts the leading stamps that continue the current count; returns how many.
    int convertRunLocked(const uint32_t *stamps, int count, int64_t readUs, int64_t *hostUs);
    void anchorLocked(uint32_t stamp, int64_t readUs);

    mutable std::mutex m_mutex;
    bool m_anchored = false;
    uint32_t m_lastStamp = 0; // the newest stamp seen
    int64_t m_lastTicks = 0;  // that stamp, unwrapped
    int64_t m_offsetUs = 0;   // for stamps newer than any seen: time = ticks * 100 + offset
    std::deque<Segment> m_segments;
    int64_t m_windowStartUs = 0;
    int64_t m_windowMinUs = 0; // smallest (read time - ticks * 100) in the window
    int64_t m_minima[kWindows] = {};
    int m_nextMinimum = 0;
    int m_restarts = 0;
};

#endif
