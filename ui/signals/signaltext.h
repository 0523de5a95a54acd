// Signal values as the signal views show them.
#ifndef SIGNALTEXT_H
#define SIGNALTEXT_H

#include <QString>
#include <QtGlobal>

#include "dbc.h"

namespace signaltext {

// Decimals that show a value of this signal without losing or inventing precision: those of
// its factor and offset (0.01 → 2), at most 6; -1 for a float signal (shown with 7 digits).
int decimals(const dbc::Signal &signal);
// A physical value with the decimals given by decimals().
QString value(double value, int decimals);
// The raw value: the integer for integer signals, the number for float ones.
QString raw(const dbc::Signal &signal, qint64 raw, quint64 rawBits, double rawValue);
// A frame identifier: "0x0C0" (standard), "0x18FEF100" (extended).
QString id(quint32 id, bool extended);
inline QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

} // namespace signaltext

#endif
