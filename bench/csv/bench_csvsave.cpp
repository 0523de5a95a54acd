// Saves 1,000,000 buffered frames to CSV and prints the time and the write rate.
// Usage: bench_csvsave [frames] [file]

#include "savethread.h"
#include "ulbuffer.h"
#include "ulnamemapping.h"

#include <cstdio>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath("bench.csv");

    // A realistic mix: standard and extended, full and short frames, a few named identifiers.
    UlBuffer &buffer = UlBuffer::instance(0);
    buffer.setMaxCount(n);
    QVector<VCI_CAN_OBJ> frames(n);
    for (int i = 0; i < n; ++i) {
        VCI_CAN_OBJ &f = frames[i];
        f = VCI_CAN_OBJ{};
        f.ExternFlag = i % 4 == 0;
        f.ID = f.ExternFlag ? 0x18DA0000u + i % 0x10000 : 0x100u + i % 0x600;
        f.TimeStamp = 1 + static_cast<uint32_t>(i) * 10;
        f.DataLen = static_cast<uint8_t>(i % 9);
        for (int k = 0; k < 8; ++k)
            f.Data[k] = static_cast<uint8_t>(i + k);
    }
    for (unsigned id = 0x100; id < 0x110; ++id)
        UlNameMapping::getSingleton()->add(id, QStringLiteral("Node %1").arg(id, 0, 16));
    buffer.addFrame(frames.data(), n, false);
    frames.clear();

    // CPU time tells the save's own cost apart from a busy machine's waiting.
    const auto cpuSeconds = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    saveThread thread(nullptr, 0, path);
    const double cpu0 = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    thread.start();
    thread.wait();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    const double mb = QFileInfo(path).size() / 1e6;

    std::printf("csv save: %d frames, %.1f MB in %.3f s (CPU %.3f s): %.1f MB/s, %.0f frames/s%s\n",
                buffer.count(), mb, seconds, cpu, mb / seconds, buffer.count() / seconds,
                thread.errorString().isEmpty() ? "" : qPrintable(" (error: " + thread.errorString() + ")"));
    return thread.errorString().isEmpty() ? 0 : 1;
}
