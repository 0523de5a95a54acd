/*
 * Cuts a log file into lines and turns them into frames through the subclass's parseLine().
 * openFile() resets the state and lets begin() take a header; read() then pulls lines with
 * nextLine(), which calls fill() when the buffer holds no line end. Line pointers lead straight
 * into that buffer, so they last only until it is filled again.
 */
#include "textlogreader.h"

#include <cstring>
#include <QCoreApplication>

namespace {
constexpr int kBlockBytes = 1 << 20;
// A longer line is no line of any log we read; it is handed on whole and fails to parse.
constexpr int kMaxLineBytes = 16 << 20;
} // namespace

bool TextLogReader::openFile(const QString &path)
{
    m_error.clear();
    m_atEnd = false;
    m_file.close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    m_size = m_file.size();
    m_bytesRead = 0;
    m_buf.resize(kBlockBytes);
    m_pos = m_end = 0;
    m_eof = false;
    m_line = 0;
    m_consumed = 0;
    m_startKnown = false;
    m_startUs = 0;
    if (!begin(path)) {
        if (m_error.isEmpty()) m_error = QCoreApplication::translate("LogReader", "Unreadable file");
        return false;
    }
    // Lines that begin() took as a header count as progress; one given back with unreadLine() does
    // not.
    m_bytesRead = m_consumed;
    return true;
}

bool TextLogReader::fill()
{
    if (m_eof) return false;
    // Move the unread rest to the front, then read behind it; grow only for a long line.
    if (m_pos > 0) {
        memmove(m_buf.data(), m_buf.constData() + m_pos, size_t(m_end - m_pos));
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_end == m_buf.size()) {
        // Doubling takes the buffer from 1 MiB to 16 MiB; there the false return makes nextLine()
        // hand over what it has.
        if (m_buf.size() >= kMaxLineBytes) return false;
        m_buf.resize(m_buf.size() * 2);
    }
    const qint64 got = m_file.read(m_buf.data() + m_end, m_buf.size() - m_end);
    if (got <= 0) {
        m_eof = true;
        if (got < 0) m_error = m_file.errorString();
        return false;
    }
    m_end += int(got);
    return true;
}

bool TextLogReader::nextLine(const char *&b, const char *&e)
{
    for (;;) {
        const char *start = m_buf.constData() + m_pos;
        const char *nl = static_cast<const char *>(memchr(start, '\n', size_t(m_end - m_pos)));
        // After a fill the search starts over, since the bytes may have moved or the buffer been
        // reallocated.
        if (!nl && fill()) continue;
        if (!nl && m_pos == m_end) return false;
        start = m_buf.constData() + m_pos;
        const char *stop = nl ? nl : m_buf.constData() + m_end;
        m_lastPos = m_pos;
        m_lastConsumed = m_consumed;
        // For "ab\r\n" this is 4, while the caller gets only the 2 bytes "ab".
        const int taken = int(stop - start) + (nl ? 1 : 0);
        m_pos += taken;
        m_consumed += taken;
        ++m_line;
        b = start;
        e = stop;
        if (e > b && e[-1] == '\r') --e;
        return true;
    }
}

void TextLogReader::unreadLine()
{
    // Goes back one line only: a single position is saved, after any fill() that could move the
    // bytes.
    m_pos = m_lastPos;
    m_consumed = m_lastConsumed;
    --m_line;
}

void TextLogReader::failAt(qint64 line, const QString &what)
{
    m_error = QCoreApplication::translate("LogReader", "Line %1: %2").arg(line).arg(what);
}

int TextLogReader::read(LogFrame *frames, int max)
{
    if (failed() || m_atEnd || max <= 0) return 0;
    int n = 0;
    const char *b;
    const char *e;
    QString what;
    while (n < max) {
        if (!nextLine(b, e)) {
            // A read error midway is a fault like a bad line: frames before it stay.
            if (!failed()) m_atEnd = true;
            break;
        }
        LogFrame &f = frames[n];
        // A skipped line leaves n as it is, so its slot is used again and must not keep old
        // values.
        f = LogFrame();
        const LineKind kind = parseLine(b, e, f, &what);
        if (kind == Bad) {
            failAt(m_line, what);
            break;
        }
        if (kind == Skip) continue;
        if (!m_startKnown) {
            m_startUs = f.timeUs;
            m_startKnown = true;
        }
        ++n;
    }
    m_bytesRead = m_consumed;
    return n;
}
