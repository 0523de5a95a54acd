// Text helpers shared by the two send pages and the task file: how a typed data field and a
// typed identifier become frame bytes, and how they are shown again.
#ifndef SENDTEXT_H
#define SENDTEXT_H

#include <QString>
#include <QtGlobal>

// Splits text at single blanks; each piece's last two characters are read as a signed hex
// number whose low byte is the next data byte. Pieces that do not convert are skipped; at most
// 8 bytes are taken. Writes the bytes to data[0..n-1] and returns n (0..8).
int sendDataFromText(const QString &text, quint8 data[8]);

// The first len bytes as "%02x" separated by single blanks (empty for len 0).
QString sendDataToText(const quint8 data[8], int len);

// The whole text as an unsigned hex number; text that does not convert gives 0.
quint32 sendIdFromText(const QString &text);

// "%08x" for an extended identifier, "%04x" for a standard one.
QString sendIdToText(quint32 id, bool extended);

// Whether a right-aligned identifier fits its frame format (0x7ff / 0x1fffffff).
bool sendIdInRange(quint32 id, bool extended);

#endif
