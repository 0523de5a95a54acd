/*
 * Reads an ASC log line by line on top of TextLogReader. begin consumes the header, which settles
 * the start time, the number base and whether times are relative; parseLine then turns each later
 * line into a frame, a skip or an error with its reason. Both use headerLine, so header and
 * trigger-block lines in the middle of the log still take effect. Times are added up in
 * microseconds from m_startUs.
 */
#include "ascreader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QtNumeric>

using namespace textparse;

// Splits on blanks into weekday, month, day, time and then either the year or an am/pm marker
// followed by the year. The weekday is not checked. *us is written only on success, so a caller
// keeps its earlier value after a failure.
bool AscReader::parseDate(const QByteArray &text, qint64 *us)
{
    // Month names in English, and the German ones that differ, as the analysers write them.
    static const char *const months[][2] = {{"jan", nullptr}, {"feb", nullptr}, {"mar", "m\xc3\xa4r"},
                                            {"apr", nullptr}, {"may", "mai"},   {"jun", nullptr},
                                            {"jul", nullptr}, {"aug", nullptr}, {"sep", nullptr},
                                            {"oct", "okt"},   {"nov", nullptr}, {"dec", "dez"}};
    const QList<QByteArray> t = text.simplified().split(' ');
    if (t.size() < 5) return false;
    int month = 0;
    // The umlaut takes two bytes in UTF-8, so that name needs four bytes where the others need
    // three. Longer names are cut down the same way: "March" is compared as "mar".
    const QByteArray m = t[1].left(t[1].startsWith("M\xc3") || t[1].startsWith("m\xc3") ? 4 : 3).toLower();
    for (int i = 0; i < 12 && !month; ++i)
        if (m == months[i][0] || (months[i][1] && m == months[i][1])) month = i + 1;
    bool ok = false;
    const int day = t[2].toInt(&ok);
    if (!month || !ok) return false;
    const QList<QByteArray> hms = t[3].split(':');
    if (hms.size() != 3) return false;
    int hour = hms[0].toInt(&ok);
    if (!ok) return false;
    const int minute = hms[1].toInt(&ok);
    if (!ok) return false;
    const QList<QByteArray> sf = hms[2].split('.');
    const int second = sf[0].toInt(&ok);
    if (!ok) return false;
    int ms = 0;
    if (sf.size() > 1) {
        // Padding and cutting give exactly three digits: "5" becomes 500 ms and "123456" becomes
        // 123 ms.
        const QByteArray frac = (sf[1] + "000").left(3);
        ms = frac.toInt(&ok);
        if (!ok) return false;
    }
    int yearIndex = 4;
    const QByteArray ampm = t[4].toLower();
    if (ampm == "am" || ampm == "pm") {
        // 12 am becomes hour 0 and 12 pm stays 12, while 8 pm becomes 20.
        if (hour == 12) hour = 0;
        if (ampm == "pm") hour += 12;
        yearIndex = 5;
    }
    if (t.size() <= yearIndex) return false;
    const int year = t[yearIndex].toInt(&ok);
    if (!ok) return false;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    // Qt makes an impossible time ("13:00:00 pm") midnight of a valid date: not that date.
    if (!date.isValid() || !time.isValid()) return false;
    const QDateTime dt(date, time);
    if (!dt.isValid()) return false;
    // Some 292,000 years from 1970 on, microseconds no longer fit.
    qint64 v;
    if (qMulOverflow(dt.toMSecsSinceEpoch(), qint64(1000), &v)) return false;
    *us = v;
    return true;
}

bool AscReader::begin(const QString &path)
{
    // Starts from the defaults each time, so nothing carries over from a file read before.
    m_base = 16;
    m_relative = false;
    m_triggerSeen = false;
    m_lastUs = 0;
    // A file without a date starts when it was last written.
    m_startUs = QFileInfo(path).lastModified().toMSecsSinceEpoch() * 1000;
    // The header: every line up to the first that is not part of it.
    const char *b;
    const char *e;
    while (nextLine(b, e)) {
        const char *p = b;
        skipSpaces(p, e);
        if (p == e) continue;
        if (!headerLine(p, e)) {
            // This line is the first event and has to go back, or parseLine would never see it.
            unreadLine();
            break;
        }
    }
    m_startKnown = true;
    return true;
}

// Besides recognising a line it applies it, changing the base, the time mode or the start. A date
// that cannot be parsed still counts as a header line and leaves the start as it was.
bool AscReader::headerLine(const char *p, const char *e)
{
    const char *wb, *we;
    const char *rest = p;
    token(rest, e, wb, we);
    if (we - wb >= 2 && wb[0] == '/' && wb[1] == '/') return true;
    if (equalsNoCase(wb, we, "date")) {
        qint64 us;
        // Once a trigger block has given the start, a later "date" line no longer moves it.
        if (!m_triggerSeen && parseDate(QByteArray(rest, int(e - rest)), &us)) m_startUs = us;
        return true;
    }
    if (equalsNoCase(wb, we, "base")) {
        const char *b2, *e2;
        token(rest, e, b2, e2);
        // Anything but "dec", even a missing word, means hexadecimal.
        m_base = equalsNoCase(b2, e2, "dec") ? 10 : 16;
        token(rest, e, b2, e2); // "timestamps"
        token(rest, e, b2, e2);
        m_relative = equalsNoCase(b2, e2, "relative");
        return true;
    }
    if (equalsNoCase(wb, we, "internal") || equalsNoCase(wb, we, "no")) return true;
    if (equalsNoCase(wb, we, "begin")) {
        const char *b2, *e2;
        token(rest, e, b2, e2); // "Triggerblock"
        qint64 us;
        // The first trigger block's date is the start; later blocks count on from it.
        if (!m_triggerSeen && parseDate(QByteArray(rest, int(e - rest)), &us)) {
            m_startUs = us;
            m_triggerSeen = true;
        }
        return true;
    }
    if (equalsNoCase(wb, we, "end")) return true;
    return false;
}

TextLogReader::LineKind AscReader::parseLine(const char *p, const char *e, LogFrame &f, QString *what)
{
    skipSpaces(p, e);
    if (p == e) return Skip;
    // Events begin with their time, so a line without a leading digit can only be a header line or
    // an error.
    if (*p < '0' || *p > '9') {
        if (headerLine(p, e)) return Skip;
        *what = tr("not a line of an ASC log");
        return Bad;
    }
    const char *tb, *te;
    token(p, e, tb, te);
    qint64 t;
    if (!seconds(tb, te, &t)) {
        *what = tr("the time is not a number of seconds");
        return Bad;
    }
    // With the previous event at 2000 µs, a relative time of 0.001 s gives 3000 µs.
    if (m_relative && qAddOverflow(t, m_lastUs, &t)) {
        *what = tr("the time is out of range");
        return Bad;
    }
    // Stored before the line is known to be a frame: skipped events advance relative time too, and
    // without them later frames would come out too early.
    m_lastUs = t;

    // A frame is "channel identifier Rx|Tx ..."; any other event is passed over. A line that
    // stops before it says what it is was cut short.
    const char *cb, *ce, *ib, *ie, *db, *de;
    token(p, e, cb, ce);
    quint64 channel;
    token(p, e, ib, ie);
    token(p, e, db, de);
    // Cut short means no word after the time, a channel with nothing behind it, or a channel with
    // one word only. An ErrorFrame may end there. Text such as "Start of measurement" has no
    // channel number and is skipped below.
    if (cb == ce || (ib == ie && number(cb, ce, 10, 256, &channel)) ||
        (db == de && !equalsNoCase(ib, ie, "ErrorFrame") && number(cb, ce, 10, 256, &channel))) {
        *what = tr("the line ends early");
        return Bad;
    }
    if (!number(cb, ce, 10, 256, &channel)) return Skip;
    const bool rx = equalsNoCase(db, de, "Rx");
    if (!rx && !equalsNoCase(db, de, "Tx")) {
        // "R" or "T" alone at the end: the direction was cut.
        if (de - db == 1 && (*db == 'R' || *db == 'T') && (skipSpaces(p, e), p == e)) {
            *what = tr("the line ends early");
            return Bad;
        }
        return Skip;
    }
    // Channels count from 1 in the file and from 0 in the frame; 256 becomes 255, the most the
    // field holds, and 0 stays 0.
    f.channel = quint8(channel > 0 ? channel - 1 : 0);
    if (qAddOverflow(m_startUs, t, &f.timeUs)) {
        *what = tr("the time is out of range");
        return Bad;
    }
    f.tx = !rx;
    f.extended = ie > ib && (ie[-1] == 'x' || ie[-1] == 'X');
    quint64 id;
    // The trailing x only marks the identifier as extended and is left out of the number. It also
    // picks the limit, so "800" without an x is refused in a hex log.
    if (!number(ib, f.extended ? ie - 1 : ie, m_base, f.extended ? 0x1FFFFFFFu : 0x7FFu, &id)) {
        *what = f.extended ? tr("the identifier is not an extended identifier")
                           : tr("the identifier is not a standard identifier");
        return Bad;
    }
    f.id = quint32(id);

    const char *kb, *ke, *lb, *le;
    token(p, e, kb, ke);
    const bool remote = equalsNoCase(kb, ke, "r");
    if (!remote && !equalsNoCase(kb, ke, "d")) {
        *what = tr("\"d\" or \"r\" expected after the direction");
        return Bad;
    }
    f.remote = remote;
    token(p, e, lb, le);
    quint64 dlc = 0;
    if (lb == le) {
        // An older remote frame gives no length.
        if (remote) return Frame;
        *what = tr("the length is missing");
        return Bad;
    }
    if (!number(lb, le, m_base, 15, &dlc)) {
        *what = tr("the length is not a number from 0 to 15");
        return Bad;
    }
    // Classic CAN carries at most eight data bytes, so length codes 9 to 15 mean 8, and eight
    // bytes must then follow on the line.
    f.len = quint8(dlc > 8 ? 8 : dlc);
    if (remote) return Frame;
    for (int i = 0; i < f.len; ++i) {
        const char *xb, *xe;
        token(p, e, xb, xe);
        quint64 byte;
        // Here i is the number of bytes already read, which is what the message reports as found.
        if (xb == xe) {
            *what = tr("%1 data bytes expected, %2 found").arg(f.len).arg(i);
            return Bad;
        }
        if (!number(xb, xe, m_base, 255, &byte)) {
            *what = tr("data byte %1 is not a byte").arg(i + 1);
            return Bad;
        }
        f.data[i] = quint8(byte);
    }
    // What may follow (length, bit count, identifier in decimal) is not needed.
    return Frame;
}
