#ifndef TEXTHELPERS_H
#define TEXTHELPERS_H

#include <QBitArray>
#include <QString>

// The low 32 bits of value as eight upper-case hexadecimal digits.
QString getCanCodeFromLL(long long value);

// Parses count bytes of two hexadecimal digits each from the NUL-terminated src into dst,
// skipping one character after each pair when separator is 1. Returns 0 on success, 1 at
// the first character that is not a hexadecimal digit; the end of the text counts as such,
// so a text shorter than count asks for fails and nothing past it is read.
int strtodata(const char *src, unsigned char *dst, int count, int separator);

// Bit i of the array is bit i of the byte.
QBitArray chartoBitArray(unsigned char byte);

// Comparative time of a frame: the time-stamp text (hexadecimal, 0x allowed, units of
// 0.1 ms) less the reference, as "hh:mm:ss.mmm.t"; hours count on past 24 rather than wrap.
// Frames not received ("Rx") keep their text. A stamp below the reference (the device clock
// was reset) gives a negative time with a leading '-'; a text that is not a 32-bit
// hexadecimal number is returned unchanged.
QString gSettleTime(const QString &direction, const QString &timeStamp, int reference);

#endif
