/*
 * Feeds a format parser contiguous spans of a device through one sliding window: m_buf holds m_len
 * bytes starting at file offset m_bufStart, and m_pos is the next to hand out. openDevice() resets
 * this state and runs the subclass's readHeader(); read() then calls readFrames(), which draws on
 * the window. Faults wait in m_pending until a call has no frames to deliver, and then become
 * m_error.
 */
#include "binarylogreader.h"

#include <cstring>
#include <QIODevice>

namespace {
constexpr qint64 kChunk = 1024 * 1024;
}

bool BinaryLogReader::openFile(const QString &path)
{
    m_file.setFileName(path);
    // Unbuffered: the reader keeps a buffer of its own.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    return openDevice(&m_file);
}

bool BinaryLogReader::openDevice(QIODevice *device)
{
    m_device = device;
    m_size = device->size();
    m_bufStart = device->pos();
    m_pos = m_len = 0;
    m_bytesRead = 0;
    m_pending.clear();
    m_error.clear();
    m_ended = m_atEnd = false;
    if (!readHeader()) {
        if (m_error.isEmpty()) m_error = m_pending;
        return false;
    }
    m_bytesRead = offset();
    return true;
}

int BinaryLogReader::read(LogFrame *frames, int max)
{
    if (!m_device || failed() || m_atEnd) return 0;
    if (!m_pending.isEmpty()) {
        m_error = m_pending;
        return 0;
    }
    const int n = m_ended || max <= 0 ? 0 : readFrames(frames, max);
    m_bytesRead = offset();
    if (n == 0) {
        if (!m_pending.isEmpty())
            m_error = m_pending;
        else if (m_ended)
            m_atEnd = true;
    }
    return n;
}

const uchar *BinaryLogReader::peek(qint64 n)
{
    // The pointer is good only until the next peek(), which may shift or reallocate the buffer.
    if (m_len - m_pos >= n) return reinterpret_cast<const uchar *>(m_buf.constData() + m_pos);
    if (n > remaining()) return nullptr;
    // Keep what is left at the front and fill up behind it.
    const qint64 left = m_len - m_pos;
    if (left > 0 && m_pos > 0) memmove(m_buf.data(), m_buf.constData() + m_pos, size_t(left));
    m_bufStart += m_pos;
    m_pos = 0;
    m_len = left;
    // Reads ahead up to 1 MiB, so small requests rarely touch the device, but never asks for more
    // than the file has left.
    const qint64 want = qMax(n, qMin(kChunk, remaining()));
    if (m_buf.size() < want) m_buf.resize(want);
    while (m_len < n) {
        const qint64 got = m_device->read(m_buf.data() + m_len, m_buf.size() - m_len);
        if (got <= 0) {
            fail(m_bufStart + m_len,
                 got < 0 ? m_device->errorString() : tr("the file ended while it was being read"));
            return nullptr;
        }
        m_len += got;
    }
    return reinterpret_cast<const uchar *>(m_buf.constData());
}

bool BinaryLogReader::skip(qint64 n)
{
    if (n > remaining()) return false;
    if (m_len - m_pos >= n) {
        m_pos += n;
        return true;
    }
    // The target must be worked out before the window is emptied, since offset() depends on it.
    const qint64 to = offset() + n;
    if (!m_device->seek(to)) {
        fail(offset(), m_device->errorString());
        return false;
    }
    m_bufStart = to;
    m_pos = m_len = 0;
    return true;
}

void BinaryLogReader::fail(qint64 at, const QString &what)
{
    // The first fault wins; later ones are usually its consequences.
    if (m_pending.isEmpty()) m_pending = tr("Offset %1: %2").arg(at).arg(what);
}
