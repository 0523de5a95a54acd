// hostlink's decoding of one receive transfer (pipe 2), as the receive thread does it.
#include "wire.h"

#include <cstdint>
#include <cstdlib>

// Decodes the input as one transfer, then aborts if a frame has an out-of-range field, a marker
// lacks its flag, or records went missing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so old counts survive into the next input unless decodeTransfer resets them.
    static hostlink::RecordBatch batch;
    hostlink::decodeTransfer(data, size, batch);
    std::size_t records = 0;
    for (uint32_t ch = 0; ch < hostlink::kChannelCount; ++ch) {
        records += batch.frameCount[ch] + batch.markerCount[ch];
        for (std::size_t i = 0; i < batch.frameCount[ch]; ++i) {
            const VCI_CAN_OBJ &f = batch.frames[ch][i];
            if (f.DataLen > 15 || f.ExternFlag > 1 || f.RemoteFlag > 1 || f.Reserved[0] != 0) std::abort();
        }
        for (std::size_t i = 0; i < batch.markerCount[ch]; ++i)
            if (batch.markers[ch][i].Reserved[0] == 0) std::abort();
    }
    // A trailing partial record is not counted, and whole records beyond one transfer's limit are
    // ignored.
    const std::size_t whole = size / hostlink::kRecordSize;
    if (records != (whole < hostlink::kRecordsPerTransfer ? whole : hostlink::kRecordsPerTransfer)) std::abort();
    return 0;
}
