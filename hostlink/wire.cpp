/*
 * Turns raw adapter bytes into frames, slot numbers, text and a load figure, keeping no state
 * between calls. Receive transfers are split by channel into frames and markers. Command answers
 * are first matched to a slot, whose numbers protocol.cpp waits on, and their payload is then read
 * by the text and load helpers.
 */
#include "wire.h"

#include <algorithm>
#include <cstring>

namespace hostlink {

namespace {
inline uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

void decodeTransfer(const uint8_t *data, std::size_t size, RecordBatch &out)
{
    for (uint32_t ch = 0; ch < kChannelCount; ++ch) {
        out.frameCount[ch] = out.markerCount[ch] = 0;
        out.lost[ch] = 0;
    }
    // The cap keeps the arrays in bounds even if all 64 records belong to one channel.
    const std::size_t records = std::min(size / kRecordSize, kRecordsPerTransfer);
    for (std::size_t i = 0; i < records; ++i) {
        const uint8_t *r = data + i * kRecordSize;
        const uint8_t info = r[6];
        // Only bit 4 is used, so the index stays 0 or 1 whatever bit 5 holds.
        const uint32_t ch = (info >> 4) & 1;
        VCI_CAN_OBJ &f = r[4] ? out.markers[ch][out.markerCount[ch]++] : out.frames[ch][out.frameCount[ch]++];
        const bool extended = info & 0x80;
        f.ID = le32(r + 7) >> (extended ? 3 : 5);
        f.TimeStamp = le32(r);
        f.TimeFlag = 1;
        f.SendType = 0;
        f.RemoteFlag = (info >> 6) & 1;
        f.ExternFlag = extended ? 1 : 0;
        f.DataLen = info & 0x0F;
        std::memcpy(f.Data, r + 11, 8);
        f.Reserved[0] = r[4];
        f.Reserved[1] = r[5];
        f.Reserved[2] = 0;
        if (r[4] == kOverrunRecord) out.lost[ch] += le32(r + 11);
    }
}

int answerSlot(const uint8_t *packet, std::size_t size)
{
    if (size < 2) return -1;
    if (packet[0] == 0x13) // transmit acknowledgement
        return packet[1] < kChannelCount ? 3 + packet[1] : -1;
    if (!(packet[2] & 0x80)) return -1;
    switch (packet[1]) {
    case 0x03:
    case 0x04:
        return 0;
    case 0x0E:
        return 1;
    case 0x0F:
        return 2;
    case 0x0D:
        return 5;
    case 0x01:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15:
        return 6;
    case 0x06:
        return 7;
    case 0x0C:
        return 8;
    case 0x11:
        return 9;
    case 0x07:
        return 10;
    case 0x08:
        return 11;
    default:
        return -1;
    }
}

void boardText(const uint8_t *answer, char *field)
{
    // A low nibble of 13 gives 12 characters; 0 would give -1 and is clamped to an empty text.
    const int l = std::clamp((answer[2] & 0x0F) - 1, 0, 12);
    std::memcpy(field, answer + 4, static_cast<std::size_t>(l));
    field[l] = 0;
}

uint32_t loadPercent(const uint8_t *answer)
{
    // Wide enough that neither the product nor the sum wraps: counters near 2^32 would
    // otherwise give loads of thousands of percent. Within 32 bits the result is the same.
    const uint64_t a = le32(answer + 5);
    const uint64_t b = le32(answer + 9);
    // Also keeps two zero counters from dividing by zero. Counters 30 and 90 give 25.
    if (a == 0) return 0;
    return static_cast<uint32_t>(a * 100u / (a + b));
}

} // namespace hostlink
