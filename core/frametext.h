// How a frame becomes text, in one place: identifier alignment (the register form the user can
// choose to see and type), identifier and data cells in HEX or DEC, and fast hex digits for the
// renderers and log writers. The frame table, the CSV file and every log writer use these.
#ifndef FRAMETEXT_H
#define FRAMETEXT_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class CanObjStr;

namespace frametext {

// The identifier as it sits in the controller's identifier registers: a standard identifier
// shifted left by 5 (a 16-bit value), an extended one by 3.
inline quint32 toLeftAligned(quint32 id, bool extended)
{
    return extended ? id << 3 : (id << 5) & 0xFFFFu;
}

// The real identifier from its left-aligned form (bits the form cannot carry are ignored).
inline quint32 fromLeftAligned(quint32 aligned, bool extended)
{
    return extended ? aligned >> 3 : (aligned & 0xFFFFu) >> 5;
}

// Keeps only the bits a left-aligned identifier can carry (0xffe0 / 0xfffffff8).
inline quint32 maskLeftAligned(quint32 aligned, bool extended)
{
    return aligned & (extended ? 0xFFFFFFF8u : 0xFFE0u);
}

// The identifier as the user chose to see it.
inline quint32 shownId(quint32 id, bool extended, bool leftAligned)
{
    return leftAligned ? toLeftAligned(id, extended) : id;
}

// Writes v as exactly `digits` hexadecimal digits at p; returns the end.
inline char *putHex(char *p, quint32 v, int digits, bool upper = false)
{
    const char *hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = hex[v & 15];
        v >>= 4;
    }
    return p + digits;
}

// Writes v in decimal at p; returns the end.
char *putDec(char *p, quint64 v);

// Writes v as exactly `digits` decimal digits (leading zeros); returns the end.
inline char *putDecFixed(char *p, quint32 v, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = char('0' + v % 10);
        v /= 10;
    }
    return p + digits;
}

// Identifier cell: "0x%08x" in HEX, decimal in DEC.
void appendIdCell(QByteArray &out, quint32 shown, bool hex);
QString idCell(quint32 shown, bool hex);

// Data cell: each byte as two lower-case hex digits (HEX) or in decimal (DEC), each followed
// by one blank.
void appendDataCell(QByteArray &out, const quint8 *data, int len, bool hex);
QString dataCell(const quint8 *data, int len, bool hex);

// An interval of adapter stamps (0.1 ms units) in milliseconds with one decimal: "10.0";
// empty when negative (no interval).
QString intervalCell(qint64 tenths);
// A mean interval, rounded to 0.1 ms; empty when negative.
QString intervalCell(double tenths);
// A time of day in 0.1 ms units as "hh:mm:ss:zzz.d", the clock time with the adapter's tenth of
// a millisecond; empty when negative.
QString adapterClockCell(qint64 tenthsOfDay);

// The same cells for a frame already rendered by the buffer (CanObjStr).
quint32 renderedId(const CanObjStr &frame); // the identifier text read back
bool renderedExtended(const CanObjStr &frame);
int renderedData(const CanObjStr &frame, quint8 data[8]); // returns the byte count
QString idCell(const CanObjStr &frame, bool leftAligned, bool hex);
QString dataCell(const CanObjStr &frame, bool hex);

} // namespace frametext

#endif
