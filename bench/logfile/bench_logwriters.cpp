// Writes 1,000,000 frames in each log format and prints the CPU and wall seconds and the file
// size. Goal: under 1 s of CPU per million frames in every format.
#include "benchframes.h"
#include "logwriter.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <QDir>
#include <QFileInfo>
#include <vector>

static double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    const std::vector<LogFrame> frames = benchFrames(count);
    std::printf("%-8s %10s %10s %10s %12s\n", "format", "CPU s", "wall s", "MB", "ns/frame CPU");
    for (LogWriter::Format format :
         {LogWriter::Candump, LogWriter::Asc, LogWriter::Blf, LogWriter::Pcapng, LogWriter::Csv}) {
        const QString path = dir + "/bench_logwriters." + LogWriter::suffix(format);
        std::unique_ptr<LogWriter> w = LogWriter::create(format);
        const double cpu0 = cpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        if (!w->open(path, frames.front().timeUs, 2)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        // In slices, as the recorder hands them over.
        for (int i = 0; i < count; i += 1000)
            w->write(frames.data() + i, qMin(1000, count - i));
        const bool ok = w->close();
        const double cpu = cpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        std::printf("%-8s %10.3f %10.3f %10.1f %12.0f%s\n", qPrintable(LogWriter::formatName(format)), cpu,
                    wall, double(QFileInfo(path).size()) / 1e6, cpu / count * 1e9,
                    ok ? "" : "  (write failed)");
        QFile::remove(path);
    }
    return 0;
}
