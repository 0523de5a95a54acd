#ifndef CANDUMPWRITER_H
#define CANDUMPWRITER_H

#include "logwriter.h"

#include <vector>

// The compact log of the Linux CAN tools: "(seconds.micros) canN ID#DATA", three hex digits
// for a standard identifier and eight for an extended one, "R" and the length for a remote
// frame, and a trailing " T" on frames the analyser sent.
class CandumpWriter : public LogWriter
{
public:
    CandumpWriter() : LogWriter(Candump) {}

protected:
    void header(QByteArray &out) override;
    void appendFrame(QByteArray &block, const LogFrame &frame) override;

private:
    std::vector<QByteArray> m_names; // per channel, worked out once per file
};

#endif
