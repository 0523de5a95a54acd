// Frames for the log file tests: a hand-picked sample with every kind of frame and edge of
// time, and any number of varied frames on two channels.
#ifndef SAMPLELOGFRAMES_H
#define SAMPLELOGFRAMES_H

#include "logframe.h"
#include "logwriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace logframes {

// With len left at -1 the length is the data's size; a remote frame passes its own, as it has a
// length but no bytes. At most 8 bytes are copied, so data must not be longer than that. A sent
// frame has stamp 0, a received one its time in 100 us units, cut to 32 bits.
inline LogFrame frame(qint64 t, int ch, quint32 id, bool ext, bool rtr, bool tx, QByteArray data,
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

// Times only rise, from steps of 1 us to a gap of an hour. The remote frames have lengths 0, 8 and
// 3.
inline QList<LogFrame> sample()
{
    const qint64 t0 = 1765800000123456; // a December afternoon, with microseconds
    return {
        frame(t0, 0, 0x123, false, false, false, QByteArray::fromHex("1122")),
        frame(t0 + 100, 1, 0x1ABCDEF0, true, false, true, QByteArray::fromHex("0102030405060708")),
        frame(t0 + 250, 0, 0x7FF, false, true, false, QByteArray(), 0),
        frame(t0 + 251, 0, 0x000, false, false, true, QByteArray()),
        frame(t0 + 999999, 1, 0x1FFFFFFF, true, true, true, QByteArray(), 8),
        frame(t0 + 1000000, 0, 0x5, true, false, false, QByteArray::fromHex("ff00ff00a5")),
        frame(t0 + 3600000001, 1, 0x080, false, false, false, QByteArray::fromHex("80")),
        frame(t0 + 3600000002, 0, 0x7FE, false, true, true, QByteArray(), 3),
    };
}

// No outside randomness: the same arguments give the same frames. For i = 0, x becomes 3554416254:
// a sent standard frame, identifier 0, six bytes 00 to 05, 90 us after start.
inline QList<LogFrame> generated(int count, qint64 start)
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
        for (int k = 0; k < len; ++k)
            data.append(char(i * 7 + k));
        t += (x >> 20) % 300 + 1;
        out.append(frame(t, i % 2, ext ? (x ^ quint32(i)) & 0x1FFFFFFF : quint32(i) & 0x7FF, ext, rtr,
                         (x & 0x400) != 0, rtr ? QByteArray() : data, len));
    }
    return out;
}

// Writes frames with our writer, the start 5 ms before the first frame.
inline bool write(LogWriter::Format format, const QString &path, const QList<LogFrame> &frames,
                  QString *error = nullptr)
{
    std::unique_ptr<LogWriter> w = LogWriter::create(format);
    const qint64 start = frames.isEmpty() ? 1765800000000000 : frames.first().timeUs - 5000;
    if (!w->open(path, start, 2)) {
        if (error) *error = w->errorString();
        return false;
    }
    bool ok = w->write(frames.constData(), int(frames.size()));
    // close() stands first so that it runs even after a failed write; the error text is taken
    // after it.
    ok = w->close() && ok;
    if (error) *error = w->errorString();
    return ok;
}

} // namespace logframes

#endif
