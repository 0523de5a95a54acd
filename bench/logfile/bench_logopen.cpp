// Writes 1,000,000 frames in each log format with our writers, then opens each file as the
// program does: a LogLoader thread fills one store per channel. Prints the seconds, the
// resident memory the stores added per frame, the peak while loading, and the stores' own
// bytes per frame. Goal: under 2 s a million frames, and no more resident bytes per frame
// than a live buffer holding as many frames (measured here too).
#include "benchframes.h"
#include "logloader.h"
#include "logreader.h"
#include "logwriter.h"
#include "ulbuffer.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <string>

// VmRSS and VmHWM of this process, bytes.
static void memory(long long *rss, long long *peak)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) *rss = std::stoll(line.substr(6)) * 1024;
        if (line.rfind("VmHWM:", 0) == 0) *peak = std::stoll(line.substr(6)) * 1024;
    }
}

static void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

static bool writeFile(LogWriter::Format format, const QString &path, int count)
{
    const std::vector<LogFrame> frames = benchFrames(count);
    std::unique_ptr<LogWriter> w = LogWriter::create(format);
    if (!w->open(path, frames.front().timeUs, 2)) return false;
    for (int i = 0; i < count; i += 1000)
        w->write(frames.data() + i, qMin(1000, count - i));
    return w->close();
}

struct Load
{
    double secs = 0;
    long long rssGrowth = 0;
    long long peakGrowth = 0;
    size_t store = 0;
    qint64 frames = 0;
    QString error;
};

// Opens the file as the program does, in a loader thread, and keeps the stores while
// measuring.
static Load load(const QString &path)
{
    Load r;
    long long rss0 = 0, peak0 = 0, rss1 = 0, peak1 = 0;
    memory(&rss0, &peak0);
    resetPeak();
    LogLoader loader(path);
    const auto t0 = std::chrono::steady_clock::now();
    loader.start();
    loader.wait();
    r.secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    memory(&rss1, &peak1);
    r.rssGrowth = rss1 - rss0;
    r.peakGrowth = peak1 - rss0;
    for (int ch : loader.channels())
        r.store += loader.buffer(ch)->bytesAllocated();
    r.frames = loader.frameCount();
    r.error = loader.errorString();
    return r;
}

// Resident bytes per frame of a live buffer holding count frames, stored as received; the
// figure an opened log's stores are held to.
static double liveBytesPerFrame(int count)
{
    std::vector<VCI_CAN_OBJ> frames(4096);
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i] = VCI_CAN_OBJ{};
        frames[i].ID = quint32(i);
        frames[i].TimeStamp = quint32(i + 1);
        frames[i].DataLen = 8;
    }
    malloc_trim(0);
    long long rss0 = 0, peak0 = 0, rss1 = 0, peak1 = 0;
    memory(&rss0, &peak0);
    UlBuffer live;
    live.setMaxCount(count);
    for (int i = 0; i < count; i += 4096)
        live.addFrame(frames.data(), qMin(4096, count - i), false);
    memory(&rss1, &peak1);
    return double(rss1 - rss0) / double(count);
}

// One format, in a process of its own so that no other format's freed memory hides growth.
static int measure(LogWriter::Format format, int count, const QString &dir, double liveBytes)
{
    const QString name = LogWriter::formatName(format);
    const QString small = dir + "/bench_logopen_warmup." + LogWriter::suffix(format);
    const QString path = dir + "/bench_logopen." + LogWriter::suffix(format);
    if (!writeFile(format, small, 1000) || !writeFile(format, path, count)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    malloc_trim(0);
    // A small file first: what any open costs once (code, time zone data, the read buffer, one
    // batch, the thread) is then in memory, and the big file's growth is its frames'.
    const Load warm = load(small);
    const Load big = load(path);
    const double live = liveBytes;
    const double perFrame = double(big.rssGrowth) / double(count);
    // Resident figures move by a few hundred KiB with the allocator's state from run to run;
    // 2 % of the live buffer's figure covers that and nothing more (a copy of the file, or a
    // bigger record, is far above it).
    const bool ok = big.error.isEmpty() && big.frames == count && big.secs < 2.0 && perFrame <= live * 1.02;
    std::printf(
        "%-8s %8.1f %8.3f %12.2f %12.2f %12.2f %10.1f  %s%s\n", qPrintable(name),
        double(QFileInfo(path).size()) / 1e6, big.secs, perFrame, double(big.peakGrowth) / double(count),
        double(big.store) / double(count), double(warm.rssGrowth) / 1048576.0, ok ? "ok" : "MISSED",
        big.error.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + big.error + QStringLiteral(")")));
    if (big.frames != count)
        std::printf("         %lld of %d frames loaded\n", static_cast<long long>(big.frames), count);
    QFile::remove(small);
    QFile::remove(path);
    return ok ? 0 : 1;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool one = !args.isEmpty() && args.first() == QLatin1String("--one");
    LogWriter::Format only = LogWriter::Csv;
    if (one && (args.size() < 2 || !LogWriter::formatFromName(args[1], &only))) return 2;
    if (one) args = args.mid(2);
    const int count = args.size() > 0 ? args[0].toInt() : 1000000;
    const QString dir = args.size() > 1 ? args[1] : QDir::tempPath();
    const bool liveOnly = !args.isEmpty() && args.first() == QLatin1String("--live");
    if (liveOnly) {
        std::printf("%.3f\n", liveBytesPerFrame(args.size() > 1 ? args[1].toInt() : 1000000));
        return 0;
    }
    if (one)
        return measure(only, count, dir, args.size() > 2 ? args[2].toDouble() : double(sizeof(UlCanObj)));

    // The live buffer's figure, in a process of its own too.
    QProcess liveRun;
    liveRun.start(app.applicationFilePath(), {QStringLiteral("--live"), QString::number(count)});
    liveRun.waitForFinished(-1);
    const double live = liveRun.readAllStandardOutput().trimmed().toDouble();
    std::printf("%d frames a file; a live buffer of as many frames holds %d bytes a frame, %.2f resident\n",
                count, int(sizeof(UlCanObj)), live);
    std::printf("%-8s %8s %8s %12s %12s %12s %10s  %s\n", "format", "MB", "open s", "RSS B/frame",
                "peak B/frame", "store B/fr", "once MiB", "verdict");
    std::fflush(stdout);
    int failures = 0;
    for (LogWriter::Format format :
         {LogWriter::Candump, LogWriter::Asc, LogWriter::Csv, LogWriter::Blf, LogWriter::Pcapng}) {
        const QString name = LogWriter::formatName(format);
        if (!LogReader::create(format)) {
            std::printf("%-8s skipped: this format cannot be read yet\n", qPrintable(name));
            continue;
        }
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(app.applicationFilePath(),
                {QStringLiteral("--one"), name, QString::number(count), dir, QString::number(live, 'f', 3)});
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) ++failures;
    }
    std::printf(
        "RSS B/frame: resident growth while the stores are kept, per frame; peak: the highest\n"
        "during the load; once: what the first open of a small file added (code, read buffer).\n"
        "Goal: under 2 s, and no more resident bytes a frame than the live buffer's (within 2 %%).\n");
    return failures ? 1 : 0;
}
