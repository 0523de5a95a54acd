// Timing of what the analyser sends on its own clock, at 1 Mbit/s on the emulated bus, measured
// by the adapter time stamps of the receiving channel (0.1 ms units):
//  1. concurrent periodic rows: ten task rows at 10 to 1000 ms, all running at once;
//  2. replay: a recording of the same ten identifiers played back as recorded;
//  3. replay as fast as the bus allows: 8-byte frames with sequence numbers, back to back.
// Prints the median and 99th percentile of the interval error, and the frames missing; for the
// third, the rate against the most the bus carries for those frames, and the frames lost.
//   bench_core_replay [seconds]
#include "canreadthread.h"
#include "canwritethread.h"
#include "devcan.h"
#include "replay/replayengine.h"
#include "simfixture.h"
#include "taskthread.h"
#include "ulbuffer.h"
#include "ulglobalset.h"
#include "ulpipe.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <hostlinksim/bus.h>
#include <map>
#include <QCoreApplication>
#include <thread>
#include <vector>

namespace {

const int kPeriods[] = {10, 20, 50, 100, 100, 200, 250, 500, 500, 1000}; // ms, one row each

struct Figures
{
    std::vector<double> errors; // |received interval - wanted interval|, ms
    long long received = 0;
    long long expected = 0;
};

void print(const char *what, Figures f)
{
    std::sort(f.errors.begin(), f.errors.end());
    const size_t n = f.errors.size();
    if (n == 0) {
        std::printf("%s: no intervals measured (%lld of %lld frames)\n", what, f.received, f.expected);
        return;
    }
    int within = 0;
    for (double e : f.errors)
        within += e <= 1.0;
    std::printf("%s: %lld of %lld frames; interval error median %.2f ms, p99 %.2f ms, max %.2f ms; "
                "%.1f%% within 1 ms%s\n",
                what, f.received, f.expected, f.errors[n / 2], f.errors[std::min(n - 1, n * 99 / 100)],
                f.errors.back(), 100.0 * within / double(n), f.received < f.expected ? "  SHORT" : "");
}

// Waits until channel 1's buffer holds count frames or the time is up.
void waitFor(int count, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (UlBuffer::instance(1).count() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::vector<UlCanObj> takeReceived()
{
    UlBuffer &b = UlBuffer::instance(1);
    std::vector<UlCanObj> out(size_t(b.count()));
    for (int i = 0; i < b.count(); ++i)
        b.getObj(i, out[size_t(i)]);
    b.reset();
    return out;
}

Figures concurrentRows(int seconds)
{
    taskQueue q;
    Figures f;
    for (int i = 0; i < 10; ++i) {
        taskObj t;
        CanData g;
        CanObj frame;
        frame.ID = 0x100u + uint32_t(i);
        frame.DataLen = 8;
        g.push(frame);
        t.groups.enqueue(g);
        t.frames = 1;
        t.times = seconds * 1000 / kPeriods[i];
        t.interval = kPeriods[i];
        t.dataRule = 1;
        q.enqueue(t);
        f.expected += t.times;
    }
    UlGlobalSet::instance().channel[0].sendStrategy = taskThread::Concurrent;
    taskThread tasks(0);
    tasks.setTaskQueue(q);
    tasks.setPage(1);
    tasks.start();
    waitFor(int(f.expected), seconds + 5);
    tasks.clearAll();
    tasks.stopAndWait();

    std::map<uint32_t, uint32_t> last;
    for (const UlCanObj &o : takeReceived()) {
        ++f.received;
        const uint32_t id = o.frame.ID;
        auto it = last.find(id);
        if (it != last.end())
            f.errors.push_back(
                std::fabs(double(o.frame.TimeStamp - it->second) / 10.0 - kPeriods[id - 0x100]));
        last[id] = o.frame.TimeStamp;
    }
    return f;
}

Figures replay(int seconds)
{
    // The recording: the same ten identifiers, each on its period, merged in time order, with
    // a little jitter so the gaps are not all whole milliseconds.
    std::vector<VCI_CAN_OBJ> recording;
    for (int i = 0; i < 10; ++i) {
        for (int t = 0; t < seconds * 1000; t += kPeriods[i]) {
            VCI_CAN_OBJ f{};
            f.ID = 0x100u + uint32_t(i);
            f.TimeStamp = uint32_t(1 + t * 10 + (t * 7 + i * 3) % 10);
            f.DataLen = 8;
            recording.push_back(f);
        }
    }
    std::stable_sort(recording.begin(), recording.end(),
                     [](const VCI_CAN_OBJ &a, const VCI_CAN_OBJ &b) { return a.TimeStamp < b.TimeStamp; });
    for (size_t i = 0; i < recording.size(); ++i)
        recording[i].Data[0] = uint8_t(i);
    UlBuffer source;
    source.setMaxCount(int(recording.size()) + 1);
    source.addFrame(recording.data(), int(recording.size()), false);

    Figures f;
    f.expected = (long long)recording.size();
    ReplayEngine engine(&source, 0);
    engine.start();
    engine.wait();
    waitFor(int(f.expected), 5);
    const std::vector<UlCanObj> got = takeReceived();
    f.received = (long long)got.size();
    // Frames go out in recorded order; each received interval against its recorded one.
    for (size_t i = 1; i < got.size() && i < recording.size(); ++i) {
        const double rx = double(got[i].frame.TimeStamp - got[i - 1].frame.TimeStamp) / 10.0;
        const double rec = double(recording[i].TimeStamp - recording[i - 1].TimeStamp) / 10.0;
        f.errors.push_back(std::fabs(rx - rec));
    }
    return f;
}

// Plays frames 8-byte frames as fast as the bus takes them; rate from the receiving channel's
// stamps of the first and the last frame, loss and order from the sequence numbers.
void replayAsFast(int frames)
{
    UlBuffer source;
    source.setMaxCount(frames + 1);
    double bits = 0;
    for (int i = 0; i < frames; ++i) {
        VCI_CAN_OBJ f{};
        f.ID = 0x200u + uint32_t(i % 100);
        f.TimeStamp = uint32_t(1 + i);
        f.DataLen = 8;
        std::memcpy(f.Data, &i, sizeof i);
        for (int b = 4; b < 8; ++b)
            f.Data[b] = uint8_t(i * 7 + b);
        source.addFrame(&f, 1, false);
        hostlinksim::BusFrame bf;
        bf.id = f.ID;
        bf.dataLen = 8;
        std::copy(f.Data, f.Data + 8, bf.data.begin());
        bits += hostlinksim::frameBits(bf);
    }
    const double limit = 1e6 / (bits / frames);
    ReplayOptions o;
    o.timing = ReplayOptions::AsFast;
    ReplayEngine engine(&source, 0);
    engine.setOptions(o);
    const auto begun = std::chrono::steady_clock::now();
    engine.start();
    engine.wait();
    waitFor(frames, 10);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    const std::vector<UlCanObj> got = takeReceived();
    long long lost = 0, outOfOrder = 0;
    int next = 0;
    for (const UlCanObj &g : got) {
        int seq;
        std::memcpy(&seq, g.frame.Data, sizeof seq);
        if (seq > next) lost += seq - next;
        if (seq < next) ++outOfOrder;
        next = std::max(next, seq + 1);
    }
    lost += frames - next;
    const double span =
        got.size() > 1 ? double(got.back().frame.TimeStamp - got.front().frame.TimeStamp) / 1e4 : 0;
    const double rate = span > 0 ? double(got.size() - 1) / span : 0;
    std::printf(
        "replay as fast as the bus allows: %zu of %d frames, %lld lost, %lld out of order%s; "
        "%.0f frames/s = %.1f %% of the bus limit (%.0f frames/s at %.1f bits a frame); %.1f s in all; "
        "replay %s\n",
        got.size(), frames, lost, outOfOrder, lost ? "  LOST" : "", rate, 100 * rate / limit, limit,
        bits / frames, wall, engine.completed() ? "completed" : "FAILED (Send failed.)");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 10;
    SimDevice sim(hostlinksim::AdapterConfig{}); // bus timing on
    if (!SimDevice::openAndStart()) {            // 1 Mbit/s
        std::printf("could not open the emulated adapter\n");
        return 1;
    }
    UlBuffer::instance(1).setMaxCount(1000000);
    CanReadThread reader(1);
    CanWriteThread writer(0);
    reader.start();
    writer.start();

    std::printf("1 Mbit/s, ten rows at 10-1000 ms, %d s each; intervals as channel 1 stamps them\n", seconds);
    print("concurrent rows", concurrentRows(seconds));
    print("replay as recorded", replay(seconds));
    replayAsFast(std::max(20000, seconds * 10000));

    writer.stopAndWait();
    reader.stopAndWait();
    DevCan::instance().closeDevice();
    return 0;
}
