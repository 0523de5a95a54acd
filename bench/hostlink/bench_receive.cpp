// Receive with a paced source: the emulator (no bus timing, --unlimited) sends a fixed number of
// frames per second across both channels, each channel on a bus of its own with its own sequence
// numbers; one reader thread per channel takes them through BusGate with VCI_Receive (100 a call,
// 50 ms wait), as the analyser does. Loss is counted from gaps in the sequence numbers. Each rate
// runs twice: reading throughout (loss must be 0), and with this process stopped for a moment
// (hostlink's receive thread included), when the adapter's receive FIFO overflows and the loss
// must show.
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
};

void readChannel(uint32_t index, uint32_t ch, Reader &r, const std::atomic<bool> &stop)
{
    VCI_CAN_OBJ buf[100];
    bool have = false;
    uint32_t expect = 0;
    while (!stop.load(std::memory_order_relaxed)) {
        const uint32_t n = VCI_Receive(VCI_DEV_USB2, index, ch, buf, 100, 50);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t seq;
            std::memcpy(&seq, buf[i].Data, 4);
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

struct Result
{
    double rate = 0;
    uint64_t frames = 0, lost = 0, disorder = 0;
};

Result run(uint32_t index, double seconds, bool pause)
{
    Result res;
    if (VCI_OpenDevice(VCI_DEV_USB2, index, 0) != 1) {
        std::fprintf(stderr, "open failed\n");
        std::exit(1);
    }
    VCI_INIT_CONFIG init{0, 0xFFFFFFFF, 0, 1, 0x00, 0x14, 0};
    for (uint32_t ch = 0; ch < 2; ++ch) {
        VCI_ClearBuffer(VCI_DEV_USB2, index, ch);
        if (VCI_InitCAN(VCI_DEV_USB2, index, ch, &init) != 1) {
            std::fprintf(stderr, "init failed\n");
            std::exit(1);
        }
    }
    std::atomic<bool> stop{false};
    Reader readers[2];
    std::thread t0(readChannel, index, 0, std::ref(readers[0]), std::cref(stop));
    std::thread t1(readChannel, index, 1, std::ref(readers[1]), std::cref(stop));
    VCI_StartCAN(VCI_DEV_USB2, index, 0);
    VCI_StartCAN(VCI_DEV_USB2, index, 1);

    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // warm-up
    auto total = [&] { return readers[0].frames.load() + readers[1].frames.load(); };
    const uint64_t f0 = total();
    const double w0 = wallSeconds();
    if (pause) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
        stopThisProcessFor(std::chrono::milliseconds(300));
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
    } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    const uint64_t f1 = total();
    const double w1 = wallSeconds();

    VCI_ResetCAN(VCI_DEV_USB2, index, 0);
    VCI_ResetCAN(VCI_DEV_USB2, index, 1);
    stop = true;
    t0.join();
    t1.join();
    VCI_CloseDevice(VCI_DEV_USB2, index);
    res.rate = double(f1 - f0) / (w1 - w0);
    for (const Reader &r : readers) {
        res.frames += r.frames;
        res.lost += r.lost;
        res.disorder += r.disorder;
    }
    return res;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const double rates[] = {425000, 1000000};
    // One adapter per rate; each channel on its own bus, paced at half the rate.
    std::vector<hostlinksim::AdapterConfig> configs;
    for (int i = 0; i < 2; ++i) {
        hostlinksim::AdapterConfig cfg;
        cfg.name = "adapter" + std::to_string(i);
        cfg.unlimited = true;
        cfg.sharedBus = false;
        configs.push_back(cfg);
    }
    SimProcess sim(configs, hostlinksim::Profile::Paced, [&](hostlinksim::Adapter &a) {
        a.setPacedRate(rates[a.config().name == "adapter0" ? 0 : 1] / 2);
    });

    bool ok = true;
    for (uint32_t i = 0; i < 2; ++i) {
        for (bool pause : {false, true}) {
            const Result r = run(i, seconds, pause);
            const bool expected = pause ? r.lost > 0 : r.lost + r.disorder == 0;
            ok = ok && expected;
            std::printf(
                "receive at %.0f frames/s%s: %.0f frames/s taken, %llu frames, %llu lost, %llu out of "
                "order: %s\n",
                rates[i], pause ? " (process stopped 300 ms)" : "", r.rate, (unsigned long long)r.frames,
                (unsigned long long)r.lost, (unsigned long long)r.disorder,
                pause ? (r.lost ? "loss shown" : "NO LOSS SHOWN")
                      : (r.lost + r.disorder ? "LOSS" : "zero loss"));
        }
    }
    return ok ? 0 : 2;
}
