// Transmit with acknowledgements: VCI_Transmit of 100-frame batches of 8-byte frames through
// BusGate to an emulated adapter whose channel 0 sends on a 1 Mbit/s bus (channel 1 started, so
// the frames are acknowledged). The adapter's transmit buffer is bounded; when it is full the
// acknowledgement takes fewer frames and the rest of the batch is offered again. Prints frames/s
// against the most the bus carries for these frames (goal 95 %), and the same without bus timing.
#include "hostlinksim/bus.h"
#include "sim_process.h"
#include "vci.h"

#include <thread>

namespace {

void run(uint32_t index, const char *label, double seconds, bool bus)
{
    if (VCI_OpenDevice(VCI_DEV_USB2, index, 0) != 1) {
        std::printf("transmit %s: open failed\n", label);
        return;
    }
    VCI_INIT_CONFIG init{0, 0xFFFFFFFF, 0, 1, 0x00, 0x14, 0}; // 1 Mbit/s
    VCI_InitCAN(VCI_DEV_USB2, index, 0, &init);
    VCI_InitCAN(VCI_DEV_USB2, index, 1, &init);
    VCI_StartCAN(VCI_DEV_USB2, index, 0);
    VCI_StartCAN(VCI_DEV_USB2, index, 1);
    VCI_CAN_OBJ frames[100] = {};
    double bits = 0;
    for (uint32_t i = 0; i < 100; ++i) {
        frames[i].ID = 0x200 + i;
        frames[i].DataLen = 8;
        for (int b = 0; b < 8; ++b)
            frames[i].Data[b] = uint8_t(i * 7 + b);
        hostlinksim::BusFrame f;
        f.id = frames[i].ID;
        f.dataLen = 8;
        std::copy(frames[i].Data, frames[i].Data + 8, f.data.begin());
        bits += hostlinksim::frameBits(f);
    }
    const double limit = 1e6 / (bits / 100); // frames/s the bus carries for these frames
    uint64_t sent = 0, calls = 0, short_ = 0, failed = 0;
    uint32_t offset = 0;
    const double c0 = cpuSeconds(), w0 = wallSeconds();
    double w1 = w0;
    VCI_CAN_OBJ sink[100];
    while (w1 - w0 < seconds) {
        const uint32_t n = VCI_Transmit(VCI_DEV_USB2, index, 0, frames + offset, 100 - offset);
        if (n == 0) ++failed;
        sent += n;
        ++calls;
        offset += n;
        if (offset < 100) ++short_;
        if (offset == 100) offset = 0;
        // Keep channel 1's queue short; it only acknowledges here.
        while (VCI_Receive(VCI_DEV_USB2, index, 1, sink, 100, 0) == 100) {
        }
        w1 = wallSeconds();
    }
    const double c1 = cpuSeconds();
    const double rate = double(sent) / (w1 - w0);
    if (bus)
        std::printf(
            "transmit %s: %.0f frames/s = %.1f %% of the bus limit (%.0f frames/s at %.1f bits a frame); "
            "%llu calls cut short by a full buffer; %.2f us CPU per frame\n",
            label, rate, 100 * rate / limit, limit, bits / 100, (unsigned long long)short_,
            (c1 - c0) * 1e6 / double(sent));
    else
        std::printf("transmit %s: %.0f frames/s, %.2f us CPU per frame\n", label, rate,
                    (c1 - c0) * 1e6 / double(sent));
    VCI_CloseDevice(VCI_DEV_USB2, index);
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    hostlinksim::AdapterConfig bus, unlimited;
    bus.name = "a-bus";
    unlimited.name = "b-unlimited";
    unlimited.unlimited = true;
    SimProcess sim({bus, unlimited}, hostlinksim::Profile::Quiet);
    run(0, "with acks, 1 Mbit/s bus", seconds, true);
    run(1, "with acks, no bus timing (--unlimited)", seconds, false);
    return 0;
}
