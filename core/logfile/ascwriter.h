#ifndef ASCWRITER_H
#define ASCWRITER_H

#include "logwriter.h"

// The ASCII log of the common bus analysers: a header with the start date, "base hex
// timestamps absolute", then one line per frame with seconds since the start (to the
// microsecond), the channel from 1, the identifier (x after an extended one), Rx or Tx,
// d or r, the length and the data bytes.
class AscWriter : public LogWriter
{
public:
    AscWriter() : LogWriter(Asc) {}

    // The header's date text for a time, in local time: "Tue Dec 15 08:11:14.123 pm 2026".
    static QByteArray dateText(qint64 timeUs);

protected:
    void header(QByteArray &out) override;
    void appendFrame(QByteArray &block, const LogFrame &frame) override;
    void footer(QByteArray &out) override;
};

#endif
