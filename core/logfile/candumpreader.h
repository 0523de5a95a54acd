#ifndef CANDUMPREADER_H
#define CANDUMPREADER_H

#include "textlogreader.h"

#include <QCoreApplication>

// The compact log of the Linux CAN tools: "(seconds.micros) iface ID#DATA", "R" and an
// optional length for a remote frame, an optional trailing "T" or "R" for the direction.
// The channel is the number the interface name ends in (can0, vcan0: 0; can1: 1). Error
// frames and CAN FD frames hold nothing a classic frame can show and are passed over.
class CandumpReader : public TextLogReader
{
    Q_DECLARE_TR_FUNCTIONS(LogReader)

public:
    CandumpReader() : TextLogReader(LogWriter::Candump) {}

protected:
    LineKind parseLine(const char *b, const char *e, LogFrame &f, QString *what) override;
};

#endif
