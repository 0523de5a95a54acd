#ifndef CSVLOGREADER_H
#define CSVLOGREADER_H

#include "csvline.h"
#include "textlogreader.h"

#include <QCoreApplication>

// The program's own CSV file, as the Save button and the recorder write it, with the display
// settings of the moment: identifiers in HEX ("0x...") or DEC, right- or left-aligned (from
// the header), data bytes in the same base, and clock times "hh:mm:ss:zzz" or comparative
// times "hh:mm:ss.mmm.t" ("NULL" for a sent frame, which keeps the time before it). The file
// names no channel (all frames are channel 0) and no date: times fall on the day the file
// was last written.
class CsvLogReader : public TextLogReader
{
    Q_DECLARE_TR_FUNCTIONS(LogReader)

public:
    CsvLogReader() : TextLogReader(LogWriter::Csv) {}

    // Whether a line is the file's header, in English or in the user's language.
    static bool isHeader(const QByteArray &line);

protected:
    bool begin(const QString &path) override;
    LineKind parseLine(const char *b, const char *e, LogFrame &f, QString *what) override;

private:
    csvline::Words m_words;
    bool m_leftAligned = false;
    qint64 m_dayUs = 0;   // local midnight of the file's day
    qint64 m_lastUs = -1; // the previous frame's time
    qint64 m_lastClock = -1;
    QByteArray m_scratch; // a quoted field without its quotes
};

#endif
