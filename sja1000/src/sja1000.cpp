#include "sja1000/sja1000.h"

namespace sja1000 {

double bitRate(uint8_t btr0, uint8_t btr1)
{
    const unsigned brp = btr0 & 0x3F;
    const unsigned tseg1 = btr1 & 0x0F;
    const unsigned tseg2 = (btr1 >> 4) & 0x07;
    return kClockHz / (2.0 * (brp + 1) * (tseg1 + tseg2 + 3));
}

const NamedBitRate kNamedBitRates[kNamedBitRateCount] = {
    {"5kbps", 0xBF, 0xFF},   {"10kbps", 0x31, 0x1C},  {"20kbps", 0x18, 0x1C},
    {"40kbps", 0x87, 0xFF},  {"50kbps", 0x09, 0x1C},  {"80kbps", 0x83, 0xFF},
    {"100kbps", 0x04, 0x1C}, {"125kbps", 0x03, 0x1C}, {"200kbps", 0x81, 0xFA},
    {"250kbps", 0x01, 0x1C}, {"400kbps", 0x80, 0xFA}, {"500kbps", 0x00, 0x1C},
    {"666kbps", 0x80, 0xB6}, {"800kbps", 0x00, 0x16}, {"1000kbps", 0x00, 0x14},
};

namespace {

bool matches(uint32_t word, uint32_t code, uint32_t mask, uint32_t compared)
{
    return ((word ^ code) & ~mask & compared) == 0;
}

} // namespace

bool acceptancePasses(bool singleFilter, uint32_t accCode, uint32_t maskCode, const FilterFrame &frame)
{
    const uint32_t rtr = frame.remote ? 1 : 0;
    // A remote frame carries no data bytes, whatever its length code says.
    const unsigned present = (frame.remote || !frame.data) ? 0 : (frame.dataLen > 8 ? 8 : frame.dataLen);
    const uint32_t db1 = present >= 1 ? frame.data[0] : 0;
    const uint32_t db2 = present >= 2 ? frame.data[1] : 0;

    if (frame.extended) {
        const uint32_t id = frame.id & 0x1FFFFFFF;
        if (singleFilter) {
            // ACR0..ACR3 bit 3 = ID.28..ID.0, ACR3 bit 2 = RTR; ACR3 bits 1..0 unused.
            return matches((id << 3) | (rtr << 2), accCode, maskCode, 0xFFFFFFFC);
        }
        // Two filters over ID.28..ID.13: ACR0/ACR1 and ACR2/ACR3.
        const uint32_t top = id >> 13;
        return matches(top << 16, accCode, maskCode, 0xFFFF0000) ||
               matches(top, accCode, maskCode, 0x0000FFFF);
    }

    const uint32_t id = frame.id & 0x7FF;
    if (singleFilter) {
        // ACR0 + ACR1 bits 7..5 = ID.28..ID.18, ACR1 bit 4 = RTR, ACR1 bits 3..0 unused,
        // ACR2 = data byte 1, ACR3 = data byte 2.
        uint32_t compared = 0xFFF00000;
        if (present >= 1) compared |= 0x0000FF00;
        if (present >= 2) compared |= 0x000000FF;
        return matches((id << 21) | (rtr << 20) | (db1 << 8) | db2, accCode, maskCode, compared);
    }
    // Filter 1: ACR0 + ACR1 bits 7..4 = identifier and RTR, ACR1 bits 3..0 = data byte 1 high
    // nibble, ACR3 bits 3..0 = its low nibble. Filter 2: ACR2 + ACR3 bits 7..4 = identifier and RTR.
    uint32_t compared1 = 0xFFF00000;
    if (present >= 1) compared1 |= 0x000F000F;
    const uint32_t word1 = (id << 21) | (rtr << 20) | ((db1 >> 4) << 16) | (db1 & 0x0F);
    const uint32_t word2 = (id << 5) | (rtr << 4);
    return matches(word1, accCode, maskCode, compared1) || matches(word2, accCode, maskCode, 0x0000FFF0);
}

} // namespace sja1000
