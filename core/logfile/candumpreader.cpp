/*
 * Parses one candump line from left to right: time, interface, identifier and data, then an
 * optional direction. Each step moves p past what it took, and the first that doesn't fit sets
 * *what and returns Bad. Blank lines, CAN FD and error frames return Skip. Fields a line doesn't
 * mention, such as remote or tx, are left untouched, so f must arrive with its defaults.
 */
#include "candumpreader.h"

#include <QCoreApplication>

using namespace textparse;

TextLogReader::LineKind CandumpReader::parseLine(const char *p, const char *e, LogFrame &f, QString *what)
{
    skipSpaces(p, e);
    if (p == e) return Skip;
    if (*p != '(') {
        *what = tr("not a candump frame: it does not start with \"(\"");
        return Bad;
    }
    const char *close = ++p;
    while (close < e && *close != ')')
        ++close;
    if (close == e || !seconds(p, close, &f.timeUs)) {
        *what = tr("the time is not \"(seconds.microseconds)\"");
        return Bad;
    }
    p = close + 1;

    const char *ib, *ie;
    token(p, e, ib, ie);
    if (ib == ie) {
        *what = tr("the interface name is missing");
        return Bad;
    }
    // The channel is the number the interface name ends in.
    const char *digits = ie;
    // Walks back over the trailing digits: "can12" gives 12, and a name without any leaves channel
    // 0.
    while (digits > ib && digits[-1] >= '0' && digits[-1] <= '9')
        --digits;
    quint64 channel = 0;
    if (digits < ie && !number(digits, ie, 10, 255, &channel)) {
        *what = tr("the interface number is above 255");
        return Bad;
    }
    f.channel = quint8(channel);

    const char *fb, *fe;
    token(p, e, fb, fe);
    const char *hash = fb;
    while (hash < fe && *hash != '#')
        ++hash;
    quint64 id = 0;
    if (hash == fe || !number(fb, hash, 16, 0xFFFFFFFFu, &id)) {
        *what = tr("no identifier before \"#\"");
        return Bad;
    }
    const char *d = hash + 1;
    // "##": CAN FD; an identifier with the error flag: an error frame.
    if ((d < fe && *d == '#') || (id & 0x20000000u)) return Skip;
    // The number of digits decides, not the value: "123" is standard while "00000123" is extended,
    // and "800" is a standard identifier out of range. The skip above has to come first, because
    // an error flag would also fail this range check.
    f.extended = hash - fb > 3;
    if (id > (f.extended ? 0x1FFFFFFFu : 0x7FFu)) {
        *what = tr("identifier out of range");
        return Bad;
    }
    f.id = quint32(id);
    if (d < fe && (*d == 'R' || *d == 'r')) {
        f.remote = true;
        quint64 len = 0;
        // A bare "R" means length 0; "R8" is the longest accepted.
        if (d + 1 < fe && !number(d + 1, fe, 16, 8, &len)) {
            *what = tr("bad length after \"R\"");
            return Bad;
        }
        f.len = quint8(len);
    } else {
        int n = 0;
        // Pairs of hex digits; "_" and a digit after the data give a length above 8 (ignored).
        while (d < fe && *d != '_') {
            const int hi = hexDigit(*d);
            // An odd digit at the end has no partner, so lo is -1 and "ABC" is refused at its "C".
            const int lo = d + 1 < fe ? hexDigit(d[1]) : -1;
            if (hi < 0 || lo < 0) {
                *what = tr("the data is not pairs of hexadecimal digits");
                return Bad;
            }
            if (n == 8) {
                *what = tr("more than eight data bytes");
                return Bad;
            }
            f.data[n++] = quint8(hi << 4 | lo);
            d += 2;
        }
        f.len = quint8(n);
    }

    const char *tb, *te;
    token(p, e, tb, te);
    if (tb < te) {
        if (te - tb != 1 || (*tb != 'T' && *tb != 'R')) {
            *what = tr("unexpected text after the frame");
            return Bad;
        }
        // "R" means received here, unlike the "R" after "#", which marks a remote frame.
        f.tx = *tb == 'T';
        skipSpaces(p, e);
        if (p < e) {
            *what = tr("unexpected text after the frame");
            return Bad;
        }
    }
    return Frame;
}
