// Text encodings: UTF-8 check and Windows-1252 conversion.
#include "dbc_internal.h"

namespace dbc {

// Walks the text sequence by sequence: the lead byte gives the number of continuation bytes, and
// the code point is rebuilt to refuse overlong forms and surrogates. Empty text counts as UTF-8.
bool isUtf8(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *e = p + text.size();
    while (p < e) {
        // Runs of ASCII eight bytes at a time.
        while (e - p >= 8) {
            std::uint64_t w;
            __builtin_memcpy(&w, p, 8);
            // A set top bit in any of the eight bytes means non-ASCII; the byte-wise code below
            // then takes over at p.
            if (w & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p >= e) break;
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n;
        unsigned cp;
        // 0xC0 and 0xC1 could only start overlong two-byte forms, so they are refused here and n
        // == 1 needs no check later.
        if (c >= 0xC2 && c <= 0xDF)
            n = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 3, cp = c & 0x07;
        else
            return false;
        // The sequence takes n + 1 bytes, so one cut off by the end of the text fails before p[n]
        // is read.
        if (e - p <= n) return false;
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += n + 1;
    }
    return true;
}

std::string from1252(std::string_view text)
{
    // 0x80..0x9F; the rest of the upper half is Latin-1.
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        const unsigned c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
            continue;
        }
        // 0x80 becomes U+20AC and is written as E2 82 AC; 0xE9 stays U+00E9 and is written as C3
        // A9.
        const unsigned cp = c < 0xA0 ? high[c - 0x80] : c;
        if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

} // namespace dbc
