// Signal databases: DBC files read into messages and signals, and frames decoded into signal
// values and encoded back. Plain C++17 without Qt, so that the core, the program and the
// command-line tools share one engine. Texts are UTF-8 (files in Windows-1252 are converted
// when read).
#ifndef TRELLMON_DBC_H
#define TRELLMON_DBC_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dbc {

enum class ByteOrder { LittleEndian, BigEndian }; // @1, @0 (start bit in DBC's numbering)
enum class ValueType { Unsigned, Signed, Float, Double };

// A range of multiplexer values that selects a signal (SG_MUL_VAL_), both ends included.
struct MuxRange
{
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

struct Signal
{
    std::string name;
    int startBit = 0; // as written in the file
    int length = 1;   // 1..64 (32 for float, 64 for double)
    ByteOrder order = ByteOrder::LittleEndian;
    ValueType type = ValueType::Unsigned;
    double factor = 1.0;
    double offset = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    std::string unit;
    std::vector<std::string> receivers;
    std::string comment;

    // Multiplexing. A multiplexer ("M", or "mNM" for one that is itself multiplexed) selects
    // the signals that name it as their parent. A multiplexed signal is present when its
    // parent's raw value lies in one of its ranges ("mN" gives the single range N..N; extended
    // multiplexing may give several). muxParent is the index of the parent in the message's
    // signals, or -1 for a signal that is always present.
    bool isMultiplexer = false;
    int muxParent = -1;
    std::vector<MuxRange> muxRanges;

    // Value table: raw value to label (VAL_, or the VAL_TABLE_ it names).
    std::map<std::int64_t, std::string> values;
    // GenSigStartValue as a raw value, when the file gives one.
    std::optional<double> startValue;

    bool isFloat() const { return type == ValueType::Float || type == ValueType::Double; }
    bool isSigned() const { return type == ValueType::Signed; }
    // The value-table label for a raw value, or nullptr.
    const std::string *label(std::int64_t raw) const;

    // Where the bits sit, worked out once by Database::index() (or setLayout()) for the
    // startBit, length and order it names; extract() works it out again on the spot when
    // those fields were changed since.
    struct Layout
    {
        int startBit = -1;
        int length = 0;
        ByteOrder order = ByteOrder::LittleEndian;
        int firstByte = 0; // lowest byte index the signal touches
        int bytes = 0;     // how many bytes it touches (up to 9)
        int shift = 0;     // right shift after the bytes are gathered
        int needed = 0;    // frame length in bytes the signal needs
        std::uint64_t mask = 0;
        // Labels by raw value - labelLow, for value tables of small span; used only while
        // labelsOf is this signal's values and their count is labelCount (so a copied signal,
        // or one whose table grew, looks labels up in values).
        std::int64_t labelLow = 0;
        std::vector<const std::string *> labels;
        const void *labelsOf = nullptr;
        std::size_t labelCount = 0;
    };
    Layout layout;
    // Fills layout from startBit, length and order (length 1..64, startBit 0..511), and the
    // label lookup from values. Call again after changing values in place.
    void setLayout();
    bool layoutValid() const
    {
        return layout.startBit == startBit && layout.length == length && layout.order == order;
    }
};

// Qt defines `signals` as a macro; the member keeps its plain name for the engine, and code that
// includes Qt uses signalList().
#pragma push_macro("signals")
#undef signals
struct Message
{
    std::uint32_t id = 0; // without the file's bit-31 flag
    bool extended = false;
    bool j1939 = false; // matched by PGN whatever the source address and priority
    std::string name;
    int length = 0; // DLC in bytes as the file gives it
    std::string transmitter;
    std::vector<std::string> transmitters; // BO_TX_BU_
    std::string comment;
    int cycleTimeMs = 0; // GenMsgCycleTime, 0 when not given
    std::vector<Signal> signals;
    // The order decode() visits the signals in (each multiplexer before the signals it
    // selects), filled by Database::index(); decode() works it out on the spot when its size
    // does not match signals.
    std::vector<std::uint32_t> decodeOrder;

    // The J1939 parameter group number of this message's identifier.
    std::uint32_t pgn() const;
    // The index of the signal of this name, or -1.
    int signalIndex(std::string_view name) const;

    // The signals, for code where `signals` is Qt's macro.
    const std::vector<Signal> &signalList() const { return signals; }
    std::vector<Signal> &signalList() { return signals; }
};
#pragma pop_macro("signals")

// A line that did not parse: "file:line: what" when shown.
struct Diagnostic
{
    int line = 0;
    std::string what;
};

// The J1939 parameter group number of a 29-bit identifier (destination address dropped for
// PDU1 groups), and its source address.
std::uint32_t j1939Pgn(std::uint32_t id);
inline std::uint8_t j1939Source(std::uint32_t id)
{
    return std::uint8_t(id & 0xFF);
}

// One DBC file.
class Database
{
public:
    std::string fileName; // shown in diagnostics
    std::string version;
    std::vector<std::string> nodes;
    std::vector<Message> messages;
    std::vector<Diagnostic> diagnostics;
    bool convertedFrom1252 = false;                  // the text was not UTF-8 and was read as Windows-1252
    std::string comment;                             // CM_ "..." for the whole file
    std::map<std::string, std::string> nodeComments; // CM_ BU_

    // The message for a received frame: by identifier, or by PGN for J1939 messages; nullptr
    // when the file does not define one. Built by index(); parse() and load() call it.
    const Message *find(std::uint32_t id, bool extended) const;
    // The message of exactly this identifier (no J1939 match), or nullptr.
    const Message *findExact(std::uint32_t id, bool extended) const;
    // Rebuilds the lookup tables (and each signal's layout and message's decode order) after
    // messages were changed.
    void index();
    // "file:line: what" for each diagnostic.
    std::vector<std::string> diagnosticTexts() const;

private:
    std::unordered_map<std::uint32_t, std::size_t> m_standard;
    std::unordered_map<std::uint32_t, std::size_t> m_extended;
    std::unordered_map<std::uint32_t, std::size_t> m_pgn;
};

// Parses DBC text (UTF-8 or Windows-1252, detected; a UTF-8 byte-order mark is skipped). Lines
// that do not parse become diagnostics; everything else loads.
std::shared_ptr<Database> parse(std::string_view text, const std::string &fileName = {});
// Reads and parses a file; nullptr with *error set when the file cannot be read.
std::shared_ptr<Database> load(const std::string &path, std::string *error);

// One signal of one frame.
struct Decoded
{
    const Signal *signal = nullptr;
    std::int64_t raw = 0;      // integer raw value (unsigned values above INT64_MAX wrap: see rawUnsigned)
    std::uint64_t rawBits = 0; // the bits as they sit in the frame, right-aligned
    double rawValue = 0.0;     // the raw value as a number (the float value for float signals)
    double value = 0.0;        // rawValue * factor + offset
    const std::string *text = nullptr; // value-table label, or nullptr
};

// The raw bits of a signal, right-aligned; false when the frame is too short for it.
bool extract(const Signal &signal, const std::uint8_t *data, int length, std::uint64_t *bits);
// Decodes one signal; false when the frame is too short for it.
bool decodeSignal(const Signal &signal, const std::uint8_t *data, int length, Decoded *out);
// Appends the signals a frame carries: multiplexers first within their group, multiplexed
// signals only where their parent's value selects them, none the frame is too short for.
// Returns how many were appended.
std::size_t decode(const Message &message, const std::uint8_t *data, int length, std::vector<Decoded> &out);
// Whether a signal is present in this frame (its multiplexer chain selects it).
bool present(const Message &message, std::size_t signalIndex, const std::uint8_t *data, int length);

// The raw value for a physical value: (value - offset) / factor, rounded and clamped to what
// the signal's bits can hold (float signals keep the value).
double toRaw(const Signal &signal, double value);
// Writes a raw value into the frame's bytes (other bits untouched); false when the frame is
// too short for the signal.
bool insert(const Signal &signal, double raw, std::uint8_t *data, int length);
// Writes a physical value; false when the frame is too short.
bool encodeSignal(const Signal &signal, double value, std::uint8_t *data, int length);

// Several files read as one (a channel's database list): the first file that defines an
// identifier wins; later definitions of it are listed as conflicts.
class DatabaseSet
{
public:
    struct Conflict
    {
        std::uint32_t id = 0;
        bool extended = false;
        std::string kept;    // "file: message" that wins
        std::string ignored; // "file: message" that does not
    };

    void add(std::shared_ptr<const Database> database);
    const std::vector<std::shared_ptr<const Database>> &databases() const { return m_databases; }
    const std::vector<Conflict> &conflicts() const { return m_conflicts; }
    bool empty() const { return m_databases.empty(); }
    const Message *find(std::uint32_t id, bool extended) const;

private:
    std::vector<std::shared_ptr<const Database>> m_databases;
    std::vector<Conflict> m_conflicts;
};

} // namespace dbc

#endif
