/*
 * Turns the lines of the program's CSV table back into frames. begin() insists on the nine-column
 * header, fixes the day that clock times are added to and notes how identifiers are aligned;
 * parseLine() relies on all three. Fields are slices pointing into the line's own text, valid only
 * as long as that text is. m_dayUs, m_lastClock and m_lastUs carry the time from one line to the
 * next, so lines must be parsed in file order, after begin().
 */
#include "csvlogreader.h"

#include <cstring>
#include <QDateTime>
#include <QFileInfo>

using namespace textparse;

namespace {

constexpr int kFields = 9;
constexpr qint64 kDayUs = 86400000000LL;

struct Field
{
    const char *b;
    const char *e;
    bool is(const char *word) const
    {
        return size_t(e - b) == strlen(word) && memcmp(b, word, size_t(e - b)) == 0;
    }
    bool is(const QByteArray &word) const
    {
        // An empty word matches nothing, so an empty field cannot pass for a keyword.
        return !word.isEmpty() && e - b == word.size() && memcmp(b, word.constData(), size_t(e - b)) == 0;
    }
};

// Cuts a line into its fields; a quoted field loses its quotes (doubled quotes inside are
// kept doubled: the fields read here never hold one). Returns the number of fields.
int splitFields(const char *p, const char *e, Field *fields, int max)
{
    int n = 0;
    while (n < max) {
        Field &f = fields[n++];
        if (p < e && *p == '"') {
            f.b = ++p;
            // The closing quote is one at the end of the line or not followed by another quote; a
            // doubled quote is stepped over as a pair. Commas in between belong to the field.
            while (p < e && !(*p == '"' && (p + 1 == e || p[1] != '"')))
                p += *p == '"' ? 2 : 1;
            f.e = p;
            if (p < e) ++p;
            while (p < e && *p != ',')
                ++p;
        } else {
            f.b = p;
            while (p < e && *p != ',')
                ++p;
            f.e = p;
        }
        // A line ending in a comma still gets its empty last field: "a," steps past the comma,
        // goes round once more and returns 2.
        if (p == e) break;
        ++p; // the comma
    }
    return n;
}

const char *const kLeftAligned = "Id(Align Left)";
const char *const kHeaderWords[] = {"Index",  "Direction", "Time",   "Alias",    "Id(Align Right)",
                                    "Format", "Type",      "Length", "Data(HEX)"};

} // namespace

bool CsvLogReader::isHeader(const QByteArray &line)
{
    QByteArray l = line;
    if (l.endsWith('\r')) l.chop(1);
    // One slot more than the columns, so that a line with too many fields returns 10 and is
    // refused; with nine slots the excess would go unnoticed.
    Field f[kFields + 1];
    if (splitFields(l.constData(), l.constData() + l.size(), f, kFields + 1) != kFields) return false;
    const auto either = [](const Field &f, const char *word) {
        return f.is(word) || f.is(csvline::tr(word).toUtf8());
    };
    for (int i = 0; i < kFields; ++i) {
        if (i == 3) continue; // the alias column's title is the user's own
        if (!either(f[i], kHeaderWords[i]) && !(i == 4 && either(f[i], kLeftAligned))) return false;
    }
    return true;
}

bool CsvLogReader::begin(const QString &path)
{
    m_words = csvline::Words::translated();
    const QDateTime written = QFileInfo(path).lastModified();
    m_dayUs = QDateTime(written.date(), QTime(0, 0)).toMSecsSinceEpoch() * 1000;
    // -1 means that no line of this file has given a time yet, so the midnight check and the
    // "NULL" rule do not use a value from an earlier file.
    m_lastUs = -1;
    m_lastClock = -1;
    const char *b;
    const char *e;
    if (!nextLine(b, e)) return true; // an empty file holds no frames
    const QByteArray line(b, int(e - b));
    if (!isHeader(line)) {
        failAt(1, tr("not the header of a frame CSV file"));
        return false;
    }
    Field f[kFields];
    splitFields(line.constData(), line.constData() + line.size(), f, kFields);
    const char *left = kLeftAligned;
    m_leftAligned = f[4].is(left) || f[4].is(csvline::tr(left).toUtf8());
    return true;
}

// "hh:mm:ss:zzz" as ms since midnight; -1 when the text is not one.
static qint64 clockMs(const Field &t)
{
    const char *p = t.b;
    qint64 parts[4];
    for (int i = 0; i < 4; ++i) {
        const char *s = p;
        while (p < t.e && *p != ':')
            ++p;
        quint64 v;
        // 999 is only a common upper bound for the four parts; hours, minutes and seconds get
        // their tighter limits after the loop.
        if (!number(s, p, 10, 999, &v)) return -1;
        parts[i] = qint64(v);
        if (i < 3) {
            if (p == t.e) return -1;
            ++p;
        }
    }
    if (p != t.e || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return -1;
    // "01:02:03:004" gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
    return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + parts[3];
}

// "[-]hh:mm:ss.mmm.t" (hours past 24 too) as tenths of ms; false when the text is not one.
static bool comparativeTenths(const Field &t, qint64 *out)
{
    const char *p = t.b;
    const bool negative = p < t.e && *p == '-';
    if (negative) ++p;
    const char seps[] = {':', ':', '.', '.'};
    const quint64 limits[] = {9999999, 59, 59, 999, 9};
    qint64 parts[5];
    for (int i = 0; i < 5; ++i) {
        const char *s = p;
        // The last part has no separator and runs to the end of the field, so stray text after it
        // reaches number() instead of being ignored.
        while (p < t.e && (i == 4 || *p != seps[i]))
            ++p;
        quint64 v;
        if (!number(s, p, 10, limits[i], &v)) return false;
        parts[i] = qint64(v);
        if (i < 4) {
            if (p == t.e) return false;
            ++p;
        }
    }
    // "-00:00:01.234.5" gives (1 * 1000 + 234) * 10 + 5 = 12345 tenths, returned as -12345. The
    // hour limit keeps the result far inside 64 bits.
    const qint64 v = (((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + parts[3]) * 10 + parts[4];
    *out = negative ? -v : v;
    return true;
}

TextLogReader::LineKind CsvLogReader::parseLine(const char *b, const char *e, LogFrame &f, QString *what)
{
    if (b == e) return Skip;
    Field x[kFields + 1];
    if (splitFields(b, e, x, kFields + 1) != kFields) {
        *what = tr("the line does not have nine fields");
        return Bad;
    }
    const Field &dir = x[1];
    // The flags of f are only ever set to true in this method, so the caller must pass a frame
    // that has them false.
    if (dir.is("Tx") || dir.is(m_words.tx))
        f.tx = true;
    else if (!dir.is("Rx") && !dir.is(m_words.rx)) {
        *what = tr("the direction is neither Rx nor Tx");
        return Bad;
    }

    // Time: a clock time, or a comparative time ("NULL" for a sent frame).
    const Field &time = x[2];
    // The clock form is tried first. A comparative time has just two colons, so it fails there and
    // falls through to the next test.
    const qint64 ms = clockMs(time);
    qint64 tenths;
    if (ms >= 0) {
        // A clock that goes back by more than half a day has passed midnight.
        if (m_lastClock >= 0 && ms < m_lastClock - 43200000) m_dayUs += kDayUs;
        // From 23:59:59:900 (86399900) to 00:00:00:100 (100) the day advances; a step back of a
        // few seconds leaves it alone.
        m_lastClock = ms;
        f.timeUs = m_dayUs + ms * 1000;
    } else if (comparativeTenths(time, &tenths)) {
        f.timeUs = m_dayUs + tenths * 100;
    } else if (time.is("NULL")) {
        // Without an earlier time to repeat, the frame falls on the day's midnight.
        f.timeUs = m_lastUs >= 0 ? m_lastUs : m_dayUs;
    } else {
        *what = tr("the time is not \"hh:mm:ss:zzz\" nor a comparative time");
        return Bad;
    }
    m_lastUs = f.timeUs;

    const Field &format = x[5];
    if (format.is("Remote") || format.is(m_words.remote))
        f.remote = true;
    else if (!format.is("Data") && !format.is(m_words.data)) {
        *what = tr("the format is neither Data nor Remote");
        return Bad;
    }
    const Field &type = x[6];
    if (type.is("Extend") || type.is(m_words.extend))
        f.extended = true;
    else if (!type.is("Standard") && !type.is(m_words.standard)) {
        *what = tr("the type is neither Standard nor Extend");
        return Bad;
    }

    // Identifier and data come in the same base: "0x" marks HEX.
    const Field &idf = x[4];
    // "0x123" makes the data hexadecimal as well, so a byte "10" is 16; after the identifier "291"
    // the same text is 10.
    const bool hex = idf.e - idf.b > 2 && idf.b[0] == '0' && (idf.b[1] == 'x' || idf.b[1] == 'X');
    quint64 id;
    if (!number(hex ? idf.b + 2 : idf.b, idf.e, hex ? 16 : 10, 0xFFFFFFFFu, &id)) {
        *what = tr("the identifier is not a number");
        return Bad;
    }
    quint32 real = m_leftAligned ? frametext::fromLeftAligned(quint32(id), f.extended) : quint32(id);
    // The range can only be checked after the alignment is undone, which is why the number itself
    // may take up all 32 bits.
    if (real > (f.extended ? 0x1FFFFFFFu : 0x7FFu)) {
        *what = tr("identifier out of range");
        return Bad;
    }
    f.id = real;

    quint64 len;
    // The length is read as hexadecimal whatever base the identifier and the data use.
    if (!number(x[7].b, x[7].e, 16, 255, &len)) {
        *what = tr("the length is not a hexadecimal number");
        return Bad;
    }
    // A length code above 8 still means eight bytes, so "F" is stored as 8 and eight data bytes
    // are expected below.
    f.len = quint8(len > 8 ? 8 : len);

    const char *p = x[8].b;
    const char *de = x[8].e;
    int n = 0;
    for (;;) {
        const char *tb, *te;
        token(p, de, tb, te);
        if (tb == te) break;
        quint64 byte;
        // Testing n first keeps a ninth byte from being written past the end of f.data.
        if (n == 8 || !number(tb, te, hex ? 16 : 10, 255, &byte)) {
            *what = tr("the data are not bytes");
            return Bad;
        }
        // A remote frame's bytes are checked and counted but not stored; their number must still
        // match the length.
        if (!f.remote) f.data[n] = quint8(byte);
        ++n;
    }
    if (n != f.len) {
        *what = tr("%1 data bytes expected, %2 found").arg(f.len).arg(n);
        return Bad;
    }
    return Frame;
}
