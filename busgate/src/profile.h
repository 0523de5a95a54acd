// The private-profile (INI) reading BusGate needs: one value of one key of one section.
// Pure text in, no OS calls, so the fuzz target and the tests use it as the library does.
#ifndef BUSGATE_PROFILE_H
#define BUSGATE_PROFILE_H

#include <optional>
#include <string>
#include <string_view>

namespace busgate {

// The first value of `key` in a section named `section` of the profile text. Lines of any
// length; section names, keys and values trimmed of blanks; names compared without regard to
// case; a line starting with ';' or '#' is a comment and never a key; a value enclosed in one
// pair of matching quotes loses them. A key line without '=' has an empty value.
// Nothing when no section of that name holds the key.
std::optional<std::string> profileValue(std::string_view text, std::string_view section, std::string_view key);

} // namespace busgate

#endif
