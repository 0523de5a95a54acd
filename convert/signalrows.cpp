/*
 * Builds CSV rows as bytes from parts prepared at different rates: time, channel and identifier
 * once per frame, quoted names and units once per message, numbers for each signal. The put
 * functions write at p and return the position after the last character, with no terminator, so
 * calls chain and the caller must provide the room. The cached cells are keyed by the message's
 * address, so the messages must stay in place and unchanged while the object is used.
 */
#include "signalrows.h"

#include "csvline.h"

#include <charconv>
#include <cstring>

namespace {
// Longest cells: a double's shortest form is at most 24 characters, a 64-bit integer 20.
constexpr int kMaxNumber = 32;

// Wraps the string's bytes without copying them; the result must not outlive s.
QByteArray raw(const std::string &s)
{
    return QByteArray::fromRawData(s.data(), int(s.size()));
}
} // namespace

const char *SignalRows::header()
{
    return "time,channel,id,message,signal,raw,value,unit,text\n";
}

char *SignalRows::putTime(char *p, qint64 us)
{
    // From the integer microseconds: a double would not keep them at today's epoch.
    quint64 u = quint64(us);
    if (us < 0) {
        *p++ = '-';
        // Negated as unsigned, since -us would overflow for the smallest 64-bit value. -1500000
        // gives "-1.500000".
        u = 0 - u;
    }
    p = std::to_chars(p, p + kMaxNumber, u / 1000000).ptr;
    *p++ = '.';
    quint32 frac = quint32(u % 1000000);
    // Filled from the right to keep leading zeros: 42 µs past the second gives "000042", where
    // to_chars would give "42".
    for (int i = 5; i >= 0; --i) {
        p[i] = char('0' + frac % 10);
        frac /= 10;
    }
    return p + 6;
}

char *SignalRows::putId(char *p, quint32 id, bool extended)
{
    *p++ = '0';
    *p++ = 'x';
    // An extended identifier has 29 bits; higher ones are masked off. Digits are not padded: 7
    // gives "0x7".
    return std::to_chars(p, p + kMaxNumber, extended ? id & 0x1FFFFFFFu : id, 16).ptr;
}

char *SignalRows::putDouble(char *p, double v)
{
    // to_chars ignores the locale, so the decimal sign cannot become a comma and split the cell.
    return std::to_chars(p, p + kMaxNumber, v).ptr;
}

char *SignalRows::putRaw(char *p, const dbc::Decoded &d)
{
    const dbc::Signal &s = *d.signal;
    switch (s.type) {
    case dbc::ValueType::Signed:
        return std::to_chars(p, p + kMaxNumber, d.raw).ptr;
    case dbc::ValueType::Unsigned:
        // All 64 bits: raw would wrap above INT64_MAX.
        return std::to_chars(p, p + kMaxNumber, d.rawBits).ptr;
    case dbc::ValueType::Float:
    case dbc::ValueType::Double:
        // The number itself (a float's exact value as a double), as the value column prints it.
        break;
    }
    return putDouble(p, d.rawValue);
}

const std::vector<SignalRows::Cells> &SignalRows::cellsOf(const dbc::Message &message)
{
    // A reference into the map stays valid when later messages make it grow.
    auto it = m_cells.find(&message);
    if (it != m_cells.end()) return it->second;
    std::vector<Cells> cells(message.signalList().size());
    QByteArray name;
    csvline::appendField(name, raw(message.name));
    name += ',';
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const dbc::Signal &s = message.signalList()[i];
        cells[i].names = name;
        csvline::appendField(cells[i].names, raw(s.name));
        cells[i].names += ',';
        // Carries the commas on both sides, so the value before it and the text after it add none.
        cells[i].unit += ',';
        csvline::appendField(cells[i].unit, raw(s.unit));
        cells[i].unit += ',';
    }
    return m_cells.emplace(&message, std::move(cells)).first->second;
}

int SignalRows::append(QByteArray &out, const LogFrame &frame, const dbc::Message &message,
                       const std::vector<dbc::Decoded> &decoded)
{
    if (decoded.empty()) return 0;
    const std::vector<Cells> &cells = cellsOf(message);
    // "time,channel,id," is the same for every row of the frame.
    char prefix[64];
    // The prefix takes at most 44 characters: 21 for the time, 10 each for channel and identifier,
    // and three commas.
    char *p = putTime(prefix, frame.timeUs);
    *p++ = ',';
    p = std::to_chars(p, p + kMaxNumber, unsigned(frame.channel)).ptr;
    *p++ = ',';
    p = putId(p, frame.id, frame.extended);
    *p++ = ',';
    const int prefixSize = int(p - prefix);

    int rows = 0;
    for (const dbc::Decoded &d : decoded) {
        // The signal's place in the message's list, from its address, also finds its cells. A
        // pointer before the list turns into a huge index, so one comparison covers both ends.
        const std::size_t index = std::size_t(d.signal - message.signalList().data());
        if (index >= cells.size()) continue; // not a signal of this message
        const Cells &c = cells[index];
        out.append(prefix, prefixSize);
        out += c.names;
        char numbers[2 * kMaxNumber + 2];
        char *q = putRaw(numbers, d);
        *q++ = ',';
        q = putDouble(q, d.value);
        out.append(numbers, int(q - numbers));
        out += c.unit;
        // Without a text the row ends after the unit's comma, which leaves the last column empty
        // but present.
        if (d.text) csvline::appendField(out, raw(*d.text));
        out += '\n';
        ++rows;
    }
    return rows;
}
