/*
 * Turns identifiers, data bytes, intervals and times of day into text, and reads numbers back out
 * of frames that are already text. Digits go into small stack buffers through a pointer that each
 * helper advances and returns; nothing is zero-terminated, so the length is always the distance
 * from the buffer's start.
 */
#include "frametext.h"

#include "canobjstr.h"

namespace frametext {

char *putDec(char *p, quint64 v)
{
    // The largest 64-bit value has 20 digits. They come out lowest first (120 gives 0, 2, 1) and
    // are copied back in reverse; the do-while lets 0 produce one digit.
    char tmp[20];
    int n = 0;
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        *p++ = tmp[--n];
    return p;
}

void appendIdCell(QByteArray &out, quint32 shown, bool hex)
{
    char buf[24];
    char *p = buf;
    if (hex) {
        *p++ = '0';
        *p++ = 'x';
        p = putHex(p, shown, 8);
    } else {
        p = putDec(p, shown);
    }
    out.append(buf, int(p - buf));
}

QString idCell(quint32 shown, bool hex)
{
    QByteArray out;
    appendIdCell(out, shown, hex);
    return QString::fromLatin1(out);
}

void appendDataCell(QByteArray &out, const quint8 *data, int len, bool hex)
{
    // A byte takes at most four characters, "255 " in decimal, and the loop is held to eight
    // bytes; a negative length gives an empty cell.
    char buf[8 * 4];
    char *p = buf;
    for (int i = 0; i < qBound(0, len, 8); ++i) {
        p = hex ? putHex(p, data[i], 2) : putDec(p, data[i]);
        *p++ = ' ';
    }
    out.append(buf, int(p - buf));
}

QString dataCell(const quint8 *data, int len, bool hex)
{
    QByteArray out;
    appendDataCell(out, data, len, hex);
    return QString::fromLatin1(out);
}

QString intervalCell(qint64 tenths)
{
    if (tenths < 0) return QString();
    char buf[24];
    char *p = putDec(buf, quint64(tenths / 10));
    *p++ = '.';
    *p++ = char('0' + tenths % 10);
    return QString::fromLatin1(buf, int(p - buf));
}

QString intervalCell(double tenths)
{
    // Tested before rounding, because -0.3 + 0.5 would truncate to 0 and show "0.0" instead of an
    // empty cell.
    if (tenths < 0) return QString();
    return intervalCell(qint64(tenths + 0.5));
}

QString adapterClockCell(qint64 tenthsOfDay)
{
    if (tenthsOfDay < 0) return QString();
    const qint64 ms = tenthsOfDay / 10;
    char buf[16];
    // The % 100 keeps hours to two digits. 366102345 tenths are 36610234 ms and become
    // "10:10:10:234.5", 14 of the 16 characters.
    char *p = putDecFixed(buf, quint32(ms / 3600000 % 100), 2);
    *p++ = ':';
    p = putDecFixed(p, quint32(ms / 60000 % 60), 2);
    *p++ = ':';
    p = putDecFixed(p, quint32(ms / 1000 % 60), 2);
    *p++ = ':';
    p = putDecFixed(p, quint32(ms % 1000), 3);
    *p++ = '.';
    *p++ = char('0' + tenthsOfDay % 10);
    return QString::fromLatin1(buf, int(p - buf));
}

static int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

quint32 renderedId(const CanObjStr &frame)
{
    QString t = frame.id.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) t = t.mid(2);
    bool ok = false;
    const quint32 v = t.toUInt(&ok, 16);
    // Unreadable text yields 0, the same as a real identifier 0; idCell therefore checks for an
    // empty text itself.
    return ok ? v : 0;
}

bool renderedExtended(const CanObjStr &frame)
{
    return frame.type != QLatin1String("Standard");
}

// Pairs up hex digits, and any other character drops a half-finished pair: "1 23" gives the single
// byte 0x23. Bytes after the eighth are ignored, and entries of data from the returned count on
// are not written.
int renderedData(const CanObjStr &frame, quint8 data[8])
{
    int n = 0;
    int hi = -1;
    for (const QChar c : frame.data) {
        const int d = hexDigit(c);
        if (d < 0) {
            hi = -1;
            continue;
        }
        if (hi < 0) {
            hi = d;
        } else {
            if (n < 8) data[n++] = quint8(hi << 4 | d);
            hi = -1;
        }
    }
    return n;
}

QString idCell(const CanObjStr &frame, bool leftAligned, bool hex)
{
    if (frame.id.trimmed().isEmpty()) return QString();
    return idCell(shownId(renderedId(frame), renderedExtended(frame), leftAligned), hex);
}

QString dataCell(const CanObjStr &frame, bool hex)
{
    if (hex) return frame.data;
    quint8 data[8];
    const int n = renderedData(frame, data);
    return dataCell(data, n, false);
}

} // namespace frametext
