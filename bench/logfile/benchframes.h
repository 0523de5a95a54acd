// The frames the log file benchmarks write: a realistic mix on both channels, standard and
// extended, lengths 0..8, some sent, 100-355 µs apart.
#ifndef BENCHFRAMES_H
#define BENCHFRAMES_H

#include "logframe.h"

#include <vector>

inline std::vector<LogFrame> benchFrames(int count)
{
    std::vector<LogFrame> frames(static_cast<size_t>(count));
    qint64 t = 1765800000000000;
    quint32 x = 1;
    for (int i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        LogFrame &f = frames[size_t(i)];
        t += 100 + (x >> 24);
        f.timeUs = t;
        f.channel = quint8(i & 1);
        f.extended = (x & 0x300) == 0;
        f.id = f.extended ? x >> 3 & 0x1FFFFFFF : x >> 5 & 0x7FF;
        f.len = quint8(x % 9 == 0 ? 8 : x % 9);
        f.tx = (x & 0xF000) == 0;
        f.stamp = f.tx ? 0 : quint32(t / 100);
        for (int k = 0; k < 8; ++k)
            f.data[k] = quint8(x >> k);
    }
    return frames;
}

#endif
