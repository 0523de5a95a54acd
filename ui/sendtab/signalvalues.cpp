/*
 * Converts between typed text, physical values and the raw numbers a signal's bits hold, and keeps
 * a message's bytes consistent when multiplexers switch. Physical is raw * factor + offset. To
 * change a signal, a caller gets the raw value from parse, takes presence before writing it, and
 * passes that result to settle afterwards. settle clears the signals that dropped out and fills
 * the new ones from startRaw; startFrame runs it on a zeroed frame with nothing present before.
 */
#include "signalvalues.h"

#include "signals/signaltext.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace signalvalues {

namespace {

double factorOf(const dbc::Signal &signal)
{
    // A factor of 0 would make every value the offset; read it as 1 rather than divide by 0.
    return signal.factor != 0.0 ? signal.factor : 1.0;
}

bool hasRange(const dbc::Signal &signal)
{
    // Equal or reversed limits count as no range, so a signal with 0 and 0 takes any value its
    // bits can hold.
    return signal.minimum < signal.maximum;
}

// Slack for range checks, scaled to the larger limit but at least 1e-9: limits of 0 and 8000 give
// 8e-6. Without it, floating-point rounding could refuse a value typed exactly at a limit.
double tolerance(const dbc::Signal &signal)
{
    return 1e-9 * std::max({1.0, std::fabs(signal.minimum), std::fabs(signal.maximum)});
}

// The raw values the signal's bits hold.
void bitLimits(const dbc::Signal &signal, double *low, double *high)
{
    if (signal.type == dbc::ValueType::Float) {
        *low = -FLT_MAX;
        *high = FLT_MAX;
        return;
    }
    if (signal.type == dbc::ValueType::Double) {
        *low = -DBL_MAX;
        *high = DBL_MAX;
        return;
    }
    // 8 bits give -128 to 127 when signed and 0 to 255 when unsigned.
    const int bits = std::clamp(signal.length, 1, 64);
    if (signal.isSigned()) {
        *low = -std::ldexp(1.0, bits - 1);
        *high = std::ldexp(1.0, bits - 1) - 1;
    } else {
        *low = 0;
        *high = std::ldexp(1.0, bits) - 1;
    }
}

double physical(const dbc::Signal &signal, double raw)
{
    return raw * factorOf(signal) + signal.offset;
}

bool fitsBits(const dbc::Signal &signal, double raw)
{
    double low = 0, high = 0;
    bitLimits(signal, &low, &high);
    return raw >= low && raw <= high;
}

} // namespace

QString numberText(const dbc::Signal &signal, double value)
{
    // Seven digits suit single precision: a float 0.1 widened to double shows as 0.1, not
    // 0.100000001490116.
    if (signal.type == dbc::ValueType::Float) return QString::number(value, 'g', 7);
    // Below 9.0e15, just under 2^53, a double holds whole numbers exactly, so the cast loses
    // nothing and large values show without an exponent.
    if (value == std::floor(value) && std::fabs(value) < 9.0e15) return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString valueText(const dbc::Decoded &decoded)
{
    if (decoded.text) return QString::fromStdString(*decoded.text);
    return numberText(*decoded.signal, decoded.value);
}

QString rawText(const dbc::Decoded &decoded)
{
    const dbc::Signal &signal = *decoded.signal;
    if (signal.isFloat()) return numberText(signal, decoded.rawValue);
    return signaltext::raw(signal, decoded.raw, decoded.rawBits, decoded.rawValue);
}

QString rangeText(const dbc::Signal &signal)
{
    if (!hasRange(signal)) return QString();
    QString text = QCoreApplication::translate("UcSignalEditor", "%1 to %2")
                       .arg(numberText(signal, signal.minimum), numberText(signal, signal.maximum));
    if (!signal.unit.empty()) text += QLatin1Char(' ') + QString::fromStdString(signal.unit);
    return text;
}

double startRaw(const dbc::Signal &signal)
{
    // The file's start value is taken as it is, with no check against range or bits.
    if (signal.startValue) return *signal.startValue;
    if (!hasRange(signal)) return 0;
    // Raw 0 stands for the physical value offset, so that is what must lie in the range.
    const double zero = signal.offset;
    const double eps = tolerance(signal);
    if (zero >= signal.minimum - eps && zero <= signal.maximum + eps) return 0;
    const bool below = zero < signal.minimum;
    const double target = below ? signal.minimum : signal.maximum;
    double raw = (target - signal.offset) / factorOf(signal);
    if (!signal.isFloat()) {
        // Round into the range, not out of it.
        const bool up = below == (factorOf(signal) > 0);
        // With a positive factor the minimum needs rounding up and the maximum rounding down; a
        // negative factor swaps this. Minimum 5, factor 2 and offset 0 give 2.5, so raw 3
        // (physical 6), as raw 2 would be 4. The 1e-9 stops a quotient a hair past a whole number
        // from moving a full step.
        raw = up ? std::ceil(raw - 1e-9) : std::floor(raw + 1e-9);
    }
    double low = 0, high = 0;
    bitLimits(signal, &low, &high);
    // A range can be wider than the bits, in which case the bit limits win.
    return std::clamp(raw, low, high);
}

// Tries labels first, then a number, which must pass the range check, rounding and the bit check
// in that order. *raw is written only on success.
bool parse(const dbc::Signal &signal, const QString &text, double *raw, QString *error)
{
    const QString name = QString::fromStdString(signal.name);
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        *error = QCoreApplication::translate("UcSignalEditor", "%1: enter a value.").arg(name);
        return false;
    }

    auto label = [&](Qt::CaseSensitivity cs) -> const std::int64_t * {
        for (const auto &entry : signal.values)
            if (QString::fromStdString(entry.second).compare(typed, cs) == 0) return &entry.first;
        return nullptr;
    };
    // An exact match goes first so that labels differing only in case, such as "On" and "ON", stay
    // distinct. As labels precede numbers, a label "1" gives its own key, not the physical value
    // 1.
    const std::int64_t *key = label(Qt::CaseSensitive);
    if (!key) key = label(Qt::CaseInsensitive);
    if (key) {
        if (!fitsBits(signal, double(*key))) {
            *error =
                QCoreApplication::translate("UcSignalEditor", "%1: %2 does not fit in the signal's %3 bits.")
                    .arg(name, typed)
                    .arg(signal.length);
            return false;
        }
        *raw = double(*key);
        return true;
    }

    bool ok = false;
    // The C locale makes the decimal point a dot whatever the user's language. It also reads "inf"
    // and "nan", hence the isfinite check.
    const double value = QLocale::c().toDouble(typed, &ok);
    if (!ok || !std::isfinite(value)) {
        *error = signal.values.empty()
                     ? QCoreApplication::translate("UcSignalEditor", "%1: \"%2\" is not a number.")
                           .arg(name, typed)
                     : QCoreApplication::translate(
                           "UcSignalEditor", "%1: \"%2\" is neither a number nor one of the signal's labels.")
                           .arg(name, typed);
        return false;
    }
    const double eps = tolerance(signal);
    if (hasRange(signal) && (value < signal.minimum - eps || value > signal.maximum + eps)) {
        *error = QCoreApplication::translate("UcSignalEditor", "%1: %2 is outside the signal's range %3.")
                     .arg(name, typed, rangeText(signal));
        return false;
    }

    const double factor = factorOf(signal);
    double r = (value - signal.offset) / factor;
    if (!signal.isFloat()) {
        r = std::round(r);
        // Rounding to the signal's resolution must not step out of the range.
        if (hasRange(signal)) {
            // The raw direction in which the physical value grows. With range 0 to 25, factor 10
            // and offset 0, a typed 25 gives 2.5 and rounds to 3; physical 30 is too high, so raw
            // steps back to 2.
            const double step = factor > 0 ? 1 : -1;
            if (physical(signal, r) > signal.maximum + eps) r -= step;
            if (physical(signal, r) < signal.minimum - eps) r += step;
        }
    }
    if (!fitsBits(signal, r)) {
        *error = QCoreApplication::translate("UcSignalEditor", "%1: %2 does not fit in the signal's %3 bits.")
                     .arg(name, typed)
                     .arg(signal.length);
        return false;
    }
    *raw = r;
    return true;
}

std::vector<bool> presence(const dbc::Message &message, const QByteArray &data)
{
    // Bytes missing from a short frame read as 0: a signal it cannot hold is still listed (and
    // shown as missing) rather than vanishing from the editor.
    QByteArray frame = data;
    if (frame.size() < message.length) frame.append(QByteArray(message.length - frame.size(), '\0'));
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(frame.constData());
    std::vector<bool> present(message.signalList().size());
    for (std::size_t i = 0; i < present.size(); ++i)
        present[i] = dbc::present(message, i, bytes, int(frame.size()));
    return present;
}

void settle(const dbc::Message &message, const std::vector<bool> &before, QByteArray &data)
{
    const std::size_t count = message.signalList().size();
    auto *bytes = reinterpret_cast<std::uint8_t *>(data.data());
    const int length = int(data.size());
    // Positions missing from before count as not carried; the empty vector from startFrame thus
    // makes each signal new.
    auto wasPresent = [&](std::size_t i) { return i < before.size() && before[i]; };

    // Bits of signals the frame no longer carries would read as noise under the new selection.
    std::vector<bool> known(count);
    // Taken once, before any bits are cleared, so clearing a dropped multiplexer cannot change the
    // decisions in this loop.
    const std::vector<bool> now = presence(message, data);
    for (std::size_t i = 0; i < count; ++i) {
        if (wasPresent(i) && !now[i]) dbc::insert(message.signalList()[i], 0, bytes, length);
        // Signals carried both before and after keep their bits; the rest wait for the passes
        // below.
        known[i] = wasPresent(i) && now[i];
    }

    // A newly carried multiplexer's start value decides which of its signals follow, so a
    // signal is written only once its parent has been; presence is read live for that reason.
    for (std::size_t pass = 0; pass <= count; ++pass) {
        // A pass that writes nothing ends the loop. Children listed before parents need more
        // passes: for C, B, A with A selecting B and B selecting C, three passes write one signal
        // each and a fourth finds nothing.
        bool changed = false;
        for (std::size_t i = 0; i < count; ++i) {
            if (known[i]) continue;
            const dbc::Signal &signal = message.signalList()[i];
            // A negative muxParent means there is no parent to wait for. A signal whose parent
            // index lies beyond the list, or whose parent is never carried, is not written.
            if (signal.muxParent >= 0 && (std::size_t(signal.muxParent) >= count || !known[signal.muxParent]))
                continue;
            if (!dbc::present(message, i, bytes, length)) continue;
            dbc::insert(signal, startRaw(signal), bytes, length);
            known[i] = true;
            changed = true;
        }
        if (!changed) break;
    }
}

QByteArray startFrame(const dbc::Message &message)
{
    // A negative length gives an empty frame.
    QByteArray data(std::max(message.length, 0), '\0');
    settle(message, {}, data);
    return data;
}

} // namespace signalvalues
