#include "hostlinksim/bus.h"

namespace hostlinksim {

double bitRate(uint8_t btr0, uint8_t btr1)
{
    const unsigned brp = btr0 & 0x3F;
    const unsigned tseg1 = btr1 & 0x0F;
    const unsigned tseg2 = (btr1 >> 4) & 0x07;
    return 16e6 / (2.0 * (brp + 1) * (tseg1 + tseg2 + 3));
}

unsigned frameBits(const BusFrame &frame)
{
    // Start, identifier/arbitration, control, CRC, ack, end of frame and 3 bits of intermission.
    const unsigned overhead = frame.extended ? 67 : 47;
    const unsigned len = frame.remote ? 0 : (frame.dataLen > 8 ? 8 : frame.dataLen);
    return overhead + 8 * len;
}

namespace {

bool matches(uint32_t word, uint32_t code, uint32_t mask, uint32_t compared)
{
    return ((word ^ code) & ~mask & compared) == 0;
}

} // namespace

bool acceptanceFilterPasses(bool singleFilter, uint32_t accCode, uint32_t maskCode, const BusFrame &frame)
{
    const uint32_t rtr = frame.remote ? 1 : 0;
    // A remote frame carries no data bytes, whatever its length code says.
    const unsigned present = frame.remote ? 0 : (frame.dataLen > 8 ? 8 : frame.dataLen);
    const uint32_t db1 = frame.data[0];
    const uint32_t db2 = frame.data[1];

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

Record encodeRecord(const BusFrame &frame, int channel, uint32_t timeStamp)
{
    Record r{};
    r[0] = timeStamp & 0xFF;
    r[1] = (timeStamp >> 8) & 0xFF;
    r[2] = (timeStamp >> 16) & 0xFF;
    r[3] = (timeStamp >> 24) & 0xFF;
    const uint8_t len = frame.dataLen > 8 ? 8 : frame.dataLen;
    r[6] = static_cast<uint8_t>((frame.extended ? 0x80 : 0) | (frame.remote ? 0x40 : 0) |
                                ((channel & 3) << 4) | len);
    const uint32_t left = frame.extended ? (frame.id & 0x1FFFFFFF) << 3 : (frame.id & 0x7FF) << 5;
    r[7] = left & 0xFF;
    r[8] = (left >> 8) & 0xFF;
    r[9] = (left >> 16) & 0xFF;
    r[10] = (left >> 24) & 0xFF;
    for (int i = 0; i < 8; ++i)
        r[11 + i] = frame.data[i];
    return r;
}

BusFrame decodeRecord(const uint8_t *record, int *channel)
{
    BusFrame f;
    const uint8_t info = record[6];
    f.extended = info & 0x80;
    f.remote = info & 0x40;
    f.dataLen = info & 0x0F;
    if (f.dataLen > 8) f.dataLen = 8;
    f.sendType = record[5];
    const uint32_t left = uint32_t(record[7]) | uint32_t(record[8]) << 8 | uint32_t(record[9]) << 16 |
                          uint32_t(record[10]) << 24;
    f.id = f.extended ? left >> 3 : (left >> 5) & 0x7FF;
    for (int i = 0; i < 8; ++i)
        f.data[i] = record[11 + i];
    if (channel) *channel = (info >> 4) & 3;
    return f;
}

} // namespace hostlinksim
