// BusGate's configuration reader on arbitrary text: every key BusGate asks for, plus checks
// that a value never runs past its line and that a comment line never yields a key.
#include "profile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    for (const char *key : {"COUNT", "count", "1", "3", "4", "21"}) {
        const auto value = busgate::profileValue(text, "KERNELDLL", key);
        if (value && value->find('\n') != std::string::npos) std::abort();
    }
    // The same text with every line commented out holds no key at all.
    std::string commented = "; ";
    for (char c : text) {
        commented += c;
        if (c == '\n') commented += "; ";
    }
    if (busgate::profileValue(commented, "KERNELDLL", "COUNT")) std::abort();
    return 0;
}
