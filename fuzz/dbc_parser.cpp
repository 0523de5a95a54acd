// The DBC reader on arbitrary bytes, then decode and encode of every message it keeps: the
// reader ends, its diagnostics name lines of the text, every signal it keeps has a valid
// layout and multiplexer, and decode/encode stay inside the frame.
#include "dbc.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    auto db = dbc::parse(text, "fuzz.dbc");
    if (!db) std::abort();
    const long lines = long(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const dbc::Diagnostic &d : db->diagnostics)
        if (d.line < 1 || d.line > lines || d.what.empty()) std::abort();

    // A frame with a guard zone after it: nothing may write there.
    std::vector<std::uint8_t> frame(64 + 16);
    std::vector<dbc::Decoded> out;
    for (const dbc::Message &m : db->messages) {
        if (m.length < 0 || m.length > 64 || m.decodeOrder.size() != m.signals.size()) std::abort();
        if (db->findExact(m.id, m.extended) == nullptr) std::abort();
        for (std::size_t i = 0; i < m.signals.size(); ++i) {
            const dbc::Signal &s = m.signals[i];
            if (s.length < 1 || s.length > 64 || s.startBit < 0 || s.startBit > 511) std::abort();
            if (s.type == dbc::ValueType::Float && s.length != 32) std::abort();
            if (s.type == dbc::ValueType::Double && s.length != 64) std::abort();
            if (s.muxParent >= int(m.signals.size()) || s.muxParent == int(i)) std::abort();
            if ((s.muxParent < 0) != s.muxRanges.empty()) std::abort();
        }
        for (std::size_t k = 0; k < frame.size(); ++k)
            frame[k] = std::uint8_t(k * 37 + m.id);
        out.clear();
        const std::size_t n = dbc::decode(m, frame.data(), m.length, out);
        if (n != out.size() || n > m.signals.size()) std::abort();
        for (const dbc::Decoded &d : out)
            if (d.signal < m.signals.data() || d.signal >= m.signals.data() + m.signals.size()) std::abort();
        const std::vector<std::uint8_t> guard(frame.begin() + m.length, frame.end());
        for (const dbc::Signal &s : m.signals) {
            dbc::encodeSignal(s, s.maximum, frame.data(), m.length);
            dbc::encodeSignal(s, s.minimum, frame.data(), m.length);
        }
        if (!std::equal(guard.begin(), guard.end(), frame.begin() + m.length)) std::abort();
    }
    return 0;
}
