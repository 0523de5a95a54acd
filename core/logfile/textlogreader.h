#ifndef TEXTLOGREADER_H
#define TEXTLOGREADER_H

#include "logreader.h"

#include <QByteArray>
#include <QFile>

// What the line-based formats share: the file read in blocks into a buffer of our own and
// cut into lines without copying, line numbers for the error text, and the read loop. A
// subclass parses one line at a time with plain character loops.
class TextLogReader : public LogReader
{
public:
    bool openFile(const QString &path) override;
    int read(LogFrame *frames, int max) override;

protected:
    explicit TextLogReader(LogWriter::Format format) : LogReader(format) {}

    enum LineKind { Frame, Skip, Bad };
    // Parses the line [b, e) (no line end). Frame fills f; Bad names the fault in *what.
    virtual LineKind parseLine(const char *b, const char *e, LogFrame &f, QString *what) = 0;
    // Called once the file is open, before the first line.
    virtual bool begin(const QString &path)
    {
        Q_UNUSED(path);
        return true;
    }

    // "Line N: what" as the reader's error; stops the reading.
    void failAt(qint64 line, const QString &what);
    qint64 lineNumber() const { return m_line; }
    // The start when the file has no header that gives one: the first frame's time.
    bool m_startKnown = false;

    // Next line of the file, without its line end ("\r\n" too); false at the end. The line
    // stays valid until the next call.
    bool nextLine(const char *&b, const char *&e);
    // Gives the last line back, so the next call returns it again (for a header that ends
    // at the first line that is not part of it).
    void unreadLine();

private:
    bool fill();

    QFile m_file;
    QByteArray m_buf;
    int m_pos = 0; // start of the unread part of m_buf
    int m_end = 0; // end of the valid bytes of m_buf
    bool m_eof = false;
    qint64 m_line = 0;
    qint64 m_consumed = 0; // bytes of the file before m_buf[m_pos]
    int m_lastPos = 0;     // where the last line started, for unreadLine()
    qint64 m_lastConsumed = 0;
};

// Small parsing helpers for the text readers: they work on [p, e) and move p past what they
// read.
namespace textparse {

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}
inline void skipSpaces(const char *&p, const char *e)
{
    while (p < e && isSpace(*p))
        ++p;
}
// A run of characters up to the next blank.
inline void token(const char *&p, const char *e, const char *&tb, const char *&te)
{
    skipSpaces(p, e);
    tb = p;
    while (p < e && !isSpace(*p))
        ++p;
    te = p;
}
inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// The whole of [b, e) as a number in base 16 or 10; false when empty, not a number or above max.
inline bool number(const char *b, const char *e, int base, quint64 max, quint64 *out)
{
    if (b == e) return false;
    quint64 v = 0;
    for (const char *p = b; p < e; ++p) {
        const int d = base == 16 ? hexDigit(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
        if (d < 0) return false;
        v = v * quint64(base) + quint64(d);
        if (v > max) return false;
    }
    *out = v;
    return true;
}
// "seconds.fraction" (fraction of any length, cut to microseconds) as microseconds.
inline bool seconds(const char *b, const char *e, qint64 *us)
{
    const char *dot = b;
    while (dot < e && *dot != '.')
        ++dot;
    quint64 s = 0;
    if (!number(b, dot, 10, 1ull << 40, &s)) return false;
    qint64 frac = 0;
    if (dot < e) {
        const char *p = dot + 1;
        if (p == e) return false;
        int digits = 0;
        for (; p < e; ++p, ++digits) {
            if (*p < '0' || *p > '9') return false;
            if (digits < 6) frac = frac * 10 + (*p - '0');
        }
        for (; digits < 6; ++digits)
            frac *= 10;
    }
    *us = qint64(s) * 1000000 + frac;
    return true;
}
inline bool equalsNoCase(const char *b, const char *e, const char *word)
{
    for (; b < e; ++b, ++word) {
        if (!*word) return false;
        char c = *b;
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        char w = *word;
        if (w >= 'A' && w <= 'Z') w = char(w - 'A' + 'a');
        if (c != w) return false;
    }
    return !*word;
}

} // namespace textparse

#endif
