// Periodic send: a task of 1 frame every 10 ms for 10 s on channel 0; the intervals between
// the frames as channel 1 receives them (device time stamps, 0.1 ms units).
#include "canreadthread.h"
#include "canwritethread.h"
#include "devcan.h"
#include "simfixture.h"
#include "taskthread.h"
#include "ulbuffer.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <QCoreApplication>
#include <thread>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? atoi(argv[1]) : 10;
    const int intervalMs = 10;
    SimDevice sim;
    if (!SimDevice::openAndStart()) {
        std::printf("could not open the emulated adapter\n");
        return 1;
    }
    // Starts from an empty buffer, so count() tallies this run's frames alone.
    UlBuffer::instance(1).reset();
    CanReadThread reader(1);
    CanWriteThread writer(0);
    taskThread tasks(0);
    // Both ends run before the task starts, so its first frames find them ready.
    reader.start();
    writer.start();

    taskObj t;
    CanData g;
    CanObj f;
    f.ID = 0x321;
    f.DataLen = 8;
    g.push(f);
    t.groups.enqueue(g);
    t.frames = 1;
    // With the default 10 s this is 10 * 1000 / 10 = 1000 sends of a single frame, hence 1000
    // expected frames and 999 intervals.
    t.times = seconds * 1000 / intervalMs;
    t.interval = intervalMs;
    t.dataRule = 1;
    taskQueue q;
    q.enqueue(t);
    tasks.setTaskQueue(q);
    tasks.setPage(0);
    tasks.start();
    const int expected = t.times;
    // The extra 5 s bound the wait should some frames never arrive.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 5);
    while (UlBuffer::instance(1).count() < expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Stops from the source onwards: the task first, then the writer, and the reader last, so it
    // can still store frames sent late.
    tasks.clearAll();
    tasks.stopAndWait();
    writer.stopAndWait();
    reader.stopAndWait();

    UlBuffer &b = UlBuffer::instance(1);
    std::vector<double> gaps;
    UlCanObj prev{}, o{};
    for (int i = 0; i < b.count(); ++i) {
        b.getObj(i, o);
        // Stamps of 5000 and 5101 give 10.1 ms. The first frame has no predecessor and so adds no
        // gap.
        if (i > 0) gaps.push_back(double(o.frame.TimeStamp - prev.frame.TimeStamp) / 10.0);
        prev = o;
    }
    // The percentiles and divisions below need at least one interval, which takes two frames.
    if (gaps.empty()) {
        std::printf("no frames received\n");
        return 1;
    }
    // Sorted for the percentiles: with 999 gaps, p1 is index 9, the median 499 and p99 989.
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0, sq = 0;
    int within = 0;
    for (double g2 : gaps) {
        sum += g2;
        sq += g2 * g2;
        // Adds 1 when the gap lies within 9 to 11 ms, else 0.
        within += std::fabs(g2 - intervalMs) <= 1.0;
    }
    const double mean = sum / gaps.size();
    std::printf("%d of %d frames received; intervals on the receiving channel (ms):\n", b.count(), expected);
    // Rounding can push the variance of nearly equal gaps just below zero, where the square root
    // would be NaN; hence the floor of 0.
    std::printf("  min %.1f  p1 %.1f  median %.1f  p99 %.1f  max %.1f  mean %.3f  stddev %.3f\n",
                sorted.front(), sorted[sorted.size() / 100], sorted[sorted.size() / 2],
                sorted[sorted.size() * 99 / 100], sorted.back(), mean,
                std::sqrt(std::max(0.0, sq / gaps.size() - mean * mean)));
    std::printf("  within 1 ms of %d ms: %.1f%%\n", intervalMs, 100.0 * within / gaps.size());
    DevCan::instance().closeDevice();
    return 0;
}
