/*
 * Formats signal values and frame identifiers for display; decimals() derives the precision from a
 * signal's scaling and value() applies it, with -1 passed between them to mean a float signal.
 */
#include "signaltext.h"

#include <algorithm>
#include <cmath>

namespace signaltext {

namespace {
// Returns the first digit count at which x times that power of ten is whole within a small
// tolerance: 0.25 gives 0.25, 2.5, then 25, so 2.
int decimalsOf(double x)
{
    x = std::fabs(x);
    for (int d = 0; d < 6; ++d) {
        const double scaled = x * std::pow(10.0, d);
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) return d;
    }
    return 6;
}
} // namespace

int decimals(const dbc::Signal &signal)
{
    if (signal.isFloat()) return -1;
    return std::max(decimalsOf(signal.factor), decimalsOf(signal.offset));
}

QString value(double value, int decimals)
{
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (decimals < 0) return QString::number(value, 'g', 7);
    // No "-0" for a value that rounds to zero.
    const double scale = std::pow(10.0, decimals);
    // With two decimals, -0.004 scales to -0.4 and rounds to zero, so it shows as "0.00".
    if (std::round(value * scale) == 0) value = 0;
    return QString::number(value, 'f', decimals);
}

QString raw(const dbc::Signal &signal, qint64 raw, quint64 rawBits, double rawValue)
{
    if (signal.isFloat()) return QString::number(rawValue, 'g', 9);
    // Unsigned values above INT64_MAX: the bits are the value.
    if (!signal.isSigned() && raw < 0) return QString::number(rawBits);
    return QString::number(raw);
}

QString id(quint32 id, bool extended)
{
    // toUpper() also raises the prefix, hence the replacement: 0xC0 goes from "0x0c0" through
    // "0X0C0" to "0x0C0".
    return QStringLiteral("0x%1")
        .arg(id, extended ? 8 : 3, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QLatin1String("0X"), QLatin1String("0x"));
}

} // namespace signaltext
