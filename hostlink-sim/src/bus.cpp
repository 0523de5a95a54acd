/*
 * Turns a CAN frame into its bits on the bus, its length in bit times, its arbitration rank and a
 * 19-byte record, and turns such a record back into a frame. The exact length is built in steps:
 * stuffedRegionBits lays out start of frame to CRC, stuffBitCount counts the bits inserted there,
 * and frameBits adds the fixed tail. No function here keeps state between calls.
 */
#include "hostlinksim/bus.h"

#include "sja1000/sja1000.h"

namespace hostlinksim {

double bitRate(uint8_t btr0, uint8_t btr1)
{
    return sja1000::bitRate(btr0, btr1);
}

namespace {

// CRC delimiter, ack slot, ack delimiter, end of frame, intermission: never stuffed.
constexpr unsigned kTailBits = 1 + 1 + 1 + 7 + 3;

// A remote frame carries no data whatever its length code says, and codes 9 to 15 still mean 8
// bytes.
unsigned dataBytes(const BusFrame &frame)
{
    return frame.remote ? 0 : (frame.dataLen > 8 ? 8 : frame.dataLen);
}

void put(std::vector<bool> &bits, uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        bits.push_back((value >> i) & 1);
}

} // namespace

unsigned unstuffedFrameBits(const BusFrame &frame)
{
    // 47 is 34 bits from start of frame to CRC plus the 13 tail bits. An extended frame adds 20:
    // SRR, 18 more identifier bits and r1.
    return (frame.extended ? 67 : 47) + 8 * dataBytes(frame);
}

uint16_t crc15(const std::vector<bool> &bits)
{
    uint16_t crc = 0;
    for (bool b : bits) {
        const bool next = b != bool((crc >> 14) & 1);
        crc = static_cast<uint16_t>((crc << 1) & 0x7FFF);
        if (next) crc ^= 0x4599;
    }
    return crc;
}

std::vector<bool> stuffedRegionBits(const BusFrame &frame)
{
    std::vector<bool> bits;
    bits.reserve(160);
    bits.push_back(false); // start of frame
    if (frame.extended) {
        const uint32_t id = frame.id & 0x1FFFFFFF;
        put(bits, id >> 18, 11);
        bits.push_back(true); // SRR
        bits.push_back(true); // IDE
        put(bits, id & 0x3FFFF, 18);
        bits.push_back(frame.remote);
        bits.push_back(false); // r1
        bits.push_back(false); // r0
    } else {
        put(bits, frame.id & 0x7FF, 11);
        bits.push_back(frame.remote);
        bits.push_back(false); // IDE
        bits.push_back(false); // r0
    }
    put(bits, frame.dataLen & 0x0F, 4);
    for (unsigned i = 0; i < dataBytes(frame); ++i)
        put(bits, frame.data[i], 8);
    // The CRC covers the bits before stuffing, and it is computed in full before put appends to
    // the same vector.
    put(bits, crc15(bits), 15);
    return bits;
}

unsigned stuffBitCount(const std::vector<bool> &bits)
{
    unsigned stuffed = 0, run = 0;
    bool last = false;
    for (bool b : bits) {
        if (run > 0 && b == last)
            ++run;
        else {
            last = b;
            run = 1;
        }
        // Example: 00000 1111 gets two stuff bits, as the 1 inserted after the zeros makes a run
        // of five with the four ones.
        if (run == 5) {
            // The inserted bit is the opposite value and starts the next run.
            ++stuffed;
            last = !b;
            run = 1;
        }
    }
    return stuffed;
}

unsigned frameBits(const BusFrame &frame)
{
    const std::vector<bool> bits = stuffedRegionBits(frame);
    return unsigned(bits.size()) + stuffBitCount(bits) + kTailBits;
}

uint32_t arbitrationKey(const BusFrame &frame)
{
    // Bit 31 is the first bit after start of frame; dominant (0) wins.
    if (frame.extended) {
        const uint32_t id = frame.id & 0x1FFFFFFF;
        // The fields keep their bus order, so comparing keys replays arbitration. With equal
        // leading 11 bits a standard frame wins: a data frame at bit 20 against SRR, a remote
        // frame at bit 19 against IDE. BusModel::advance also takes the position of the lost bit
        // from the highest differing key bit.
        return (id >> 18) << 21 | 1u << 20 | 1u << 19 | (id & 0x3FFFF) << 1 | (frame.remote ? 1u : 0u);
    }
    return (frame.id & 0x7FF) << 21 | (frame.remote ? 1u : 0u) << 20;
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
    // Bytes 4 and 5 stay zero, so the send type is not carried over.
    Record r{};
    r[0] = timeStamp & 0xFF;
    r[1] = (timeStamp >> 8) & 0xFF;
    r[2] = (timeStamp >> 16) & 0xFF;
    r[3] = (timeStamp >> 24) & 0xFF;
    // A length code above 8 travels as sent; the data stay 8 bytes.
    const uint8_t len = frame.dataLen & 0x0F;
    r[6] = static_cast<uint8_t>((frame.extended ? 0x80 : 0) | (frame.remote ? 0x40 : 0) |
                                ((channel & 3) << 4) | len);
    // The identifier is left-aligned in its field, low byte first: standard 0x123 becomes 0x2460,
    // stored as 60 24.
    const uint32_t left = frame.extended ? (frame.id & 0x1FFFFFFF) << 3 : (frame.id & 0x7FF) << 5;
    r[7] = left & 0xFF;
    r[8] = (left >> 8) & 0xFF;
    r[9] = (left >> 16) & 0xFF;
    r[10] = (left >> 24) & 0xFF;
    for (int i = 0; i < 8; ++i)
        r[11 + i] = frame.data[i];
    return r;
}

// Reads 19 bytes without a length check, so the caller must have checked the size; channel may be
// null.
BusFrame decodeRecord(const uint8_t *record, int *channel)
{
    BusFrame f;
    const uint8_t info = record[6];
    f.extended = info & 0x80;
    f.remote = info & 0x40;
    f.dataLen = info & 0x0F;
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
