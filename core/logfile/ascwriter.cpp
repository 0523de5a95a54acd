/*
 * Produces the text of an ASC log: a header with the start date, one line per frame and a closing
 * line. Frame times count from the same startUs that the header prints, and identifiers, lengths
 * and data are in hex to match its base line.
 */
#include "ascwriter.h"

#include "frametext.h"

#include <cstring>
#include <QDateTime>
#include <QLocale>

QByteArray AscWriter::dateText(qint64 timeUs)
{
    // The date carries milliseconds only; the remaining microseconds of the start are dropped.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(timeUs / 1000);
    // Names and the am/pm marker in English whatever the user's locale.
    return QLocale::c().toString(t, QStringLiteral("ddd MMM d hh:mm:ss.zzz ap yyyy")).toLatin1();
}

void AscWriter::header(QByteArray &out)
{
    const QByteArray date = dateText(startUs());
    out += "date " + date + "\n";
    out += "base hex  timestamps absolute\n";
    out += "no internal events logged\n";
    out += "Begin Triggerblock " + date + "\n";
    out += "   0.000000 Start of measurement\n";
}

void AscWriter::appendFrame(QByteArray &block, const LogFrame &f)
{
    using frametext::putDec;
    using frametext::putHex;
    char buf[128];
    char *p = buf;
    const qint64 t = sinceStart(f);
    // Seconds right-aligned in four places, as the analysers write them.
    char secs[24];
    char *e = putDec(secs, quint64(t / 1000000));
    // 12 s becomes "  12"; from 10000 s on there is no padding and the columns move right.
    for (int pad = 4 - int(e - secs); pad > 0; --pad)
        *p++ = ' ';
    memcpy(p, secs, size_t(e - secs));
    p += e - secs;
    *p++ = '.';
    p = frametext::putDecFixed(p, quint32(t % 1000000), 6);
    *p++ = ' ';
    p = putDec(p, quint64(f.channel) + 1);
    *p++ = ' ';
    *p++ = ' ';
    // Identifier in a field of 15.
    char *id = p;
    int digits = 1;
    const quint32 v = f.id & (f.extended ? 0x1FFFFFFFu : 0x7FFu);
    // Finds the digits needed without leading zeros: 3 for 0x123, 1 for 0. The limit of 8 also
    // keeps the shift below 32 bits, where it would be undefined.
    while (digits < 8 && (v >> (4 * digits)))
        ++digits;
    p = putHex(p, v, digits, true);
    if (f.extended) *p++ = 'x';
    while (p - id < 15)
        *p++ = ' ';
    *p++ = ' ';
    memcpy(p, f.tx ? "Tx   " : "Rx   ", 5);
    p += 5;
    *p++ = f.remote ? 'r' : 'd';
    *p++ = ' ';
    p = putHex(p, f.len & 0xF, 1, true);
    if (!f.remote) {
        // Stops at the eight bytes a frame holds, even if the length digit written above is
        // larger.
        for (int i = 0; i < f.len && i < 8; ++i) {
            *p++ = ' ';
            p = putHex(p, f.data[i], 2, true);
        }
    }
    *p++ = '\n';
    block.append(buf, int(p - buf));
}

void AscWriter::footer(QByteArray &out)
{
    out += "End TriggerBlock\n";
}
