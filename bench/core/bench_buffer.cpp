// Frame buffer: bytes per stored frame, and the cost of addFrame and getFrame with 30,000
// and with 10,000,000 frames stored; addFrame again while a view shows the Δt column (each
// frame stored with its identifier's interval), and the times of a row (frameTimes).
#include "ulbuffer.h"
#include <chrono>
#include <cstdio>
#include <QCoreApplication>
#include <random>

using Clock = std::chrono::steady_clock;

static double nsSince(Clock::time_point t0, long long ops)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / double(ops);
}

static void fill(VCI_CAN_OBJ *batch, uint32_t seq)
{
    // Stamped as an adapter would: by the time on its clock (0.1 ms), which never runs ahead
    // of the PC's, so the adapter's clock holds still as it does on a bus.
    static const Clock::time_point start = Clock::now();
    const uint32_t now =
        uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() / 100);
    for (int i = 0; i < 100; ++i) {
        VCI_CAN_OBJ &f = batch[i];
        f = VCI_CAN_OBJ{};
        f.ID = 0x100 + (seq + i) % 64;
        f.TimeStamp = now + 1;
        f.TimeFlag = 1;
        f.DataLen = 8;
        const uint32_t s = seq + uint32_t(i);
        memcpy(f.Data, &s, 4);
    }
}

static void measure(int capacity)
{
    UlBuffer buf;
    buf.setMaxCount(capacity);
    VCI_CAN_OBJ batch[100];
    // Fill to capacity, then keep appending to the full ring.
    uint32_t seq = 0;
    while (buf.count() < capacity) {
        fill(batch, seq);
        buf.addFrame(batch, 100, false);
        seq += 100;
    }
    const long long appended = 3000000;
    auto t0 = Clock::now();
    for (long long n = 0; n < appended; n += 100) {
        fill(batch, seq);
        buf.addFrame(batch, 100, false);
        seq += 100;
    }
    const double addNs = nsSince(t0, appended);

    // The fill of the batch is part of the loop above; measure it alone to subtract it.
    t0 = Clock::now();
    for (long long n = 0; n < appended; n += 100) {
        fill(batch, seq);
        asm volatile("" : : "r"(batch) : "memory");
    }
    const double fillNs = nsSince(t0, appended);

    buf.holdIdDeltas();
    t0 = Clock::now();
    for (long long n = 0; n < appended; n += 100) {
        fill(batch, seq);
        buf.addFrame(batch, 100, false);
        seq += 100;
    }
    const double heldNs = nsSince(t0, appended);

    std::mt19937 rng(1);
    std::uniform_int_distribution<int> pos(0, capacity - 1);
    const int reads = 200000;
    UlCanObj o;
    long long sink = 0;
    t0 = Clock::now();
    for (int i = 0; i < reads; ++i) {
        buf.getObj(pos(rng), o);
        sink += o.frame.ID;
    }
    const double rawNs = nsSince(t0, reads);
    t0 = Clock::now();
    for (int i = 0; i < reads; ++i)
        sink += buf.getFrame(pos(rng)).id.size();
    const double textNs = nsSince(t0, reads);
    // What a frame table does: 16 consecutive rows from a random position.
    std::uniform_int_distribution<int> top(0, capacity - 16);
    t0 = Clock::now();
    for (int i = 0; i < reads / 16; ++i) {
        const int p = top(rng);
        for (int r = 0; r < 16; ++r) {
            buf.getObj(p + r, o);
            sink += o.frame.ID;
        }
    }
    const double pageNs = nsSince(t0, reads / 16 * 16);
    t0 = Clock::now();
    for (int i = 0; i < reads; ++i)
        sink += buf.frameTimes(pos(rng)).idDelta;
    const double timesNs = nsSince(t0, reads);
    buf.releaseIdDeltas();

    std::printf("capacity %10d: stored %d, %.2f bytes/frame (%.1f MiB)\n", capacity, buf.count(),
                double(buf.bytesAllocated()) / buf.count(), double(buf.bytesAllocated()) / 1048576.0);
    std::printf("  addFrame to a full buffer, batches of 100: %.1f ns/frame\n", addNs - fillNs);
    std::printf("  the same with the Δt column shown:         %.1f ns/frame\n", heldNs - fillNs);
    std::printf("  frameTimes (Δt, adapter time) at random:  %.1f ns\n", timesNs);
    std::printf("  getObj at random positions:               %.1f ns\n", rawNs);
    std::printf("  getObj, 16 rows from a random position:   %.1f ns/row\n", pageNs);
    std::printf("  getFrame (rendered text) at random:       %.1f ns   (%lld)\n", textNs, sink & 1);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("sizeof(UlCanObj) = %zu bytes\n", sizeof(UlCanObj));
    measure(30000);
    measure(10000000);
    return 0;
}
