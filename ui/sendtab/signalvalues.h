// Signal values as the send pages show and take them: typed text to raw values (checked, never
// clamped behind the user's back), raw values to text, start values, and the bytes of a frame
// kept whole when a multiplexer switches to other signals.
#ifndef SIGNALVALUES_H
#define SIGNALVALUES_H

#include <QByteArray>
#include <QString>

#include <vector>

#include "dbc.h"

namespace signalvalues {

// A number as the editor shows it: enough digits to tell values apart, no float noise.
QString numberText(const dbc::Signal &signal, double value);
// The physical value (or its value-table label) and the raw value of a decoded signal.
QString valueText(const dbc::Decoded &decoded);
QString rawText(const dbc::Decoded &decoded);
// "min to max unit", or empty when the file gives no range.
QString rangeText(const dbc::Signal &signal);

// The raw value a signal starts at: GenSigStartValue, else raw 0 moved into min..max.
double startRaw(const dbc::Signal &signal);

// Reads what the user typed (one of the signal's labels, or a physical value) into the raw
// value to send. False with *error set when the text is neither, the value lies outside the
// signal's min..max, or the raw value does not fit the signal's bits. Labels are taken whatever
// the range: the file names those values (often "not available" beyond max) on purpose.
bool parse(const dbc::Signal &signal, const QString &text, double *raw, QString *error);

// Which of the message's signals the frame carries (its multiplexers select); a frame shorter
// than the message reads as padded with 0.
std::vector<bool> presence(const dbc::Message &message, const QByteArray &data);

// Called after a value was written that may have switched multiplexers (before: presence()
// from before the write): clears the bits of signals no longer carried and gives the signals
// newly carried their start values, parents before the signals they select.
void settle(const dbc::Message &message, const std::vector<bool> &before, QByteArray &data);

// The bytes of a message with every carried signal at its start value.
QByteArray startFrame(const dbc::Message &message);

} // namespace signalvalues

#endif
