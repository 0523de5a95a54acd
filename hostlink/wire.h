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

// One transfer of pipe 2, split per channel into frames and marker records (byte 4 not 0).
// Whole records only, at most kRecordsPerTransfer; a trailing part record is ignored.
struct RecordBatch
{
    VCI_CAN_OBJ frames[kChannelCount][kRecordsPerTransfer];
    VCI_CAN_OBJ markers[kChannelCount][kRecordsPerTransfer];
    std::size_t frameCount[kChannelCount] = {0, 0};
    std::size_t markerCount[kChannelCount] = {0, 0};
};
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
