// hostlink's reading of answers and acknowledgements (pipe 0): the input is a run of packets
// of up to 16 bytes, each preceded by its length byte, as the answer thread reads them.
#include "wire.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    while (size > 0) {
        const std::size_t n = data[0] % (hostlink::kAnswerSize + 1);
        ++data, --size;
        uint8_t packet[hostlink::kAnswerSize] = {}; // zero beyond what was read, as in the thread
        const std::size_t got = n < size ? n : size;
        std::memcpy(packet, data, got);
        data += got, size -= got;

        const int slot = hostlink::answerSlot(packet, got);
        if (slot < -1 || slot >= hostlink::kAnswerSlots) std::abort();
        char text[13];
        hostlink::boardText(packet, text);
        if (std::strlen(text) > 12) std::abort();
        if (hostlink::loadPercent(packet) > 100) std::abort();
    }
    return 0;
}
