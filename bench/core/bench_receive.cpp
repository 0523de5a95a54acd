// End-to-end receive: the emulator floods both channels; two receive threads store into the
// two channel buffers. Frames/s, CPU per frame, and losses found by sequence number.
#include "benchutil.h"
#include "canreadthread.h"
#include "devcan.h"
#include "simfixture.h"
#include "ulbuffer.h"
#include <chrono>
#include <cstdio>
#include <QCoreApplication>
#include <thread>

static uint32_t seqOf(const UlCanObj &o)
{
    uint32_t s;
    memcpy(&s, o.frame.Data, 4);
    return s;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? atoi(argv[1]) : 5;
    // By default large enough to keep every frame of the run; a smaller one shows eviction.
    const int capacity = argc > 2 ? atoi(argv[2]) : 8000000;

    // No bus timing, and a bus per channel: each channel hears only its own flood frames.
    hostlinksim::AdapterConfig config = SimDevice::untimed();
    config.sharedBus = false;
    SimDevice sim(config);
    if (!SimDevice::openAndStart()) {
        std::printf("could not open the emulated adapter\n");
        return 1;
    }
    for (int ch = 0; ch < 2; ++ch) {
        UlBuffer::instance(ch).setMaxCount(capacity);
        UlBuffer::instance(ch).reset();
    }

    CanReadThread r0(0), r1(1);
    ThreadCpu c0, c1;
    c0.watch(&r0);
    c1.watch(&r1);
    r0.start();
    r1.start();
    while (!c0.known() || !c1.known())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const double cpu0 = processCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    sim.adapter().setProfile(hostlinksim::Profile::Flood);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    sim.adapter().setProfile(hostlinksim::Profile::Quiet);
    const auto t1 = std::chrono::steady_clock::now();
    // Let the receive threads drain what is queued.
    int stable = 0, last = -1;
    while (stable < 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = UlBuffer::instance(0).frames() + UlBuffer::instance(1).frames();
        stable = now == last ? stable + 1 : 0;
        last = now;
    }
    const auto t2 = std::chrono::steady_clock::now();
    const double cpu = processCpuSeconds() - cpu0;
    const double readerCpu = c0.seconds() + c1.seconds();
    r0.stopAndWait();
    r1.stopAndWait();

    const double floodS = std::chrono::duration<double>(t1 - t0).count();
    const double allS = std::chrono::duration<double>(t2 - t0).count();
    long long total = 0;
    std::printf("flood %.2f s (drained after %.2f s), buffers of %d frames\n", floodS, allS, capacity);
    for (int ch = 0; ch < 2; ++ch) {
        UlBuffer &b = UlBuffer::instance(ch);
        long long gaps = 0, missing = 0;
        UlCanObj prev{}, o{};
        for (int i = 0; i < b.count(); ++i) {
            b.getObj(i, o);
            if (i > 0 && seqOf(o) != seqOf(prev) + 1) {
                ++gaps;
                missing += (long long)(uint32_t)(seqOf(o) - seqOf(prev) - 1);
            }
            prev = o;
        }
        UlCanObj first{};
        b.getObj(0, first);
        // Every frame offered is either still stored or counted as evicted; the stored ones are
        // the newest, in sequence.
        const long long unaccounted = (long long)b.frames() - b.count() - b.evicted();
        std::printf("channel %d: %d frames offered, %d stored, %lld evicted, %lld unaccounted; stored "
                    "sequence %u..%u, %lld gaps, %lld frames missing\n",
                    ch, b.frames(), b.count(), b.evicted(), unaccounted, seqOf(first), seqOf(prev), gaps,
                    missing);
        total += b.frames();
    }
    std::printf("throughput: %.0f frames/s across both channels (over the whole run incl. drain)\n",
                double(total) / allS);
    std::printf("CPU: process %.3f s = %.2f us/frame (emulator and hostlink included); receive threads "
                "%.3f s = %.3f us/frame\n",
                cpu, cpu * 1e6 / double(total), readerCpu, readerCpu * 1e6 / double(total));
    DevCan::instance().closeDevice();
    return 0;
}
