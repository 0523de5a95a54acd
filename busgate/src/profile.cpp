/*
 * Scans the INI text once, line by line, as views into the caller's text, and copies out only the
 * value it returns. One flag, set by each header, says whether the lines that follow count, so a
 * section given twice is searched in both places and the first matching key wins.
 */
#include "profile.h"

namespace busgate {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

} // namespace

std::optional<std::string> profileValue(std::string_view text, std::string_view section, std::string_view key)
{
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // A last line without a newline empties the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            line.remove_prefix(1);
            inSection = sameName(trim(line.substr(0, line.find(']'))), section);
            continue;
        }
        if (!inSection) continue;
        const std::size_t eq = line.find('=');
        // Without '=' eq is npos, and the whole line is compared as the key.
        if (!sameName(trim(line.substr(0, eq)), key)) continue;
        if (eq == std::string_view::npos) return std::string();
        std::string_view value = trim(line.substr(eq + 1));
        // The length test keeps a lone quote from serving as both ends. Blanks inside the quotes
        // survive, because the trim came before.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

} // namespace busgate
