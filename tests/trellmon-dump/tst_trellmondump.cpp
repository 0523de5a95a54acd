/*
 * Runs the built logger as a child process against a simulated adapter and compares its exit
 * status, messages and output with what separate readers decode. A fresh device root and simulator
 * exist for each test; the child finds them through an inherited environment variable, so they
 * must be in place before it starts. Tests that need traffic plug an adapter, start the logger
 * either through a blocking helper or as a live process they can signal, then read the file back.
 * Sequence numbers carried in the paced frames tie the parts together: they show gaps, repeats and
 * wrong order without trusting the logger's own summary.
 */
#include "outsidereaders.h"

#include <csignal>
#include <fcntl.h>
#include <hostlinksim/simulator.h>
#include <memory>
#include <QCanBus>
#include <QCanBusDevice>
#include <QtNetwork>
#include <QtTest>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// trellmon-dump as a user runs it: options, errors and exit status, recording the emulator
// through BusGate and hostlink, files read back by python-can, log2asc and tshark.
class TstTrellmonDump : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function, and around each data row of a
    // data-driven one, so no adapter carries over between rows.
    void init();
    void cleanup();
    void helpShowsOptionsAndExamples();
    void badOptions_data();
    void badOptions();
    void missingDeviceFails();
    void recordsAFixedCountWithEverySequenceNumber_data();
    void recordsAFixedCountWithEverySequenceNumber();
    void sharedBusRecordedInTimeOrder_data();
    void sharedBusRecordedInTimeOrder();
    void terminateStopsAndSummarises();
    void failingWriteStopsWithAReadableFile();
    void unpluggedAdapterEndsTheRun();
    void adapterInUseSaysSo();
    void standardOutputCarriesTheLog();
    void stopWhileWaitingForAFifoReader();
    void stopWhileTheReaderStopsReading();
    void pausedReaderCountsWhatTheAdapterLost();
    void qtSerialBusInterfaceRecordedByNameUntilItGoes();

private:
    // What a finished child leaves behind, collected by dump().
    struct Run
    {
        // -1 lies outside the statuses the tests expect (0, 1 and 2), so a killed or crashed child
        // cannot pass for one that ended by itself.
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Blocks until the child ends, so it suits runs that stop by themselves. Tests that signal the
    // logger or unplug its adapter mid-run use QProcess directly.
    Run dump(const QStringList &args, int timeoutMs = 60000, std::function<void()> childSetup = {});
    void plugPaced();
    // QVERIFY and QCOMPARE return from the function they stand in. A failure here marks the test
    // failed, but the caller carries on with its next line.
    static void checkSequences(const QList<outside::Frame> &frames, int channels);
    // The bus's sequence number a paced frame carries in its first four bytes.
    static qint64 sequenceOf(const outside::Frame &f)
    {
        // Little-endian: bytes 39 30 00 00 (hex) give 0x3039 = 12345. The top byte is widened to
        // 64 bits before the shift, so a value of 0x80 or more there does not turn the number
        // negative. At least four data bytes are needed.
        return quint8(f.data[0]) | quint8(f.data[1]) << 8 | quint8(f.data[2]) << 16 |
               qint64(quint8(f.data[3])) << 24;
    }

    // Declared before m_sim, so it is destroyed after it, the same order that cleanup() uses.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<hostlinksim::Simulator> m_sim;
    // Lives as long as the test object, unlike m_root, so files of earlier tests are still present
    // when later ones run. A test that polls a file's size needs a name of its own.
    QTemporaryDir m_files;
};

// The variable and the simulator must name the same directory. QProcess passes the current
// environment on to children that are given none of their own, which is how the logger comes to
// look there.
void TstTrellmonDump::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    qputenv("HOSTLINK_DEVICE_ROOT", m_root->path().toLocal8Bit());
    m_sim = std::make_unique<hostlinksim::Simulator>(m_root->path().toStdString());
}

// The simulator goes first because it works in the directory, which QTemporaryDir deletes when it
// is destroyed.
void TstTrellmonDump::cleanup()
{
    m_sim.reset();
    m_root.reset();
}

// Two channels on buses of their own, each at full load at 1 Mbit/s once started, each
// frame carrying its bus's sequence number.
void TstTrellmonDump::plugPaced()
{
    hostlinksim::AdapterConfig config;
    config.sharedBus = false;
    m_sim->plug(config).setProfile(hostlinksim::Profile::Paced, 100.0);
}

// Output is read after the child has ended. While waiting, QProcess keeps draining both pipes into
// its buffers, so a child with much to print does not stall on a full pipe.
TstTrellmonDump::Run TstTrellmonDump::dump(const QStringList &args, int timeoutMs,
                                           std::function<void()> childSetup)
{
    Run r;
    QProcess p;
    // The modifier runs in the child between fork and exec, so a limit set there leaves the test
    // process untouched.
    if (childSetup) p.setChildProcessModifier(childSetup);
    p.start(QStringLiteral(TRELLMON_DUMP), args);
    // A child still running after timeoutMs is killed, which counts as a crash exit and gives -1
    // below.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The help text is expected on standard output with status 0. The text that was not found serves
// as the failure message.
void TstTrellmonDump::helpShowsOptionsAndExamples()
{
    const Run r = dump({"--help"});
    QCOMPARE(r.exitCode, 0);
    for (const char *text : {"--type", "--index", "--channels", "--bitrate", "--format", "--duration",
                             "--count", "Examples:", "trellmon-dump -b 1M"})
        QVERIFY2(r.out.contains(QLatin1String(text)), text);
}

// Each message is a fragment that standard error must contain, not the whole line.
void TstTrellmonDump::badOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file") << QStringList{} << "no file given";
    QTest::newRow("two files") << QStringList{"a.log", "b.log"} << "one file only";
    QTest::newRow("unknown option") << QStringList{"--colour", "a.log"} << "colour";
    QTest::newRow("unknown suffix") << QStringList{"a.txt"} << "cannot tell the format";
    // a.log alone would select a known format, so the refusal has to come from the -f value.
    QTest::newRow("unknown format") << QStringList{"-f", "trc", "a.log"} << "unknown format 'trc'";
    QTest::newRow("bit rate") << QStringList{"-b", "300k", "a.log"} << "invalid bit rate '300k'";
    QTest::newRow("registers") << QStringList{"-b", "1:2:3", "a.log"} << "invalid bit rate";
    // Channel 1 is accepted with the default device type, as standardOutputCarriesTheLog shows.
    // Here it is the pairing with type 3 that must be refused.
    QTest::newRow("channel") << QStringList{"-t", "3", "-c", "1", "a.log"} << "invalid channel '1'";
    QTest::newRow("count") << QStringList{"-n", "0", "a.log"} << "invalid frame count '0'";
    QTest::newRow("duration") << QStringList{"-d", "soon", "a.log"} << "invalid duration 'soon'";
    QTest::newRow("type") << QStringList{"-t", "x", "a.log"} << "invalid device type 'x'";
}

void TstTrellmonDump::badOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run r = dump(args);
    // Status 2 stands for a command line that was refused, 1 for a run that failed, such as a
    // missing device or a failed write.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.err.contains("--help"));
}

// init() has made a device root, but nothing is plugged into it. No type or index is given, so the
// message also pins the defaults, type 4 and index 0.
void TstTrellmonDump::missingDeviceFails()
{
    const QString path = m_files.filePath("none.log");
    const Run r = dump({"-n", "10", path});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("cannot open device type 4 index 0: no device at that index"), qPrintable(r.err));
}

// Follows each channel separately, so the way channels interleave in the file does not matter. The
// first frame on a channel sets the starting point, since a recording may join the bus at any
// number. After 41 and 42 the next must be 43; a 44 (lost frame) or a second 42 (repeat) fails.
void TstTrellmonDump::checkSequences(const QList<outside::Frame> &frames, int channels)
{
    QVector<qint64> next(channels, -1);
    QVector<int> seen(channels, 0);
    for (const outside::Frame &f : frames) {
        // Must come before the channel is used as an index into next and seen.
        QVERIFY(f.channel >= 0 && f.channel < channels);
        QCOMPARE(f.len, 8);
        QVERIFY(!f.tx);
        const qint64 seq = sequenceOf(f);
        if (next[f.channel] >= 0) QCOMPARE(seq, next[f.channel]);
        next[f.channel] = seq + 1;
        ++seen[f.channel];
    }
    // Without this an empty file, or one with a silent channel, would pass, as the loop above
    // would have had nothing to object to.
    for (int ch = 0; ch < channels; ++ch)
        QVERIFY2(seen[ch] > 0, "a channel recorded nothing");
}

// The suffix selects the format the logger writes and, in the test, the reader that checks it.
void TstTrellmonDump::recordsAFixedCountWithEverySequenceNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("candump") << "seq.log";
    QTest::newRow("asc") << "seq.asc";
    QTest::newRow("blf") << "seq.blf";
    QTest::newRow("pcapng") << "seq.pcapng";
}

void TstTrellmonDump::recordsAFixedCountWithEverySequenceNumber()
{
    QFETCH(QString, name);
    plugPaced();
    const QString path = m_files.filePath(name);
    // The count is a total over both channels, not a count for each one.
    const int count = 6000;
    const Run r = dump({"-b", "1M", "-n", QString::number(count), path});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("Frames written: %1").arg(count)), qPrintable(r.out));
    QVERIFY(r.out.contains("channel 0: "));
    QVERIFY(r.out.contains("channel 1: "));
    QVERIFY(r.out.contains("Frames dropped: 0"));

    const outside::Result read = name.endsWith(".pcapng") ? outside::tshark(path) : outside::pythonCan(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.frames.size(), count);
    checkSequences(read.frames, 2);
    // The summary's per-channel counts are the file's.
    for (int ch = 0; ch < 2; ++ch) {
        // Counted from the decoded file, so the summary is held against an independent figure.
        int inFile = 0;
        for (const outside::Frame &f : read.frames)
            inFile += f.channel == ch;
        // The second arg() fills both %2 places, so written and read must be equal: with 3000
        // frames in the file for channel 0 the text is "channel 0: 3000 written of 3000 read".
        QVERIFY2(r.out.contains(QStringLiteral("channel %1: %2 written of %2 read").arg(ch).arg(inFile)),
                 qPrintable(r.out));
    }
    // The candump log gets a second opinion from log2asc, which must find the same number of
    // frames and the same unbroken sequences.
    if (name.endsWith(".log")) {
        const outside::Result other = outside::log2asc(path, {"can0", "can1"});
        QVERIFY2(other.ok, qPrintable(other.error));
        QCOMPARE(other.frames.size(), count);
        checkSequences(other.frames, 2);
    }
    // Times are absolute and close to now.
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    // A time counted from the start of the recording would be a few seconds and miss the present
    // by decades.
    QVERIFY(qAbs(read.frames.last().time - now) < 60);
}

void TstTrellmonDump::sharedBusRecordedInTimeOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("candump") << "shared.log";
    QTest::newRow("asc") << "shared.asc";
    QTest::newRow("blf") << "shared.blf";
    QTest::newRow("pcapng") << "shared.pcapng";
}

// Both channels on one bus hear every frame: the file has each frame twice, at one time on
// both channels (one adapter, one clock), and every frame in time order.
void TstTrellmonDump::sharedBusRecordedInTimeOrder()
{
    QFETCH(QString, name);
    m_sim->plug(hostlinksim::AdapterConfig{}).setProfile(hostlinksim::Profile::Paced, 100.0);
    const QString path = m_files.filePath(name);
    // 16000 records are about 8000 bus frames, each heard on two channels.
    const Run r = dump({"-b", "1M", "-n", "16000", path});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QList<outside::Result> reads{name.endsWith(".pcapng") ? outside::tshark(path) : outside::pythonCan(path)};
    if (name.endsWith(".log")) reads << outside::log2asc(path, {"can0", "can1"});
    for (const outside::Result &read : reads) {
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.frames.size(), 16000);
        checkSequences(read.frames, 2);
        int backwards = 0;
        // Channel 0's times by sequence number. The map is filled in a full pass before channel 1
        // is looked up, so a pair matches whichever channel comes first in the file.
        QHash<qint64, double> heardOn0;
        for (int i = 0; i < read.frames.size(); ++i) {
            const outside::Frame &f = read.frames[i];
            // Equal times are allowed, since both channels hear a frame at the same moment.
            if (i && f.time < read.frames[i - 1].time) ++backwards;
            const qint64 seq = sequenceOf(f);
            if (f.channel == 0) heardOn0.insert(seq, f.time);
        }
        QCOMPARE(backwards, 0);
        int both = 0;
        double worst = 0;
        for (const outside::Frame &f : read.frames) {
            const qint64 seq = sequenceOf(f);
            if (f.channel != 1 || !heardOn0.contains(seq)) continue;
            worst = qMax(worst, qAbs(f.time - heardOn0.value(seq)));
            ++both;
        }
        // About 8000 pairs are possible. The margin leaves room for frames whose partner falls
        // outside the recording at either end.
        QVERIFY2(both > 7000, qPrintable(QString::number(both)));
        QVERIFY2(worst <= 0.001, qPrintable(QStringLiteral("%1 s apart").arg(worst)));
    }
}

// No count or duration is given, so the signal is what ends the run. A requested stop is a
// success: status 0, a full summary and a file that holds as many frames as the summary says.
void TstTrellmonDump::terminateStopsAndSummarises()
{
    plugPaced();
    const QString path = m_files.filePath("term.blf");
    QProcess p;
    p.start(QStringLiteral(TRELLMON_DUMP), {"-b", "1M", "-c", "0", path});
    QVERIFY(p.waitForStarted());
    // A file past 4096 bytes shows that recording is under way, so the signal does not arrive
    // during start-up.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 4096, 20000);
    p.terminate(); // SIGTERM
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QRegularExpression written(QStringLiteral("Frames written: (\\d+)"));
    const QRegularExpressionMatch m = written.match(out);
    QVERIFY2(m.hasMatch(), qPrintable(out));
    QVERIFY(out.contains("Frames dropped: 0"));
    const outside::Result read = outside::pythonCan(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.frames.size(), m.captured(1).toInt());
    checkSequences(read.frames, 1);
}

// A file-size limit on the process: writes fail partway, as on a full disk.
void TstTrellmonDump::failingWriteStopsWithAReadableFile()
{
    plugPaced();
    const QString path = m_files.filePath("full.log");
    const Run r = dump({"-b", "1M", "-q", path}, 60000, [] {
        struct rlimit l;
        getrlimit(RLIMIT_FSIZE, &l);
        // A candump line for these frames takes 46 bytes, so 300001 bytes hold 6521 lines and the
        // limit falls 35 bytes into the next one. Beyond the limit the kernel also raises SIGXFSZ,
        // whose default action kills the process, so the normal exit expected below depends on the
        // logger surviving that signal.
        l.rlim_cur = 300001;
        setrlimit(RLIMIT_FSIZE, &l);
    });
    QCOMPARE(r.exitCode, 1);
    // The cause, as the system names it: not "Unknown error".
    QVERIFY2(r.err.contains("writing " + path + " failed: File too large"), qPrintable(r.err));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Frames written: (\\d+)")).match(r.out);
    QVERIFY2(m.hasMatch(), qPrintable(r.out));
    // Well under the roughly 6500 lines that fit, but enough to show that recording ran for a
    // while before the failure.
    QVERIFY(m.captured(1).toInt() > 1000);
    QVERIFY(QFileInfo(path).size() <= 300001);
    const outside::Result read = outside::pythonCan(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    // The line cut by the limit must be neither counted in the summary nor decoded as an extra
    // frame.
    QCOMPARE(read.frames.size(), m.captured(1).toInt());
    checkSequences(read.frames, 2);
}

// The adapter goes away mid-run: a clear message, a non-zero exit, a readable file.
void TstTrellmonDump::unpluggedAdapterEndsTheRun()
{
    plugPaced();
    const QString path = m_files.filePath("unplug.log");
    QProcess p;
    p.start(QStringLiteral(TRELLMON_DUMP), {"-b", "1M", "-q", path});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 4096, 20000);
    // Started before the unplug, so the measured time includes the call itself.
    QElapsedTimer sinceUnplug;
    sinceUnplug.start();
    m_sim->unplug("adapter0");
    // The wait is far longer than the 3 s bound, so a slow exit is reported with its real time and
    // not just as a timeout.
    QVERIFY(p.waitForFinished(20000));
    // Noticed and ended within 3 s, by the one rule every program of ours uses.
    QVERIFY2(sinceUnplug.elapsed() < 3000, qPrintable(QString::number(sinceUnplug.elapsed())));
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains("the device went away"), qPrintable(err));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Frames written: (\\d+)"))
                                          .match(QString::fromLocal8Bit(p.readAllStandardOutput()));
    QVERIFY(m.hasMatch());
    const outside::Result read = outside::pythonCan(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.frames.size(), m.captured(1).toInt());
}

// A second logger on an adapter the first one holds is told so, not "is it attached?".
void TstTrellmonDump::adapterInUseSaysSo()
{
    plugPaced();
    const QString first = m_files.filePath("first.log");
    QProcess holder;
    holder.start(QStringLiteral(TRELLMON_DUMP), {"-q", first});
    QVERIFY(holder.waitForStarted());
    // Also stops waiting once the holder has exited, so a holder that failed to start recording
    // shows up in the next check at once, not after 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(first).size() > 0 || holder.state() != QProcess::Running, 20000);
    QCOMPARE(holder.state(), QProcess::Running);
    const Run r = dump({"-n", "10", m_files.filePath("second.log")});
    // The holder is ended before the second run's result is checked, so a failed check does not
    // leave it running with the adapter.
    holder.terminate();
    QVERIFY(holder.waitForFinished(20000));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("in use by another program"), qPrintable(r.err));
}

// "-" puts the log on standard output for a pipe, and everything people read on standard error.
void TstTrellmonDump::standardOutputCarriesTheLog()
{
    plugPaced();
    const Run r = dump({"-b", "1M", "-n", "500", "-c", "1", "-"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Every non-empty line must be a frame, so a summary or notice that strayed onto standard
    // output would break the count or the pattern.
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 500);
    // Six decimals of seconds, a three-digit identifier and 16 hex digits for eight data bytes.
    const QRegularExpression candump(QStringLiteral("^\\(\\d+\\.\\d{6}\\) can1 [0-9A-F]{3}#[0-9A-F]{16}$"));
    for (const QString &line : lines)
        QVERIFY2(candump.match(line).hasMatch(), qPrintable(line));
    QVERIFY2(r.err.contains("Frames written: 500"), qPrintable(r.err));
    // Binary formats do not go to a terminal or pipe.
    const Run blf = dump({"-f", "blf", "-"});
    // Refused as a bad command line, with status 2.
    QCOMPARE(blf.exitCode, 2);
    QVERIFY2(blf.err.contains("standard output takes a text format"), qPrintable(blf.err));
}

// Writing to a FIFO nobody reads: Ctrl+C still ends the run at once, and lets the adapter go.
void TstTrellmonDump::stopWhileWaitingForAFifoReader()
{
    plugPaced();
    const QString fifo = m_files.filePath("nobody.log");
    // Opening a FIFO for writing normally blocks until some process opens it for reading, which is
    // the state the stop has to break.
    QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    QProcess p;
    p.start(QStringLiteral(TRELLMON_DUMP), {"-b", "1M", fifo});
    QVERIFY(p.waitForStarted());
    QByteArray said;
    // Each read empties QProcess's buffer, so the pieces are gathered in said in case the message
    // arrives split.
    QTRY_VERIFY_WITH_TIMEOUT((said += p.readAllStandardError()).contains("waiting for a reader"), 20000);
    QElapsedTimer sinceStop;
    sinceStop.start();
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(10000));
    QVERIFY2(sinceStop.elapsed() < 1000, qPrintable(QString::number(sinceStop.elapsed())));
    QCOMPARE(p.exitCode(), 1);
    // A new run can open the adapter only if the stopped one released it; otherwise it would fail
    // as in adapterInUseSaysSo.
    const Run again = dump({"-b", "1M", "-n", "100", m_files.filePath("after.log")});
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
}

// A reader that stops reading fills the pipe and blocks the writer: a stop still ends the run
// within its bound, says the file is not complete, and lets the adapter go.
void TstTrellmonDump::stopWhileTheReaderStopsReading()
{
    plugPaced();
    const QString fifo = m_files.filePath("stuck.log");
    QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    QProcess p;
    p.start(QStringLiteral(TRELLMON_DUMP), {"-b", "1M", fifo});
    QVERIFY(p.waitForStarted());
    // The reader opens the FIFO and never reads.
    const int reader = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    QTest::qWait(3000); // the pipe fills within milliseconds at full load
    QElapsedTimer sinceStop;
    sinceStop.start();
    ::kill(pid_t(p.processId()), SIGINT);
    // The result is kept and checked after the close, so a failed check does not leak the
    // descriptor. Closing earlier would give the writer a broken pipe instead of a full one.
    const bool ended = p.waitForFinished(15000);
    ::close(reader);
    QVERIFY(ended);
    QVERIFY2(sinceStop.elapsed() < 5000, qPrintable(QString::number(sinceStop.elapsed())));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(p.readAllStandardError().contains("is not complete"), "no word of the unfinished file");
    const Run again = dump({"-b", "1M", "-n", "100", m_files.filePath("after.log")});
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
}

// A logger stopped for 2 s at full load: the adapter's queue overflows. What the summary counts
// as lost is exactly the gap in each channel's sequence numbers in the file.
void TstTrellmonDump::pausedReaderCountsWhatTheAdapterLost()
{
    plugPaced();
    const QString path = m_files.filePath("paused.log");
    QProcess p;
    p.start(QStringLiteral(TRELLMON_DUMP), {"-b", "1M", path});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 4096, 20000);
    ::kill(pid_t(p.processId()), SIGSTOP);
    // The stopped logger reads nothing while the paced bus keeps sending. At 1 Mbit/s an
    // eight-byte frame takes at least 111 bit times, so up to about 18000 frames per channel pass
    // in this time.
    QTest::qWait(2000);
    ::kill(pid_t(p.processId()), SIGCONT);
    // Frames recorded after the pause are what make the loss visible. If the file ended at the
    // gap, its sequence numbers would show nothing missing.
    QTest::qWait(1500);
    p.terminate();
    QVERIFY(p.waitForFinished(20000));
    // Lost frames are reported but do not make the run a failure.
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const outside::Result read = outside::pythonCan(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    // checkSequences would fail at the first gap, so the gaps are summed here instead.
    QVector<qint64> next(2, -1), gaps(2, 0);
    for (const outside::Frame &f : read.frames) {
        const qint64 seq = sequenceOf(f);
        // If 99 was the last number seen and 2600 comes next, the gap is 2600 - 100 = 2500 frames.
        if (next[f.channel] >= 0) gaps[f.channel] += seq - next[f.channel];
        next[f.channel] = seq + 1;
    }
    for (int ch = 0; ch < 2; ++ch) {
        QVERIFY2(gaps[ch] > 1000,
                 qPrintable(QStringLiteral("channel %1 lost only %2").arg(ch).arg(gaps[ch])));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("channel %1: \\d+ written of \\d+ read, (\\d+) lost").arg(ch))
                .match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        QCOMPARE(m.captured(1).toLongLong(), gaps[ch]);
    }
    QVERIFY2(out.contains(QStringLiteral("Frames lost: %1").arg(gaps[0] + gaps[1])), qPrintable(out));
}

// Device type 22 on Qt's virtual CAN bus, served by canbusutil: a one-channel device records its
// one channel, named by its interface; the bus's server ending stops the run within 3 s.
void TstTrellmonDump::qtSerialBusInterfaceRecordedByNameUntilItGoes()
{
    // Listening without a port lets the system pick a free one. The probe is closed so that the
    // server started below can take that port.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString bus = QStringLiteral("tcp://127.0.0.1:%1/can1").arg(port);
    const QString ini = m_files.filePath("canbus.ini");
    {
        // The inner scope closes the file, and so flushes it, before the logger is started and
        // reads it.
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[device0]\nplugin = virtualcan\nchannel0 = %1\n").arg(bus).toUtf8());
    }
    QProcess server;
    server.start(QStringLiteral(CANBUSUTIL), {"-l", "virtualcan", bus});
    QVERIFY(server.waitForStarted());
    // A started process may not be listening yet, so connections are tried until one succeeds.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(200);
        }(),
        10000);

    const QString path = m_files.filePath("vcan.log");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the system environment, so the child keeps HOSTLINK_DEVICE_ROOT and the
    // rest while the test process stays unchanged.
    env.insert(QStringLiteral("TRELLMON_CANBUS_INI"), ini);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TRELLMON_DUMP), {"-t", "22", path});
    QVERIFY(p.waitForStarted());
    QByteArray said;
    // What is read here is gone from QProcess's buffer, so said is joined with the remaining
    // output when the summary is checked.
    QTRY_VERIFY_WITH_TIMEOUT((said += p.readAllStandardOutput()).contains("Recording channel 0 "), 20000);
    // Another client on the bus sends until the logger has it.
    std::unique_ptr<QCanBusDevice> sender(
        QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), bus));
    QVERIFY(sender);
    QVERIFY(sender->connectDevice());
    // Connecting is asynchronous, and frames are written only after the device reports that it is
    // connected.
    QTRY_COMPARE(sender->state(), QCanBusDevice::ConnectedState);
    const QCanBusFrame frame(0x123, QByteArray::fromHex("1122334455"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Sent again on every try, since a frame sent before the logger listens, or not yet
            // flushed to the file, would not be found.
            sender->writeFrame(frame);
            QTest::qWait(200);
            QFile f(path);
            // The log must carry the interface name can1, although the device's single channel has
            // number 0.
            return f.open(QIODevice::ReadOnly) && f.readAll().contains(" can1 123#1122334455");
        }(),
        20000);
    sender->disconnectDevice();

    QElapsedTimer sinceGone;
    sinceGone.start();
    // Killed outright, so the logger has to notice the loss of its connection by itself.
    server.kill();
    server.waitForFinished();
    QVERIFY(p.waitForFinished(20000));
    QVERIFY2(sinceGone.elapsed() < 3000, qPrintable(QString::number(sinceGone.elapsed())));
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains("the device went away"), qPrintable(err));
    const QString out = QString::fromLocal8Bit(said + p.readAllStandardOutput());
    QVERIFY2(out.contains("channel 0 (can1): "), qPrintable(out));
    // A one-channel device must not be listed with a second channel.
    QVERIFY2(!out.contains("channel 1"), qPrintable(out));
    // can-utils reads the interface name as written.
    const outside::Result read = outside::log2asc(path, {"can1"});
    QVERIFY2(read.ok, qPrintable(read.error));
    QVERIFY(!read.frames.isEmpty());
}

// Uses QCoreApplication, so the tests run without a display. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstTrellmonDump)
#include "tst_trellmondump.moc"
