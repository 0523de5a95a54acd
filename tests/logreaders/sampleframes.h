// Frames for the log file tests: one with given fields, and a long pseudo-random run.
#ifndef SAMPLEFRAMES_H
#define SAMPLEFRAMES_H

#include "logframe.h"

#include <QByteArray>
#include <QList>

namespace sample {

inline LogFrame frame(qint64 t, int ch, quint32 id, bool ext, bool rtr, bool tx, const QByteArray &data,
                      int len = -1)
{
    LogFrame f;
    f.timeUs = t;
    f.channel = quint8(ch);
    f.id = id;
    f.extended = ext;
    f.remote = rtr;
    f.tx = tx;
    f.len = quint8(len >= 0 ? len : data.size());
    f.stamp = tx ? 0 : quint32(t / 100);
    for (int i = 0; i < data.size() && i < 8; ++i)
        f.data[i] = quint8(data[i]);
    return f;
}

// count frames after start, 1 to 300 us apart, on channels 0..channels-1 in turn: standard and
// extended, data and remote, received and sent, every length.
inline QList<LogFrame> generated(int count, qint64 start, int channels)
{
    QList<LogFrame> out;
    out.reserve(count);
    quint32 x = 12345;
    qint64 t = start;
    for (int i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        const bool ext = x & 0x100;
        const bool rtr = (x & 0x3F) == 0x3F;
        const int len = int((x >> 9) % 9);
        QByteArray data;
        for (int k = 0; k < len && !rtr; ++k)
            data.append(char(i * 7 + k));
        t += (x >> 20) % 300 + 1;
        out.append(frame(t, i % channels, ext ? (x ^ quint32(i)) & 0x1FFFFFFF : quint32(i) & 0x7FF, ext, rtr,
                         (x & 0x400) != 0, data, len));
    }
    return out;
}

} // namespace sample

#endif
