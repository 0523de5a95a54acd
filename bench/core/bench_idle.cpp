// Idle cost: two started channels without traffic, each with its receive, write and task
// thread running, for 10 s. CPU used per thread and by the whole process.
#include "benchutil.h"
#include "canreadthread.h"
#include "canwritethread.h"
#include "devcan.h"
#include "simfixture.h"
#include "taskthread.h"
#include <chrono>
#include <cstdio>
#include <QCoreApplication>
#include <thread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? atoi(argv[1]) : 10;
    // Declared before the threads, so it is destroyed after them.
    SimDevice sim;
    if (!SimDevice::openAndStart()) {
        std::printf("could not open the emulated adapter\n");
        return 1;
    }
    CanReadThread r0(0), r1(1);
    CanWriteThread w0(0), w1(1);
    taskThread k0(0), k1(1);
    UThread *threads[6] = {&r0, &r1, &w0, &w1, &k0, &k1};
    const char *names[6] = {"receive 0", "receive 1", "write 0", "write 1", "task 0", "task 1"};
    ThreadCpu cpu[6];
    for (int i = 0; i < 6; ++i) {
        cpu[i].watch(threads[i]);
        threads[i]->start();
    }
    // The readings below need all six threads to be known first.
    for (auto &c : cpu)
        while (!c.known())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Lets the start-up work settle so that it falls before the baseline.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    double before[6];
    // The readings are running totals, so each thread's use is the later one minus this. For
    // example, 0.005 s used over 10 s prints as 0.050% of a core.
    for (int i = 0; i < 6; ++i)
        before[i] = cpu[i].seconds();
    const double p0 = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double p = processCpuSeconds() - p0;
    std::printf("idle for %d s, two started channels:\n", seconds);
    for (int i = 0; i < 6; ++i) {
        const double used = cpu[i].seconds() - before[i];
        std::printf("  %-10s %.4f s CPU = %.3f%% of a core\n", names[i], used, used * 100.0 / seconds);
    }
    // Covers the whole process, so it need not equal the sum of the six lines above.
    std::printf("  process    %.4f s CPU = %.3f%% of a core (emulator and hostlink included)\n", p,
                p * 100.0 / seconds);
    // The threads stop before the device they work on is closed.
    for (UThread *t : threads)
        t->stopAndWait();
    DevCan::instance().closeDevice();
    return 0;
}
