/*
 * Runs the trellmon-convert executable as a child process and judges it by exit status, messages
 * and the files it leaves. A test puts its input in one temporary folder, hands the paths to
 * convert(), then reads the output back with our readers, with outside tools or as plain bytes.
 * Exit status 0 stands for a finished conversion, 1 for a fault in an input, output or database, 2
 * for a command line it refuses. As the folder lasts for the whole run, file names must not clash
 * between tests, and a check that no output exists needs a name no earlier run has left there.
 */
#include "logreader.h"
#include "outsidereaders.h"
#include "samplelogframes.h"

#include <csignal>
#include <QDateTime>
#include <QRandomGenerator>
#include <QtTest>
#include <sys/resource.h>

// Lets the enum travel through a QtTest data column and QFETCH, as convertsEveryFormat does with
// its expected format.
Q_DECLARE_METATYPE(LogWriter::Format)

// trellmon-convert as a user runs it: options, errors and exit status; conversions read back by
// our readers and by python-can and tshark; signal tables worked out by hand and checked
// against canmatrix.
class TstTrellmonConvert : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void helpAndVersion();
    void badOptions_data();
    void badOptions();
    void convertsEveryFormat_data();
    void convertsEveryFormat();
    void readsLogsOutsideToolsWrote_data();
    void readsLogsOutsideToolsWrote();
    void emptyLogConverts();
    void inputFaults_data();
    void inputFaults();
    void brokenInputKeepsWhatCameBefore_data();
    void brokenInputKeepsWhatCameBefore();
    void outputFaults_data();
    void outputFaults();
    void fullDisk_data();
    void fullDisk();
    void signalTableByHand();
    void databaseProblems_data();
    void databaseProblems();
    void signalsAgreeWithCanmatrix();

private:
    struct Run
    {
        // Stays -1 for a run that a signal ended, such as the kill after the time limit, so it
        // matches none of the statuses the tests expect.
        int exitCode = -1;
        QString out;
        QString err;
    };
    // fileSizeLimit > 0: writes beyond it fail, as on a full disk.
    static Run convert(const QStringList &args, qint64 fileSizeLimit = 0);
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static QString dataFile(const QString &name)
    {
        return QStringLiteral(TRELLMON_CONVERT_TESTS_DIR "/data/") + name;
    }
    static bool writeText(const QString &path, const QByteArray &text);
    static QByteArray readAll(const QString &path);
    // Every frame of a log as our reader gives it; fails the test on a read error.
    static QList<LogFrame> readCore(const QString &path, QString *error = nullptr);
    static void compareFrames(const QList<LogFrame> &got, const QList<LogFrame> &want, bool timeOfDayOnly,
                              bool anyChannel);
    static void compareOutside(const QList<outside::Frame> &got, const QList<LogFrame> &want);

    // Shared by all tests and their data rows, and deleted with its contents when the test object
    // goes. convertsEveryFormat relies on this to reuse one source log.
    QTemporaryDir m_dir;
};

// QtTest calls this before the other tests and skips them if it fails, so path() is never used on
// a folder that could not be made.
void TstTrellmonConvert::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Runs the program to its end and collects both output streams. The tests look for help and
// version text in out, and for messages and frame counts in err.
TstTrellmonConvert::Run TstTrellmonConvert::convert(const QStringList &args, qint64 fileSizeLimit)
{
    Run r;
    QProcess p;
    if (fileSizeLimit > 0) {
        // Runs in the child between fork and exec, so the test's own process keeps its limit. Both
        // settings survive exec. SIGXFSZ has to be ignored: by default it kills a process that
        // writes past the limit, while ignored it lets the write fail with an error the program
        // can report. Just the soft limit is lowered, and it applies to files, not to the pipes
        // that carry the messages.
        p.setChildProcessModifier([fileSizeLimit] {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(fileSizeLimit);
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    p.start(QStringLiteral(TRELLMON_CONVERT), args);
    // A run that hangs is killed after two minutes; the second wait lets the process end before
    // its status and output are read.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Empty text counts as success and leaves an empty file, which emptyLogConverts needs.
bool TstTrellmonConvert::writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// A file that cannot be opened reads as empty, so a test that cares whether it exists asks
// QFile::exists instead.
QByteArray TstTrellmonConvert::readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens the log without naming its format. A fault in opening or reading comes back through error,
// beside the frames read before it; callers check that error is empty.
QList<LogFrame> TstTrellmonConvert::readCore(const QString &path, QString *error)
{
    QList<LogFrame> out;
    QString e;
    std::unique_ptr<LogReader> r = LogReader::open(path, &e);
    if (!r) {
        if (error) *error = e;
        return out;
    }
    LogFrame batch[512];
    // A count of 0 or less ends the loop, for the end of the log and for a fault alike; the error
    // text afterwards tells which it was.
    for (int n; (n = r->read(batch, 512)) > 0;)
        for (int i = 0; i < n; ++i)
            out.append(batch[i]);
    if (error) *error = r->errorString();
    return out;
}

// Checks in order, frame by frame, and names the first frame that differs. timeOfDayOnly and
// anyChannel loosen the check for CSV, which keeps neither the date nor the channel. A failed
// check returns from this helper alone: the test is marked as failed, but its caller goes on with
// the next statement.
void TstTrellmonConvert::compareFrames(const QList<LogFrame> &got, const QList<LogFrame> &want,
                                       bool timeOfDayOnly, bool anyChannel)
{
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        const LogFrame &g = got[i];
        const LogFrame &w = want[i];
        const QByteArray what = "frame " + QByteArray::number(i);
        QVERIFY2(g.id == w.id && g.extended == w.extended, what + " id " + QByteArray::number(g.id, 16));
        QVERIFY2(g.remote == w.remote && g.len == w.len && g.tx == w.tx, what + " flags or length");
        QVERIFY2(anyChannel || g.channel == w.channel, what + " channel " + QByteArray::number(g.channel));
        // Lengths were found equal above, so w.len bounds both arrays. Bytes past the length and
        // the data of remote frames mean nothing and are not compared.
        if (!w.remote) QVERIFY2(memcmp(g.data, w.data, w.len) == 0, what + " data");
        if (timeOfDayOnly) {
            // The program's CSV keeps the local time of day in milliseconds.
            const auto ms = [](qint64 us) {
                // Both sides are cut to whole milliseconds, not rounded: 123456 us counts as 123
                // ms, and 999 us as 0. A table that rounded 999 us up to 1 ms would fail here.
                return QDateTime::fromMSecsSinceEpoch(us / 1000).time().msecsSinceStartOfDay();
            };
            QVERIFY2(ms(g.timeUs) == ms(w.timeUs), what + " time of day");
        } else {
            QVERIFY2(g.timeUs == w.timeUs, what + " time " + QByteArray::number(g.timeUs));
        }
    }
}

// Same checks as compareFrames, against frames an outside tool has read. Channel and absolute time
// must match, so it does not suit formats that lose either.
void TstTrellmonConvert::compareOutside(const QList<outside::Frame> &got, const QList<LogFrame> &want)
{
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        const outside::Frame &g = got[i];
        const LogFrame &w = want[i];
        const QByteArray what = "frame " + QByteArray::number(i);
        QVERIFY2(g.id == w.id && g.extended == w.extended, what + " id " + QByteArray::number(g.id, 16));
        QVERIFY2(g.remote == w.remote && g.len == w.len && g.tx == w.tx, what + " flags or length");
        QVERIFY2(g.channel == w.channel, what + " channel " + QByteArray::number(g.channel));
        if (!w.remote)
            QVERIFY2(g.data == QByteArray(reinterpret_cast<const char *>(w.data), w.len), what + " data");
        // Times come as seconds in a double, and near 1.77e9 neighbouring doubles lie about 0.24
        // us apart, so equality cannot be asked for. The margin lets a difference of one
        // microsecond pass and catches one of two.
        QVERIFY2(qAbs(g.time - double(w.timeUs) / 1e6) < 1.5e-6,
                 what + " time " + QByteArray::number(g.time, 'f', 7));
    }
}

void TstTrellmonConvert::helpAndVersion()
{
    const Run help = convert({"--help"});
    QCOMPARE(help.exitCode, 0);
    for (const char *text : {"--format", "--dbc", "--signals", "IN", "OUT", "Examples:"})
        QVERIFY2(help.out.contains(QLatin1String(text)), text);
    const Run version = convert({"--version"});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.out.startsWith("trellmon-convert "));
}

// The test writes none of the files named here. Status 2, where a missing input gives 1, therefore
// shows that the command line is judged before any input is opened.
void TstTrellmonConvert::badOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no files") << QStringList{} << "no input file given";
    QTest::newRow("one file") << QStringList{"a.log"} << "no output file given";
    QTest::newRow("three files") << QStringList{"a.log", "b.asc", "c.blf"} << "two files expected";
    QTest::newRow("unknown option") << QStringList{"--colour", "a.log", "b.asc"} << "colour";
    QTest::newRow("unknown suffix") << QStringList{"a.log", "b.txt"} << "cannot tell the output format";
    QTest::newRow("unknown format") << QStringList{"-f", "trc", "a.log", "b.txt"} << "unknown format 'trc'";
    QTest::newRow("signals, no dbc") << QStringList{"--signals", "a.log", "b.csv"}
                                     << "needs at least one --dbc";
    QTest::newRow("dbc, no signals") << QStringList{"--dbc", "x.dbc", "a.log", "b.csv"}
                                     << "with --signals only";
    // This row and the next reach the same rule by two ways: a signal table is refused as BLF
    // whether -f asks for it or the output's suffix does.
    QTest::newRow("signals as blf") << QStringList{"--dbc", "x.dbc", "--signals", "-f",
                                                   "blf",   "a.log", "b.csv"}
                                    << "csv only";
    QTest::newRow("signals named blf")
        << QStringList{"--dbc", "x.dbc", "--signals", "a.log", "b.blf"} << "name 'b.blf' .csv";
}

void TstTrellmonConvert::badOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run r = convert(args);
    QCOMPARE(r.exitCode, 2);
    // The prefix must open the error output, so nothing may be printed ahead of the message.
    QVERIFY2(r.err.startsWith("trellmon-convert: ") && r.err.contains(message), qPrintable(r.err));
}

// The source: the hand-picked sample (every kind of frame, edges of time) and varied frames on
// three channels, as a candump log. Each conversion is read back by our reader, by an outside
// one, and converted back to candump, which must give the source byte for byte.
void TstTrellmonConvert::convertsEveryFormat_data()
{
    // format is what the output must hold, whatever its name suggests. The last two rows force it
    // with an option, and the upper-case ASC has to be accepted as well.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<LogWriter::Format>("format");
    QTest::newRow("asc") << "out.asc" << QStringList{} << LogWriter::Asc;
    QTest::newRow("blf") << "out.blf" << QStringList{} << LogWriter::Blf;
    QTest::newRow("pcapng") << "out.pcapng" << QStringList{} << LogWriter::Pcapng;
    QTest::newRow("candump") << "out.log" << QStringList{} << LogWriter::Candump;
    QTest::newRow("csv") << "out.csv" << QStringList{} << LogWriter::Csv;
    QTest::newRow("blf forced, .dat") << "out.dat" << QStringList{"--format", "blf"} << LogWriter::Blf;
    QTest::newRow("asc forced over .log") << "forced.log" << QStringList{"-f", "ASC"} << LogWriter::Asc;
}

void TstTrellmonConvert::convertsEveryFormat()
{
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QFETCH(LogWriter::Format, format);
    const QString source = path("source.log");
    // The generated run starts some 100 s after the sample's last frame, at 1765803600123458 us,
    // so times in the joined log never run back.
    const QList<LogFrame> frames = logframes::sample() + logframes::generated(9000, 1765803700000000, 3);
    // The first row writes the source and later rows reuse it. That works because the frames come
    // out the same each time, so the file still matches the list built above.
    if (!QFile::exists(source)) QVERIFY(logframes::write(LogWriter::Candump, source, frames));

    const QString out = path(name);
    const Run r = convert(options + QStringList{source, out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Both counts must equal the source's, so a frame dropped on the way in or on the way out
    // shows up in the messages too, not just in the file.
    QVERIFY2(r.err.contains(QStringLiteral("Frames read: %1 (candump)").arg(frames.size())),
             qPrintable(r.err));
    QVERIFY2(
        r.err.contains(
            QStringLiteral("Frames written: %1 (%2)").arg(frames.size()).arg(LogWriter::formatName(format))),
        qPrintable(r.err));

    // The output is in the asked format whatever its name says, and our reader sees every frame.
    std::unique_ptr<LogReader> typed = LogReader::create(format);
    QVERIFY(typed->openFile(out));
    QList<LogFrame> got;
    LogFrame batch[512];
    for (int n; (n = typed->read(batch, 512)) > 0;)
        for (int i = 0; i < n; ++i)
            got.append(batch[i]);
    // The loop above also stops on a fault, so failed() is asked before the frames are compared;
    // otherwise a broken file would show up merely as a wrong count.
    QVERIFY2(!typed->failed(), qPrintable(typed->errorString()));
    // The CSV is done after this check: without channel, date and microseconds it cannot give back
    // the source byte for byte.
    if (format == LogWriter::Csv) {
        // No channel column, times of day in milliseconds; the tool says so.
        compareFrames(got, frames, true, true);
        QVERIFY2(r.err.contains("csv has no channel column"), qPrintable(r.err));
        return;
    }
    compareFrames(got, frames, false, false);

    // A reader none of our code is in; python-can goes by the file's suffix.
    LogWriter::Format named;
    // Skipped where the name and the content disagree. For forced.log the suffix says candump
    // while the file holds ASC, so just our own reader, told the format, judges that row.
    if (LogWriter::formatFromPath(out, &named) && named == format) {
        const outside::Result o =
            format == LogWriter::Pcapng ? outside::tshark(out) : outside::pythonCan(out);
        QVERIFY2(o.ok, qPrintable(o.error));
        compareOutside(o.frames, frames);
    }

    // And back: the candump log it came from, byte for byte. (A name of another format's suffix
    // leads the reader to that format, as it does the program.)
    if (LogWriter::formatFromPath(out, &named) && named != format) return;
    // The whole output name goes into this one, as in out.asc.back.log, so rows do not overwrite
    // each other's files, and the .log suffix asks for candump.
    const QString back = path(name + ".back.log");
    const Run b = convert({out, back});
    QVERIFY2(b.exitCode == 0, qPrintable(b.err));
    QCOMPARE(readAll(back), readAll(source));
}

// Logs python-can wrote (with error and CAN FD frames among them, which have no place in our
// frames) convert to candump with every classic frame.
void TstTrellmonConvert::readsLogsOutsideToolsWrote_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("candump") << "pycan.log";
    QTest::newRow("asc") << "pycan.asc";
    QTest::newRow("blf") << "pycan.blf";
}

// The input is written by python-can and the result read by tshark, with our reader and writer
// between them. A mistake that our two halves share, and that would cancel out in a round trip of
// our own, shows here.
void TstTrellmonConvert::readsLogsOutsideToolsWrote()
{
    QFETCH(QString, name);
    const QString in = path(name);
    const outside::Result written = outside::pythonCanWrite(in, 500);
    QVERIFY2(written.ok, qPrintable(written.error));
    const QString out = path(name + ".pcapng");
    const Run r = convert({in, out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const outside::Result read = outside::tshark(out);
    QVERIFY2(read.ok, qPrintable(read.error));
    // written lists the classic frames alone, so equal counts also show that the error and CAN FD
    // frames were left out rather than turned into something else.
    QCOMPARE(read.frames.size(), written.frames.size());
    for (int i = 0; i < read.frames.size(); ++i) {
        const outside::Frame &g = read.frames[i];
        const outside::Frame &w = written.frames[i];
        QVERIFY2(g.id == w.id && g.extended == w.extended && g.remote == w.remote && g.len == w.len &&
                     g.data == w.data && g.channel == w.channel && g.tx == w.tx,
                 qPrintable(QStringLiteral("frame %1").arg(i)));
        // python-can's ASC and BLF count from a start of their own: times since the first frame.
        const double since = g.time - read.frames[0].time, wanted = w.time - written.frames[0].time;
        // Each side is measured from its own first frame. The margin is the one compareOutside
        // uses.
        QVERIFY2(qAbs(since - wanted) < 1.5e-6, qPrintable(QStringLiteral("frame %1 time").arg(i)));
    }
}

// A log without frames is valid input, not a fault: the program must take the empty file for
// candump and still write a BLF file that opens and reads to its end.
void TstTrellmonConvert::emptyLogConverts()
{
    const QString in = path("empty.log");
    QVERIFY(writeText(in, QByteArray()));
    const Run r = convert({in, path("empty.blf")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.err.contains("Frames read: 0 (candump)") && r.err.contains("Frames written: 0 (blf)"));
    // Starts out non-empty so that the check below means something: readCore has to replace this
    // text with an empty one, and an error it never touched would fail.
    QString error = QStringLiteral("unread");
    QVERIFY(readCore(path("empty.blf"), &error).isEmpty());
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TstTrellmonConvert::inputFaults_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("content"); // written first unless empty
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing.log" << QByteArray() << "missing.log: ";
    QTest::newRow("no known format") << "notes.txt" << QByteArray("hello\n")
                                     << "notes.txt: The file is not a log";
    QTest::newRow("broken at line 1")
        << "garbage.log" << QByteArray("garbage\n(1.0) can0 123#00\n") << "garbage.log: Line 1: ";
    // LOGG is the signature a BLF file starts with, so the content looks right for four bytes and
    // fails in the header that follows.
    QTest::newRow("broken header") << "bad.blf" << QByteArray("LOGG but nothing else") << "bad.blf: ";
}

// An input that cannot be read at all leaves no output behind, whichever mode.
void TstTrellmonConvert::inputFaults()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // Empty content means that the file is not made at all, which is the missing row.
    if (!content.isEmpty()) QVERIFY(writeText(path(input), content));
    for (const QStringList &mode :
         {QStringList{}, QStringList{"--dbc", dataFile("vehicle.dbc"), "--signals"}}) {
        // One name suits both modes: the plain conversion takes its format from the suffix, and a
        // signal table must be named .csv. No run here may leave the file behind, so the rows can
        // share it.
        const QString out = path("never.csv");
        const Run r = convert(mode + QStringList{path(input), out});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith("trellmon-convert: ") && r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
    }
}

void TstTrellmonConvert::brokenInputKeepsWhatCameBefore_data()
{
    QTest::addColumn<bool>("signalTable");
    QTest::newRow("log") << false;
    QTest::newRow("signal table") << true;
}

// Line 12 of the input is not a frame: the 11 frames before it are written, the message names
// the line and the count, and the exit status is 1.
void TstTrellmonConvert::brokenInputKeepsWhatCameBefore()
{
    QFETCH(bool, signalTable);
    QByteArray text;
    // Times run from .100000 to .100010; counting from 100000 keeps the fraction at six digits. In
    // the table, each of these frames gives five rows.
    for (int i = 0; i < 11; ++i)
        text += "(1700000000." + QByteArray::number(100000 + i) + ") can0 123#E02E9C0F4D20820F\n";
    text += "(1700000000.200000) can0 12G#00\n";
    // Good frames after the broken line must not be picked up: a reader that skipped the line and
    // went on would report 16 frames, not 11.
    for (int i = 0; i < 5; ++i)
        text += "(1700000001.000000) can0 123#E02E9C0F4D20820F\n";
    const QString in = path("broken.log");
    QVERIFY(writeText(in, text));
    const QString out = path(signalTable ? "broken-signals.csv" : "broken.asc");
    const QStringList mode =
        signalTable ? QStringList{"--dbc", dataFile("vehicle.dbc"), "--signals"} : QStringList{};
    const Run r = convert(mode + QStringList{in, out});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("trellmon-convert: %1: Line 12: ").arg(in)), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("11 frames before it were written to %1").arg(out)),
             qPrintable(r.err));
    QVERIFY2(r.err.contains("Frames read: 11 (candump)"), qPrintable(r.err));
    if (signalTable) {
        QVERIFY2(r.err.contains("Rows written: 55 (csv)"), qPrintable(r.err));
        // One header line and 11 x 5 rows, so 56 line ends. The count in the message and the file
        // itself are checked apart, as either could be wrong alone.
        QCOMPARE(readAll(out).count('\n'), 1 + 11 * 5);
    } else {
        QVERIFY2(r.err.contains("Frames written: 11 (asc)"), qPrintable(r.err));
        QString error;
        QCOMPARE(readCore(out, &error).size(), 11);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

void TstTrellmonConvert::outputFaults_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such folder") << QStringList{} << "faults.log"
                                    << "no/such/folder/out.blf"
                                    << "out.blf: ";
    // SELF is replaced by the input's own path in outputFaults, once that path is known.
    QTest::newRow("over the input") << QStringList{} << "faults.log"
                                    << "SELF"
                                    << "is the input file";
    // The input is a CSV log here because a table's output must be named .csv, and the two paths
    // have to be the same.
    QTest::newRow("over the input, table")
        << QStringList{"--dbc", dataFile("vehicle.dbc"), "--signals"} << "faults.csv"
        << "SELF"
        << "is the input file";
}

void TstTrellmonConvert::outputFaults()
{
    QFETCH(QStringList, options);
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(QString, message);
    in = path(in);
    // The input is written afresh and valid for each row, in the format its suffix names, so the
    // output is the one thing wrong.
    LogWriter::Format format;
    QVERIFY(LogWriter::formatFromPath(in, &format));
    QVERIFY(logframes::write(format, in, logframes::sample()));
    const QByteArray before = readAll(in);
    out = out == QLatin1String("SELF") ? in : path(out);
    const Run r = convert(options + QStringList{in, out});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith("trellmon-convert: ") && r.err.contains(message), qPrintable(r.err));
    // Byte for byte as before: the program must notice that both names mean one file before it
    // opens the output, since opening for writing would already have emptied the log.
    QCOMPARE(readAll(in), before);
}

void TstTrellmonConvert::fullDisk_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blf") << "full.blf";
    QTest::newRow("candump") << "full.log";
    QTest::newRow("signal table") << "full.csv";
}

// The output's disk fills up midway: exit 1, a message, and the file holds what the message says.
void TstTrellmonConvert::fullDisk()
{
    QFETCH(QString, name);
    const bool table = name.endsWith(".csv");
    // For the table, frames of a message the database defines.
    QList<LogFrame> frames = logframes::generated(60000, 1765800000000000);
    if (table) {
        // Keeps the generated times but makes each frame an 0x123 with full data, so the frames
        // all decode, to five rows each.
        for (LogFrame &f : frames)
            f = logframes::frame(f.timeUs, 0, 0x123, false, false, false,
                                 QByteArray::fromHex("E02E9C0F4D20820F"));
    }
    const QString in = path(name + ".in.log");
    // Written by the test itself, which has no size limit; the limit is for the child alone.
    QVERIFY(logframes::write(LogWriter::Candump, in, frames));
    const QString out = path(name);
    const QStringList options =
        table ? QStringList{"--dbc", dataFile("vehicle.dbc"), "--signals"} : QStringList{};
    // The output has to outgrow this for the test to mean anything. As candump, 60000 lines with a
    // 19-character time each already pass 1.1 MB.
    const qint64 limit = 700001; // not on any block edge
    const Run r = convert(options + QStringList{in, out}, limit);
    QCOMPARE(r.exitCode, 1);
    // Picks the number of frames or rows the program claims to have kept out of its message. The
    // path is escaped since its dots would otherwise match any character, and the dot-star does
    // not cross a line end, so path and count must share one line.
    const QRegularExpression said(QRegularExpression::escape("trellmon-convert: " + out + ": ") +
                                  QStringLiteral(".* \\((\\d+) (frames|rows) are in the file\\)"));
    const QRegularExpressionMatch m = said.match(r.err);
    QVERIFY2(m.hasMatch(), qPrintable(r.err));
    const int kept = m.captured(1).toInt();
    QVERIFY(kept > 0);
    QVERIFY(QFileInfo(out).size() <= limit);
    if (table) {
        // Rows end in a line break, so the count and the last byte together show that no
        // half-written row is left at the end.
        QCOMPARE(readAll(out).count('\n'), 1 + kept);
        QVERIFY(readAll(out).endsWith('\n'));
    } else {
        QString error;
        const QList<LogFrame> got = readCore(out, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The file must read to its end without an error and hold exactly the frames claimed.
        // Comparing them with the first kept frames of the source then rules out a gap in the
        // middle.
        QCOMPARE(got.size(), kept);
        compareFrames(got, frames.mid(0, kept), false, false);
    }
}

// Frames whose rows are worked out by hand from the DBC: every kind of signal, a frame too
// short for some, an unknown identifier, another channel, a remote frame, a standard
// identifier sent as extended.
void TstTrellmonConvert::signalTableByHand()
{
    const QString in = path("hand.log");
    // How some of the bytes read: in 012EFB0000000007 the first selects Mode 1, 2E FB is 0xFB2E,
    // as signed 16 bits -1234, times 0.01 is -12.34, and the last is Counter 7. In
    // 020000C03F000000 the bytes 00 00 C0 3F are the float 1.5. In 00E1100000000001 E1 10 is
    // 0x10E1, 4321, or 4.321 V. In FF003210FFFFFFFF 00 32 is 0x3200, 12800, or 50 km/h.
    QVERIFY(writeText(in, "(1700000000.123456) can0 123#E02E9C0F4D20820F\n"
                          "(1700000000.223456) can1 123#E02E9C0F4D\n"
                          "(1700000000.323456) can0 7FF#0102\n"
                          "(1700000000.423456) can0 200#012EFB0000000007\n"
                          "(1700000000.523456) can0 200#020000C03F000000\n"
                          "(1700000000.573456) can0 200#00E1100000000001\n"
                          "(1700000000.623456) can0 200#05AAAAAAAAAAAA09\n"
                          "(1700000000.723456) can0 01ABCDE0#FFFFFFFFFFFFFFFF\n"
                          "(1700000000.823456) can0 0CFEF117#FF003210FFFFFFFF\n"
                          "(1700000000.923456) can0 123#R\n"
                          "(1700000001.000001) can2 00000123#E02E9C0F4D20820F\n"));
    const QString out = path("hand.csv");
    const Run r = convert({"--dbc", dataFile("vehicle.dbc"), "--signals", in, out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Fields with a comma of their own are in quotes. The unit of CoolantTemp is split into two
    // literals because a C straight after \xB0 would be read as another hex digit of the escape.
    const QByteArray expected =
        "time,channel,id,message,signal,raw,value,unit,text\n"
        // 0x123: speed 0x2EE0 x 0.25; torque 0xF9C (12-bit signed) x 0.5; oil pressure big-endian
        // 0x4D then 0x2 from the next byte's top; coolant 130 - 40; state 4-bit signed -1.
        "1700000000.123456,0,0x123,EngineData,EngineSpeed,12000,3000,rpm,\n"
        "1700000000.123456,0,0x123,EngineData,Torque,-100,-50,\"N,m\",\n"
        "1700000000.123456,0,0x123,EngineData,OilPressure,1234,123.4,bar,\n"
        "1700000000.123456,0,0x123,EngineData,CoolantTemp,130,90,\xC2\xB0"
        "C,\n"
        "1700000000.123456,0,0x123,EngineData,State,-1,-1,,\"Fault, stop\"\n"
        // Five bytes on channel 1: the signals in bytes 0-3 only.
        "1700000000.223456,1,0x123,EngineData,EngineSpeed,12000,3000,rpm,\n"
        "1700000000.223456,1,0x123,EngineData,Torque,-100,-50,\"N,m\",\n"
        // Multiplexer first, the plain signal, then what the multiplexer's value selects.
        "1700000000.423456,0,0x200,Diagnostics,Mode,1,1,,\n"
        "1700000000.423456,0,0x200,Diagnostics,Counter,7,7,,\n"
        "1700000000.423456,0,0x200,Diagnostics,Current,-1234,-12.34,A,\n"
        "1700000000.523456,0,0x200,Diagnostics,Mode,2,2,,\n"
        "1700000000.523456,0,0x200,Diagnostics,Counter,0,0,,\n"
        "1700000000.523456,0,0x200,Diagnostics,Ratio,1.5,1.5,,\n"
        "1700000000.573456,0,0x200,Diagnostics,Mode,0,0,,\n"
        "1700000000.573456,0,0x200,Diagnostics,Counter,1,1,,\n"
        "1700000000.573456,0,0x200,Diagnostics,Voltage,4321,4.321,V,\n"
        // Mode 5 selects nothing.
        "1700000000.623456,0,0x200,Diagnostics,Mode,5,5,,\n"
        "1700000000.623456,0,0x200,Diagnostics,Counter,9,9,,\n"
        // All 64 bits set: above INT64_MAX; 2^64 is the double's exact value.
        "1700000000.723456,0,0x1abcde0,Odometer,Distance,18446744073709551615,18446744073709551616,m,\n"
        // PGN 0xFEF1 from source 0x17 at priority 3; the frame's own identifier is shown.
        "1700000000.823456,0,0xcfef117,CCVS,WheelSpeed,12800,50,km/h,\n"
        "1700000000.823456,0,0xcfef117,CCVS,BrakeSwitch,1,1,,Pressed\n";
    const QByteArray got = readAll(out);
    // Compares line by line so that a failure shows the first differing row instead of two whole
    // tables. value() gives an empty line past the end, so a missing or extra row is caught too.
    if (got != expected) {
        const QList<QByteArray> g = got.split('\n'), e = expected.split('\n');
        for (int i = 0; i < qMax(g.size(), e.size()); ++i)
            QCOMPARE(g.value(i), e.value(i));
    }
    // The 11 frames add up: 8 decoded, 2 unknown (0x7FF, and 0x123 sent as extended) and 1 remote.
    // The 21 rows are 5 + 2 for 0x123, 3 + 3 + 3 + 2 for 0x200, 1 for the odometer and 2 for CCVS.
    for (const char *line :
         {"Frames read: 11 (candump)", "Frames decoded: 8", "Rows written: 21 (csv)",
          "Frames of identifiers no database defines: 2", "Remote frames (no data to decode): 1"})
        QVERIFY2(r.err.contains(QLatin1String(line)), line);
}

void TstTrellmonConvert::databaseProblems_data()
{
    QTest::addColumn<QStringList>("dbcs");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("rows");
    // One database that cannot be read stops the run, even beside a good one. Rows of -1 mean that
    // no output file may exist.
    QTest::newRow("missing") << QStringList{dataFile("vehicle.dbc"), path("absent.dbc")} << 1
                             << QStringList{"trellmon-convert: " + path("absent.dbc") + ": "} << -1;
    // A line that does not parse loses that signal only; the rest decodes.
    QTest::newRow("bad line") << QStringList{dataFile("badline.dbc")} << 0
                              << QStringList{"trellmon-convert: warning: badline.dbc:5: "} << 3;
    // Both define 0x123: the first given wins, and the conflict is named.
    QTest::newRow("first wins") << QStringList{dataFile("badline.dbc"), dataFile("vehicle.dbc")} << 0
                                << QStringList{"trellmon-convert: warning: Identifier 0x123 is defined twice"}
                                << 3 + 2;
}

void TstTrellmonConvert::databaseProblems()
{
    QFETCH(QStringList, dbcs);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messages);
    QFETCH(int, rows);
    const QString in = path("dbcs.log");
    QVERIFY(writeText(in, "(1700000000.000001) can0 123#E02E9C0F4D20820F\n"
                          "(1700000000.000002) can0 200#05AAAAAAAAAAAA09\n"));
    const QString out = path("dbcs.csv");
    // The rows share this name, so a table left by one would defeat the check in another that no
    // file was made.
    QFile::remove(out);
    QStringList args;
    // The order is kept, as it decides which definition of an identifier wins.
    for (const QString &d : dbcs)
        args << "--dbc" << d;
    const Run r = convert(args + QStringList{"--signals", in, out});
    QCOMPARE(r.exitCode, exitCode);
    for (const QString &m : messages)
        QVERIFY2(r.err.contains(m), qPrintable(r.err));
    if (rows < 0) {
        QVERIFY(!QFile::exists(out));
        return;
    }
    const QByteArray table = readAll(out);
    QCOMPARE(table.count('\n'), 1 + rows);
    // The comma after Engine matters: vehicle.dbc calls the same message EngineData, and that name
    // must appear nowhere, or the later database has won.
    QVERIFY2(table.contains(",0x123,Engine,Speed,12000,3000,rpm,\n"), table.constData());
    QVERIFY(!table.contains("EngineData"));
}

// A log of random frames of every message (random lengths, multiplexer values, J1939 sources
// and priorities, unknown and remote frames among them), decoded by the tool and by canmatrix.
void TstTrellmonConvert::signalsAgreeWithCanmatrix()
{
    // A fixed seed gives the same frames on each run, so a disagreement can be repeated.
    QRandomGenerator rng(20240611);
    QList<LogFrame> frames;
    qint64 t = 1700000000000000;
    for (int i = 0; i < 6000; ++i) {
        LogFrame f;
        // Steps of 1 to 2000 us: times always rise and no two frames share one.
        t += 1 + rng.bounded(2000);
        f.timeUs = t;
        f.channel = quint8(rng.bounded(2));
        switch (rng.bounded(6)) {
        case 0:
            f.id = 0x123;
            break;
        case 1:
            f.id = 0x200;
            break;
        case 2:
            f.id = 0x1ABCDE0;
            f.extended = true;
            break;
        case 3: // PGN 0xFEF1, any priority and source
            // Priority goes to bits 26 to 28, the PGN to bits 8 to 25 and the source to the low
            // byte. Priority 3 from source 0x17 gives 0xCFEF117, the identifier in
            // signalTableByHand.
            f.id = quint32(rng.bounded(8)) << 26 | 0xFEF1u << 8 | quint32(rng.bounded(256));
            f.extended = true;
            break;
        case 4:
            f.id = 0x124;
            break;
        default:
            f.id = 0x200;
            f.remote = rng.bounded(4) == 0;
            break;
        }
        // About seven in ten frames have all 8 bytes; the others draw from 0 to 8, so that signals
        // at the end of a message are often cut off.
        f.len = quint8(rng.bounded(10) < 7 ? 8 : rng.bounded(9));
        for (int k = 0; k < 8; ++k)
            f.data[k] = k < f.len && !f.remote ? quint8(rng.bounded(256)) : 0;
        // A random first byte would be 0, 1 or 2 in just 3 of 256 frames, and the multiplexed
        // signals would hardly be tested. Three in four frames get such a value; the others keep
        // theirs, which mostly selects nothing.
        if (f.id == 0x200 && f.len > 0 && rng.bounded(4) != 0) f.data[0] = quint8(rng.bounded(3));
        frames.append(f);
    }
    const QString in = path("random.log");
    QVERIFY(logframes::write(LogWriter::Candump, in, frames));
    const QString out = path("random.csv");
    const Run r = convert({"--dbc", dataFile("vehicle.dbc"), "--signals", in, out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QProcess p;
    // The script gets the database, the log and the table our program made from them, and its exit
    // status decides the test. Both its output streams go into the failure message.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TRELLMON_CONVERT_TESTS_DIR "/decode_canmatrix.py"), dataFile("vehicle.dbc"), in,
             out});
    QVERIFY(p.waitForFinished(120000));
    const QByteArray said = p.readAllStandardOutput();
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             (said + p.readAllStandardError()).constData());
    qInfo("canmatrix: %s", said.trimmed().constData());
}

// Needs no display, as it sets up a QCoreApplication. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstTrellmonConvert)
#include "tst_trellmonconvert.moc"
