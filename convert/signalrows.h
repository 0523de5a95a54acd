#ifndef SIGNALROWS_H
#define SIGNALROWS_H

#include "logframe.h"

#include <dbc.h>

#include <QByteArray>
#include <unordered_map>
#include <vector>

// Renders decoded signals as rows of the signal table, straight into a byte buffer:
//   time,channel,id,message,signal,raw,value,unit,text
// Numbers are printed exactly (time from the integer microseconds, values in the shortest
// form that reads back to the same number); texts are UTF-8, quoted only where they hold a
// separator, a quote or a line break.
class SignalRows
{
public:
    static const char *header(); // with its line end

    // Appends one row per decoded signal of the frame, in the order given; returns how many.
    int append(QByteArray &out, const LogFrame &frame, const dbc::Message &message,
               const std::vector<dbc::Decoded> &decoded);

    // The cells that need no database, for the tests and other tables.
    static char *putTime(char *p, qint64 us);               // "1700000000.123456"
    static char *putId(char *p, quint32 id, bool extended); // "0x18fef100"
    static char *putRaw(char *p, const dbc::Decoded &d);    // integer, or the float's value
    static char *putDouble(char *p, double v);              // shortest round-trip form

private:
    // A message's names and units, quoted once rather than for every row.
    struct Cells
    {
        QByteArray names; // "message,signal,"
        QByteArray unit;  // ",unit,"
    };
    const std::vector<Cells> &cellsOf(const dbc::Message &message);

    std::unordered_map<const dbc::Message *, std::vector<Cells>> m_cells;
};

#endif
