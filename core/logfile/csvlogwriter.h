#ifndef CSVLOGWRITER_H
#define CSVLOGWRITER_H

#include "csvline.h"
#include "logwriter.h"

// The program's own CSV file, as the Save button writes it, for frames streamed to a file:
// the same header and lines, numbered from 0 in the order written, with the display settings
// of the moment.
class CsvLogWriter : public LogWriter
{
public:
    CsvLogWriter() : LogWriter(Csv) {}

protected:
    void header(QByteArray &out) override;
    void appendFrame(QByteArray &block, const LogFrame &frame) override;

private:
    csvline::Words m_words;
    csvline::Base m_base;
    qint64 m_index = 0;
    qint64 m_utcOffsetMs = 0;
};

#endif
