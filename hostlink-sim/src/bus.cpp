#include "hostlinksim/bus.h"

#include "sja1000/sja1000.h"

namespace hostlinksim {

double bitRate(uint8_t btr0, uint8_t btr1)
{
    return sja1000::bitRate(btr0, btr1);
}

unsigned frameBits(const BusFrame &frame)
{
    // Start, identifier/arbitration, control, CRC, ack, end of frame and 3 bits of intermission.
    const unsigned overhead = frame.extended ? 67 : 47;
    const unsigned len = frame.remote ? 0 : (frame.dataLen > 8 ? 8 : frame.dataLen);
    return overhead + 8 * len;
}

bool acceptanceFilterPasses(bool singleFilter, uint32_t accCode, uint32_t maskCode, const BusFrame &frame)
{
    sja1000::FilterFrame f;
    f.id = frame.id;
    f.extended = frame.extended;
    f.remote = frame.remote;
    f.dataLen = frame.dataLen;
    f.data = frame.data.data();
    return sja1000::acceptancePasses(singleFilter, accCode, maskCode, f);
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
