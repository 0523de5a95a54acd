// Transmit throughput: VCI_Transmit of 100-frame batches through BusGate to an emulated adapter,
// with firmware 0x0101 (no acknowledgements) and 0x0102 (one per packet of up to 3 frames).
#include "sim_process.h"
#include "vci.h"

#include <thread>

namespace {

void run(uint32_t index, const char *label, double seconds)
{
    if (VCI_OpenDevice(VCI_DEV_USB2, index, 0) != 1) {
        std::printf("transmit %s: open failed\n", label);
        return;
    }
    VCI_INIT_CONFIG init{0, 0xFFFFFFFF, 0, 1, 0x00, 0x14, 0};
    VCI_InitCAN(VCI_DEV_USB2, index, 0, &init);
    VCI_StartCAN(VCI_DEV_USB2, index, 0); // channel 1 stays reset: nothing comes back to us
    VCI_CAN_OBJ frames[100] = {};
    for (uint32_t i = 0; i < 100; ++i) {
        frames[i].ID = 0x200 + i;
        frames[i].DataLen = 8;
        frames[i].Data[0] = uint8_t(i);
    }
    uint64_t sent = 0, calls = 0, short_ = 0;
    const double c0 = cpuSeconds(), w0 = wallSeconds();
    double w1 = w0;
    while (w1 - w0 < seconds) {
        const uint32_t n = VCI_Transmit(VCI_DEV_USB2, index, 0, frames, 100);
        sent += n;
        ++calls;
        if (n != 100) ++short_;
        w1 = wallSeconds();
    }
    const double c1 = cpuSeconds();
    std::printf(
        "transmit %s: %.0f frames/s, %.1f us per 100-frame call, %.2f us CPU per frame, %llu short calls\n",
        label, double(sent) / (w1 - w0), (w1 - w0) * 1e6 / double(calls), (c1 - c0) * 1e6 / double(sent),
        (unsigned long long)short_);
    VCI_CloseDevice(VCI_DEV_USB2, index);
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    hostlinksim::AdapterConfig oldFw, newFw;
    oldFw.name = "a-fw0101";
    oldFw.firmwareVersion = 0x0101;
    newFw.name = "b-fw0102";
    newFw.firmwareVersion = 0x0102;
    SimProcess sim({oldFw, newFw}, hostlinksim::Profile::Quiet);
    run(0, "firmware 0x0101 (no acks)", seconds);
    run(1, "firmware 0x0102 (acks)", seconds);
    return 0;
}
