// Shared between the engine's sources; not part of the API.
#ifndef TRELLMON_DBC_INTERNAL_H
#define TRELLMON_DBC_INTERNAL_H

#include "dbc.h"

#include <string>
#include <string_view>
#include <vector>

namespace dbc {

std::vector<std::uint32_t> decodeOrderOf(const Message &m);

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isUtf8(std::string_view text);
// Windows-1252 text as UTF-8 (the five unassigned bytes become the C1 controls of that value).
std::string from1252(std::string_view text);

} // namespace dbc

#endif
