// Decoding frames into signal values and encoding them back.
#include "dbc.h"
#include "dbc_internal.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace dbc {

namespace {

// Turns a start bit and length into the byte span, shift and mask that the readers and insert()
// share. Little-endian start 12, length 8 gives firstByte 1, bytes 2, shift 4, needed 3.
Signal::Layout computeLayout(int startBit, int length, ByteOrder order)
{
    Signal::Layout l;
    l.startBit = startBit;
    l.length = length;
    l.order = order;
    if (length < 1 || length > 64 || startBit < 0 || startBit > 511) {
        l.needed = std::numeric_limits<int>::max(); // fits no frame
        return l;
    }
    l.mask = length == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << length) - 1;
    int first, last;
    if (order == ByteOrder::LittleEndian) {
        first = startBit / 8;
        last = (startBit + length - 1) / 8;
        l.shift = startBit % 8;
    } else {
        // Count bits from the most significant bit of byte 0: the signal is then one run.
        const int msb = (startBit / 8) * 8 + 7 - startBit % 8;
        // Big-endian start 5, length 8: msb is 2 and lsb 9, so bytes 0 and 1 are used and the
        // shift is 6.
        const int lsb = msb + length - 1;
        first = msb / 8;
        last = lsb / 8;
        l.shift = 7 - lsb % 8;
    }
    l.firstByte = first;
    l.bytes = last - first + 1;
    l.needed = last + 1;
    return l;
}

// Collects the bytes in signal order, then shifts and masks. With little-endian start 12, length
// 8, the bytes 00 A0 05 give 0x05A0, shifted by 4 and masked to 0x5A. The caller must have checked
// needed.
inline std::uint64_t gather(const Signal::Layout &l, const std::uint8_t *data)
{
    const std::uint8_t *p = data + l.firstByte;
    std::uint64_t v = 0;
    const int n = l.bytes < 8 ? l.bytes : 8;
    if (l.order == ByteOrder::LittleEndian) {
        for (int i = 0; i < n; ++i)
            v |= std::uint64_t(p[i]) << (8 * i);
        v >>= l.shift;
        // Nine bytes only when shift > 0.
        if (l.bytes == 9) v |= std::uint64_t(p[8]) << (64 - l.shift);
    } else {
        for (int i = 0; i < n; ++i)
            v = (v << 8) | p[i];
        // Nine bytes do not fit v: the left shift drops surplus high bits of the first byte and
        // makes room for the top bits of the ninth. Here shift is 1 to 7.
        if (l.bytes == 9)
            v = (v << (8 - l.shift)) | (p[8] >> l.shift);
        else
            v >>= l.shift;
    }
    return v & l.mask;
}

inline std::uint64_t load64(const std::uint8_t *p, ByteOrder order)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    // A plain load puts byte 0 lowest on a little-endian host, which this relies on; big-endian
    // signals need it highest, hence the swap.
    if (order == ByteOrder::BigEndian) v = __builtin_bswap64(v);
    return v;
}

// gather() on a frame copied into a zero-padded buffer of at least needed + 8 bytes: one
// 8-byte load instead of a loop.
inline std::uint64_t gatherPadded(const Signal::Layout &l, const std::uint8_t *padded)
{
    const std::uint8_t *p = padded + l.firstByte;
    std::uint64_t v = load64(p, l.order);
    if (l.order == ByteOrder::LittleEndian) {
        v >>= l.shift;
        if (l.bytes == 9) v |= std::uint64_t(p[8]) << (64 - l.shift);
    } else if (l.bytes == 9) {
        v = (v << (8 - l.shift)) | (p[8] >> l.shift);
    } else {
        // The load fills 64 bits with p[0] on top, so the bytes behind the signal are shifted out
        // too: 2 bytes with shift 6 need 8 * 6 + 6 = 54.
        v >>= 8 * (8 - l.bytes) + l.shift;
    }
    return v & l.mask;
}

// x shifted right by n, or left by -n; zero once everything is shifted out.
inline std::uint64_t shiftBy(std::uint64_t x, int n)
{
    if (n >= 0) return n >= 64 ? 0 : x >> n;
    return -n >= 64 ? 0 : x << -n;
}

bool asInt64(double v, std::int64_t *out)
{
    // The negated test also refuses NaN. 2^63 itself is excluded because it is the first double
    // too large for int64.
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return false;
    *out = std::int64_t(v);
    // Fails for fractions: 2.5 leaves 2 in out and returns false, which is why fill() sets raw
    // back to 0.
    return double(*out) == v;
}

// Fills one result from the extracted bits. rawBits keeps them as read, raw is the integer used
// for labels and multiplexing, rawValue the number before factor and offset.
inline void fill(const Signal &s, std::uint64_t bits, Decoded *out)
{
    out->signal = &s;
    out->rawBits = bits;
    out->text = nullptr;
    switch (s.type) {
    case ValueType::Unsigned:
        // From 2^63 up raw turns negative, while rawValue keeps the unsigned magnitude.
        out->raw = std::int64_t(bits);
        out->rawValue = double(bits);
        break;
    case ValueType::Signed:
        // Sign extension: 0xFE in 8 bits becomes -2. A 64-bit signal already has its sign in
        // place, and shifting by 64 would be undefined.
        if (s.length < 64 && (bits >> (s.length - 1)) & 1) bits |= ~std::uint64_t(0) << s.length;
        out->raw = std::int64_t(bits);
        out->rawValue = double(out->raw);
        break;
    case ValueType::Float:
    case ValueType::Double:
        if (s.type == ValueType::Float && s.length == 32) {
            const std::uint32_t b = std::uint32_t(bits);
            float f;
            std::memcpy(&f, &b, sizeof f);
            out->rawValue = f;
        } else if (s.type == ValueType::Double && s.length == 64) {
            double d;
            std::memcpy(&d, &bits, sizeof d);
            out->rawValue = d;
        } else {
            out->rawValue = double(bits); // a length the parser refuses; read as unsigned
        }
        out->raw = 0;
        if (!asInt64(out->rawValue, &out->raw)) {
            out->raw = 0;
            out->value = out->rawValue * s.factor + s.offset;
            return; // no label for a fractional raw value
        }
        break;
    }
    out->value = out->rawValue * s.factor + s.offset;
    if (!s.values.empty()) out->text = s.label(out->raw);
}

// The result may refer to scratch, so scratch must outlive it. Computing there leaves the signal
// unchanged.
inline const Signal::Layout &layoutOf(const Signal &s, Signal::Layout *scratch)
{
    if (s.layoutValid()) return s.layout;
    *scratch = computeLayout(s.startBit, s.length, s.order);
    return *scratch;
}

// Both ends belong to a range. Without ranges the answer is false, so such a child is never
// selected.
bool inRanges(const Signal &s, std::uint64_t v)
{
    for (const MuxRange &r : s.muxRanges)
        if (v >= r.low && v <= r.high) return true;
    return false;
}

// The multiplexer's value that selects signals: the sign-extended raw value.
inline std::uint64_t muxValue(const Decoded &d)
{
    // Negative values wrap, so -1 is compared with the ranges as 2^64 - 1.
    return std::uint64_t(d.raw);
}

} // namespace

void Signal::setLayout()
{
    layout = computeLayout(startBit, length, order);
    if (values.empty()) return;
    const std::int64_t low = values.begin()->first, high = values.rbegin()->first;
    // A dense table where it stays small; sparse tables keep the map lookup.
    if (high - low >= 256 || high < low) return;
    layout.labelLow = low;
    layout.labels.assign(std::size_t(high - low + 1), nullptr);
    for (const auto &[raw, text] : values)
        layout.labels[std::size_t(raw - low)] = &text;
    // label() uses the table only while the map's address and size match, so a copied signal or an
    // added label falls back to the map. Changing labels without changing their number requires
    // another setLayout().
    layout.labelsOf = &values;
    layout.labelCount = values.size();
}

const std::string *Signal::label(std::int64_t raw) const
{
    if (layout.labelsOf == &values && layout.labelCount == values.size()) {
        // Unsigned subtraction covers both ends with one comparison: with labelLow 5, raw 3 wraps
        // to 2^64 - 2 and gets no label.
        const std::uint64_t k = std::uint64_t(raw) - std::uint64_t(layout.labelLow);
        return k < layout.labels.size() ? layout.labels[std::size_t(k)] : nullptr;
    }
    auto it = values.find(raw);
    return it == values.end() ? nullptr : &it->second;
}

bool extract(const Signal &signal, const std::uint8_t *data, int length, std::uint64_t *bits)
{
    Signal::Layout scratch;
    const Signal::Layout &l = layoutOf(signal, &scratch);
    if (length < l.needed || !data) return false;
    *bits = gather(l, data);
    return true;
}

// Looks only at the frame length, not at the multiplexer; decode() and present() do that.
bool decodeSignal(const Signal &signal, const std::uint8_t *data, int length, Decoded *out)
{
    Signal::Layout scratch;
    const Signal::Layout &l = layoutOf(signal, &scratch);
    if (length < l.needed || !data) return false;
    fill(signal, gather(l, data), out);
    return true;
}

// Each multiplexer before the signals it selects: the always-present group first (its
// multiplexers leading), then the groups of each multiplexer in turn. Signals whose chain
// does not reach the top (a loop, a parent out of range) are left out.
std::vector<std::uint32_t> decodeOrderOf(const Message &m)
{
    const std::size_t n = m.signals.size();
    std::vector<std::uint32_t> order;
    order.reserve(n);
    // Children of each parent, bucketed: start[p + 1] .. start[p + 2] in kids (p = -1 is the top).
    std::vector<std::uint32_t> start(n + 2, 0), kids(n);
    auto parentOf = [&](std::size_t i) -> long {
        const int p = m.signals[i].muxParent;
        if (p < 0) return -1;
        if (std::size_t(p) >= n || std::size_t(p) == i) return -2;
        return p;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const long p = parentOf(i);
        // Counting one slot further on lets the running sum below turn counts into start
        // positions: parents -1, 0, 0 give start 0, 1, 3, 3, 3.
        if (p >= -1) ++start[std::size_t(p + 1) + 1];
    }
    for (std::size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    {
        std::vector<std::uint32_t> pos(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const long p = parentOf(i);
            if (p >= -1) kids[pos[std::size_t(p + 1)]++] = std::uint32_t(i);
        }
    }
    // Breadth-first from the top. A signal sits in one group at most, so the queue ends, and a
    // loop is not reached because none of its members hangs below the top.
    std::vector<long> queue{-1};
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const std::size_t g = std::size_t(queue[q] + 1);
        for (int pass = 0; pass < 2; ++pass)
            for (std::uint32_t k = start[g]; k < start[g + 1]; ++k) {
                const std::uint32_t i = kids[k];
                if (m.signals[i].isMultiplexer != (pass == 0)) continue;
                order.push_back(i);
                if (start[i + 1] != start[i + 2]) queue.push_back(long(i)); // has children
            }
    }
    return order;
}

// Appends to out, keeping what is there, and returns the number appended. Signals that are not
// selected or do not fit the frame are skipped.
std::size_t decode(const Message &message, const std::uint8_t *data, int length, std::vector<Decoded> &out)
{
    const std::size_t n = message.signals.size();
    std::vector<std::uint32_t> ownOrder;
    const std::vector<std::uint32_t> *order = &message.decodeOrder;
    if (order->size() != n) {
        ownOrder = decodeOrderOf(message);
        order = &ownOrder;
    }
    // Each visited signal's selecting value; only parents, visited before their children, are read.
    constexpr std::size_t kSmall = 128;
    struct Mux
    {
        bool present;
        std::uint64_t value;
    };
    // The order must put parents first: entries start uninitialised and are written when their
    // signal is visited.
    Mux small[kSmall];
    std::vector<Mux> big;
    Mux *mux = small;
    if (n > kSmall) {
        big.resize(n);
        mux = big.data();
    }
    const std::size_t before = out.size();
    // Frames of CAN FD size and below are read from a padded copy (signals reach byte 71 at most).
    alignas(8) std::uint8_t padded[64 + 16];
    const bool fast = data && length >= 0 && length <= 64;
    if (fast) {
        std::memset(padded, 0, sizeof padded);
        std::memcpy(padded, data, std::size_t(length));
    }
    for (const std::uint32_t i : *order) {
        const Signal &s = message.signals[i];
        if (s.muxParent >= 0) {
            const Mux &p = mux[s.muxParent];
            // Absence passes down: when a multiplexer is missing or selects something else, its
            // children are marked absent and so are theirs.
            if (!p.present || !inRanges(s, p.value)) {
                mux[i].present = false;
                continue;
            }
        }
        Signal::Layout scratch;
        const Signal::Layout &l = layoutOf(s, &scratch);
        if (length < l.needed || !data) {
            mux[i].present = false;
            continue;
        }
        out.emplace_back();
        fill(s, fast ? gatherPadded(l, padded) : gather(l, data), &out.back());
        mux[i].present = true;
        mux[i].value = muxValue(out.back());
    }
    return out.size() - before;
}

// Climbs from the signal to the top, decoding each parent and testing its value against the
// child's ranges. The parents must fit the frame too.
bool present(const Message &message, std::size_t signalIndex, const std::uint8_t *data, int length)
{
    const std::size_t n = message.signals.size();
    if (signalIndex >= n) return false;
    std::uint64_t bits;
    if (!extract(message.signals[signalIndex], data, length, &bits)) return false;
    std::size_t cur = signalIndex;
    // A chain longer than the message has signals is a loop.
    for (std::size_t steps = 0; steps <= n; ++steps) {
        const Signal &s = message.signals[cur];
        if (s.muxParent < 0) return true;
        if (std::size_t(s.muxParent) >= n) return false;
        Decoded d;
        if (!decodeSignal(message.signals[s.muxParent], data, length, &d)) return false;
        if (!inRanges(s, muxValue(d))) return false;
        cur = std::size_t(s.muxParent);
    }
    return false;
}

// Inverse of value = raw * factor + offset: with factor 0.5 and offset -40, value 10 gives 100.
// Integers are rounded and clamped to the signal's range; float signals are returned unrounded. A
// factor of 0 gives 0.
double toRaw(const Signal &signal, double value)
{
    double raw = signal.factor != 0.0 ? (value - signal.offset) / signal.factor : 0.0;
    if (signal.isFloat()) return raw;
    // NaN would pass through the clamp below, as both comparisons are false.
    if (std::isnan(raw)) raw = 0.0;
    raw = std::round(raw);
    const int len = signal.length < 1 ? 1 : signal.length > 64 ? 64 : signal.length;
    double lo, hi;
    if (signal.isSigned()) {
        lo = -std::ldexp(1.0, len - 1);
        hi = std::ldexp(1.0, len - 1) - 1.0; // exact below 2^53; 2^63 - 1 rounds to 2^63: insert clamps
    } else {
        lo = 0.0;
        hi = std::ldexp(1.0, len) - 1.0;
    }
    return raw < lo ? lo : raw > hi ? hi : raw;
}

// Writes the raw value into the signal's bits and keeps the others. Integers are rounded and
// clamped here as well, because raw need not come from toRaw().
bool insert(const Signal &signal, double raw, std::uint8_t *data, int length)
{
    Signal::Layout scratch;
    const Signal::Layout &l = layoutOf(signal, &scratch);
    if (length < l.needed || !data) return false;
    std::uint64_t bits;
    if (signal.type == ValueType::Float && signal.length == 32) {
        const float f = float(raw);
        std::uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        bits = b;
    } else if (signal.type == ValueType::Double && signal.length == 64) {
        std::memcpy(&bits, &raw, sizeof bits);
    } else if (signal.isSigned()) {
        const double r = std::isnan(raw) ? 0.0 : std::round(raw);
        const std::int64_t hi = signal.length >= 64 ? std::numeric_limits<std::int64_t>::max()
                                                    : (std::int64_t(1) << (signal.length - 1)) - 1;
        const std::int64_t lo = -hi - 1;
        std::int64_t v;
        // Casting a double outside the int64 range is undefined, so the limits are tested first.
        if (r >= 9223372036854775808.0)
            v = hi;
        else if (r < -9223372036854775808.0)
            v = lo;
        else
            v = std::int64_t(r);
        v = v < lo ? lo : v > hi ? hi : v;
        // The mask removes the sign extension: -2 in 8 bits is stored as 0xFE.
        bits = std::uint64_t(v) & l.mask;
    } else {
        const double r = std::isnan(raw) ? 0.0 : std::round(raw);
        if (r <= 0.0)
            bits = 0;
        else if (r >= 18446744073709551616.0)
            bits = ~std::uint64_t(0);
        else
            bits = std::uint64_t(r);
        if (bits > l.mask) bits = l.mask;
    }
    std::uint8_t *p = data + l.firstByte;
    // Little-endian start 12, length 8, value 0x5A: off is -4 and then 4, the masks are F0 and 0F,
    // and A0 and 05 are written. The other half of each byte stays.
    for (int j = 0; j < l.bytes; ++j) {
        // Right shift that brings the value's bits for this byte to bit 0.
        const int off =
            l.order == ByteOrder::LittleEndian ? 8 * j - l.shift : 8 * (l.bytes - 1 - j) - l.shift;
        const std::uint8_t m = std::uint8_t(shiftBy(l.mask, off));
        const std::uint8_t b = std::uint8_t(shiftBy(bits, off));
        p[j] = std::uint8_t((p[j] & ~m) | (b & m));
    }
    return true;
}

bool encodeSignal(const Signal &signal, double value, std::uint8_t *data, int length)
{
    // Encoding a multiplexed signal does not set its multiplexer; that needs its own call.
    return insert(signal, toRaw(signal, value), data, length);
}

} // namespace dbc
