#ifndef BINARYLOGREADER_H
#define BINARYLOGREADER_H

#include "logreader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

class QIODevice;

// What the readers of block-structured binary logs share: buffered input that hands out
// contiguous spans of the file without copying it whole, and errors named by file offset.
// An error met while a read() call already holds frames is reported by the next call, so the
// frames before a fault always reach the caller.
class BinaryLogReader : public LogReader
{
    Q_DECLARE_TR_FUNCTIONS(BinaryLogReader)

public:
    bool openFile(const QString &path) override;
    // Reads from a device the caller opened and keeps (a buffer in memory, say).
    bool openDevice(QIODevice *device);
    int read(LogFrame *frames, int max) override;

protected:
    explicit BinaryLogReader(LogWriter::Format format) : LogReader(format) {}

    // Reads what precedes the first frame; false after fail().
    virtual bool readHeader() = 0;
    // Puts up to max frames into frames and returns how many. Fewer than max only at the end
    // of the data (after finish()) or at a fault (after fail()).
    virtual int readFrames(LogFrame *frames, int max) = 0;

    // File offset of the next byte to read, and the bytes from there to the end.
    qint64 offset() const { return m_bufStart + m_pos; }
    qint64 remaining() const { return m_size.load() - offset(); }
    // n contiguous bytes at offset(), not yet consumed; null when the file holds fewer or the
    // device failed (then fail() was called). n must be bounded by the caller.
    const uchar *peek(qint64 n);
    void consume(qint64 n) { m_pos += n; } // at most what peek() returned
    // Steps over n bytes without reading them; false (nothing failed) past the end of the file.
    bool skip(qint64 n);

    void fail(qint64 at, const QString &what);
    void finish() { m_ended = true; }
    bool stopped() const { return m_ended || !m_pending.isEmpty() || failed(); }

private:
    QFile m_file;
    QIODevice *m_device = nullptr;
    QByteArray m_buf;
    qint64 m_bufStart = 0; // file offset of m_buf[0]
    qint64 m_pos = 0;      // next byte in m_buf
    qint64 m_len = 0;      // bytes held in m_buf
    QString m_pending;     // an error to report at the next read()
    bool m_ended = false;
};

#endif
