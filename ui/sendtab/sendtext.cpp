/*
 * Turns typed data bytes and identifiers into numbers and back; input that does not convert is
 * skipped or read as 0 without an error.
 */
#include "sendtext.h"

#include <QStringList>

int sendDataFromText(const QString &text, quint8 data[8])
{
    int n = 0;
    const QStringList pieces = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    for (const QString &piece : pieces) {
        if (n == 8) break;
        bool ok = false;
        // "123" gives 0x23 and "-1" gives 0xff. Doubled blanks leave empty pieces, which fail to
        // convert and take no byte.
        const int value = piece.right(2).toInt(&ok, 16);
        if (!ok) continue;
        data[n++] = quint8(value & 0xff);
    }
    return n;
}

QString sendDataToText(const quint8 data[8], int len)
{
    QString text;
    for (int i = 0; i < len && i < 8; ++i) {
        if (i) text += QLatin1Char(' ');
        text += QStringLiteral("%1").arg(data[i], 2, 16, QLatin1Char('0'));
    }
    return text;
}

quint32 sendIdFromText(const QString &text)
{
    bool ok = false;
    const uint id = text.toUInt(&ok, 16);
    return ok ? id : 0;
}

QString sendIdToText(quint32 id, bool extended)
{
    // The width is a minimum: a standard 0x12345 still shows all five digits.
    return QStringLiteral("%1").arg(id, extended ? 8 : 4, 16, QLatin1Char('0'));
}

bool sendIdInRange(quint32 id, bool extended)
{
    return id <= (extended ? 0x1FFFFFFFu : 0x7FFu);
}
