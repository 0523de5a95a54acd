/*
 * Checks typed text as a bounded hexadecimal number, so an edit that cannot be one is refused at
 * once.
 */
#include "uchexvalidator.h"

UcHexValidator::UcHexValidator(int width, quint32 maximum, QObject *parent)
    : QValidator(parent), m_width(width), m_maximum(maximum)
{
}

QValidator::State UcHexValidator::validate(QString &input, int &) const
{
    if (input.isEmpty()) return Intermediate;
    if (input.size() > m_width) return Invalid;
    // toULongLong alone would take a sign or a "0x" prefix.
    for (QChar c : input) {
        const QChar l = c.toLower();
        if (!(l.isDigit() && l.unicode() < 128) && !(l >= QLatin1Char('a') && l <= QLatin1Char('f')))
            return Invalid;
    }
    bool ok = false;
    // With a maximum of 0x7FF, "7ff" is 2047 and passes, while "800" is 2048 and is refused.
    const qulonglong value = input.toULongLong(&ok, 16);
    return ok && value <= m_maximum ? Acceptable : Invalid;
}
