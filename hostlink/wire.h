// What comes in from the adapter, decoded without any state: receive records on pipe 2 and
// answers and acknowledgements on pipe 0. Kept apart from the device so the fuzz targets feed
// it exactly as the threads do.
#ifndef HOSTLINK_WIRE_H
#define HOSTLINK_WIRE_H

#include "vci.h"

#include <cstddef>
#include <cstdint>

namespace hostlink {

inline constexpr uint32_t kChannelCount = 2;
inline constexpr int kAnswerSlots = 20;
inline constexpr std::size_t kAnswerSize = 16;
inline constexpr std::size_t kRecordSize = 19;
inline constexpr std::size_t kRecordsPerTransfer = 64;

// Receive records (pipe 2), 19 bytes each: time stamp (bytes 0-3, little-endian, 0.1 ms), two
// marker bytes (4, 5), information byte (6: bit 7 extended, bit 6 remote, bits 4-5 channel,
// bits 0-3 data length), identifier shifted left by 3 or 5 (7-10, little-endian), data (11-18).
// Byte 4 not 0 marks a record that is no frame. One kind of those is the adapter's own:
//
// Overrun record: byte 4 kOverrunRecord, byte 5 0, byte 6 the channel in bits 4-5 (all else 0),
// bytes 11-14 the number of frames the adapter's receive FIFO dropped for that channel since
// its previous overrun record (32-bit little-endian), bytes 0-3 the time stamp of the first of
// them. The adapter sends it once the FIFO has room again, so it sits in the stream where the
// frames went missing.
inline constexpr uint8_t kOverrunRecord = 0xFF;

// One transfer of pipe 2, split per channel into frames and marker records (byte 4 not 0,
// overrun records included). Whole records only, at most kRecordsPerTransfer; a trailing part
// record is ignored. lost: the counts the transfer's overrun records carry.
struct RecordBatch
{
    VCI_CAN_OBJ frames[kChannelCount][kRecordsPerTransfer];
    VCI_CAN_OBJ markers[kChannelCount][kRecordsPerTransfer];
    std::size_t frameCount[kChannelCount] = {0, 0};
    std::size_t markerCount[kChannelCount] = {0, 0};
    uint64_t lost[kChannelCount] = {0, 0};
};

// Whether a decoded marker record is an overrun record (its count is in RecordBatch::lost).
inline bool isOverrunRecord(const VCI_CAN_OBJ &record)
{
    return record.Reserved[0] == kOverrunRecord;
}
void decodeTransfer(const uint8_t *data, std::size_t size, RecordBatch &out);

// The answer slot a packet of pipe 0 wakes (acknowledgements: 3 + channel), or -1 when it
// wakes none. `packet` holds kAnswerSize bytes, zero beyond the `size` read.
int answerSlot(const uint8_t *packet, std::size_t size);

// A text field of a board answer (serial number, hardware type): at most 12 characters and
// the terminating zero into field[13].
void boardText(const uint8_t *answer, char *field);

// Bus load of a status answer in percent, from its two counters.
uint32_t loadPercent(const uint8_t *answer);

} // namespace hostlink

#endif
