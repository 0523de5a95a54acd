#ifndef LOGTIMEBASE_H
#define LOGTIMEBASE_H

#include <QtGlobal>

// Absolute times for logged frames. Received frames carry the adapter's time stamps (0.1 ms);
// the first one is anchored to the PC's wall clock when it was seen, and later ones keep the
// adapter's intervals from there, across the 32-bit wrap of the stamps. Frames the analyser
// sent carry no stamp and take the PC time of their sending.
//
// An adapter clock that jumps (a channel restarted, or a stamp far from the PC clock) is
// anchored afresh rather than throwing every later time off by the jump.
class LogTimeBase
{
public:
    // Further from the PC clock than this, a stamp is taken as a jump of the adapter's clock.
    static constexpr qint64 kMaxSkewUs = 2000000;

    // hostUs: the PC wall-clock time at which the frame was seen or sent, in microseconds
    // since 1970-01-01 UTC.
    qint64 frameTime(quint32 stamp, bool sent, qint64 hostUs);

    void reset() { m_anchored = false; }

private:
    bool m_anchored = false;
    qint64 m_anchorUs = 0;
    qint64 m_ticks = 0; // unwrapped stamp of the last received frame, relative to the anchor
    quint32 m_lastStamp = 0;
};

// The PC wall-clock time now, in microseconds since 1970-01-01 UTC.
qint64 logWallClockUs();

#endif
