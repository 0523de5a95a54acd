#ifndef ASCREADER_H
#define ASCREADER_H

#include "textlogreader.h"

#include <QCoreApplication>

// The ASCII log of the bus analysers, as they and the converters of the open tools write it:
// a header ("date ...", "base hex|dec timestamps absolute|relative"), an optional "Begin
// Triggerblock <date>", then lines "   0.001234 1  123x  Rx   d 8 11 22 ..." (channel from 1,
// x after an extended identifier, r for a remote frame). Error frames, status, statistics
// and comments are passed over. The start is the trigger block's date, else the header's.
class AscReader : public TextLogReader
{
    Q_DECLARE_TR_FUNCTIONS(LogReader)

public:
    AscReader() : TextLogReader(LogWriter::Asc) {}

    // A date as the header writes it ("Tue Dec 15 08:11:14.123 pm 2026", 24-hour clock and
    // no milliseconds too), local time, as microseconds since 1970 UTC; false when it is none.
    static bool parseDate(const QByteArray &text, qint64 *us);

protected:
    bool begin(const QString &path) override;
    LineKind parseLine(const char *b, const char *e, LogFrame &f, QString *what) override;

private:
    // Header and trigger-block lines; true when the line is one.
    bool headerLine(const char *b, const char *e);

    int m_base = 16;
    bool m_relative = false;
    bool m_triggerSeen = false;
    qint64 m_lastUs = 0; // the previous event's time, for relative time stamps
};

#endif
