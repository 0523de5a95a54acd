// Receive throughput: the emulator floods both channels of one adapter; one reader thread per
// channel takes frames through BusGate with VCI_Receive (100 a call, 50 ms wait), as the analyser
// does. Prints frames/s, CPU time of this process per frame, and sequence-number losses.
#include "sim_process.h"
#include "vci.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

struct Reader
{
    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> lost{0};
    std::atomic<uint64_t> disorder{0};
    std::atomic<uint64_t> foreign{0};
};

void readChannel(uint32_t ch, Reader &r, const std::atomic<bool> &stop)
{
    VCI_CAN_OBJ buf[100];
    bool have = false;
    uint32_t expect = 0;
    while (!stop.load(std::memory_order_relaxed)) {
        const uint32_t n = VCI_Receive(VCI_DEV_USB2, 0, ch, buf, 100, 50);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t seq;
            std::memcpy(&seq, buf[i].Data, 4);
            if (buf[i].ID != 0x100 + ch) r.foreign.fetch_add(1, std::memory_order_relaxed);
            if (have && seq != expect) {
                if (seq > expect)
                    r.lost.fetch_add(seq - expect, std::memory_order_relaxed);
                else
                    r.disorder.fetch_add(1, std::memory_order_relaxed);
            }
            have = true;
            expect = seq + 1;
        }
        r.frames.fetch_add(n, std::memory_order_relaxed);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    hostlinksim::AdapterConfig cfg;
    SimProcess sim({cfg}, hostlinksim::Profile::Flood);

    if (VCI_OpenDevice(VCI_DEV_USB2, 0, 0) != 1) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }
    VCI_INIT_CONFIG init{0, 0xFFFFFFFF, 0, 1, 0x00, 0x14, 0};
    for (uint32_t ch = 0; ch < 2; ++ch) {
        VCI_ClearBuffer(VCI_DEV_USB2, 0, ch);
        if (VCI_InitCAN(VCI_DEV_USB2, 0, ch, &init) != 1) {
            std::fprintf(stderr, "init failed\n");
            return 1;
        }
    }
    std::atomic<bool> stop{false};
    Reader readers[2];
    std::thread t0(readChannel, 0, std::ref(readers[0]), std::cref(stop));
    std::thread t1(readChannel, 1, std::ref(readers[1]), std::cref(stop));
    VCI_StartCAN(VCI_DEV_USB2, 0, 0);
    VCI_StartCAN(VCI_DEV_USB2, 0, 1);

    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // warm-up
    auto total = [&] { return readers[0].frames.load() + readers[1].frames.load(); };
    const uint64_t f0 = total();
    const double c0 = cpuSeconds(), w0 = wallSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const uint64_t f1 = total();
    const double c1 = cpuSeconds(), w1 = wallSeconds();

    VCI_ResetCAN(VCI_DEV_USB2, 0, 0);
    VCI_ResetCAN(VCI_DEV_USB2, 0, 1);
    const uint32_t backlog = VCI_GetReceiveNum(VCI_DEV_USB2, 0, 0) + VCI_GetReceiveNum(VCI_DEV_USB2, 0, 1);
    stop = true;
    t0.join();
    t1.join();
    VCI_CloseDevice(VCI_DEV_USB2, 0);

    const double frames = double(f1 - f0);
    const double wall = w1 - w0;
    std::printf("receive: %.0f frames/s through BusGate (%.1f s, 2 channels, VCI_Receive 100 a call)\n",
                frames / wall, wall);
    std::printf("receive: %.3f us CPU per frame (this process: BusGate, hostlink, readers)\n",
                (c1 - c0) * 1e6 / frames);
    for (int ch = 0; ch < 2; ++ch)
        std::printf(
            "receive: channel %d: %llu frames, %llu lost, %llu out of order, %llu foreign\n", ch,
            (unsigned long long)readers[ch].frames.load(), (unsigned long long)readers[ch].lost.load(),
            (unsigned long long)readers[ch].disorder.load(), (unsigned long long)readers[ch].foreign.load());
    std::printf("receive: %u frames still queued when the channels were reset\n", backlog);
    const bool ok = readers[0].lost + readers[1].lost + readers[0].disorder + readers[1].disorder == 0;
    std::printf("receive: %s\n", ok ? "zero loss" : "LOSS");
    return ok ? 0 : 2;
}
