/*
 * Checks the files LogWriter produces by handing them to python-can, tshark and log2asc and
 * comparing what comes back with the frames put in. Four of the tests run once per format on the
 * rows of readersSeeEveryFrame_data; they get their frames back through read, which picks the
 * tool. The files share one temporary directory, each test using its own base name. Besides intact
 * logs, the tests cover a write cut short by a size limit, a full device, a capture without frames
 * and the lookup of formats. They need a Unix system with setrlimit and /dev/full.
 */
#include "logtimebase.h"
#include "logwriter.h"
#include "outsidereaders.h"
#include "samplelogframes.h"

#include <QtTest>
#include <signal.h>
#include <sys/resource.h>

// Every format is written here and read back by a reader none of our code is in; every frame
// is compared: identifier, flags, length, data, direction, channel and time.
class TstLogWriter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readersSeeEveryFrame_data();
    void readersSeeEveryFrame();
    void log2ascReadsTheCandumpLog();
    void manyBlocks_data();
    void manyBlocks();
    void failedWriteLeavesAReadableFile_data();
    void failedWriteLeavesAReadableFile();
    void fullDiskIsReported();
    void emptyCaptureIsAValidFile_data();
    void emptyCaptureIsAValidFile();
    void formatsByNameAndSuffix();

private:
    static outside::Result read(LogWriter::Format format, const QString &path);
    static void compare(const QList<outside::Frame> &got, const QList<LogFrame> &want, int count,
                        qint64 timeOriginUs = 0);

    QTemporaryDir m_dir;
};

Q_DECLARE_METATYPE(LogWriter::Format)

void TstLogWriter::initTestCase()
{
    // A failure here makes Qt Test skip every test function, so none runs without a directory to
    // write to.
    QVERIFY(m_dir.isValid());
}

outside::Result TstLogWriter::read(LogWriter::Format format, const QString &path)
{
    return format == LogWriter::Pcapng ? outside::tshark(path) : outside::pythonCan(path);
}

// Compares the first count frames of want, which may hold more. A failed check returns only from
// this helper, not from the test that called it, so callers make it their last step. timeOriginUs
// is subtracted from the wanted times for readers that count from the first frame.
void TstLogWriter::compare(const QList<outside::Frame> &got, const QList<LogFrame> &want, int count,
                           qint64 timeOriginUs)
{
    // Must come first: it keeps got[i] in range in the loop below.
    QCOMPARE(got.size(), count);
    for (int i = 0; i < count; ++i) {
        const outside::Frame &g = got[i];
        const LogFrame &w = want[i];
        const QByteArray what = "frame " + QByteArray::number(i);
        QVERIFY2(g.id == w.id, what + " id " + QByteArray::number(g.id, 16));
        QVERIFY2(g.extended == w.extended, what + " extended");
        QVERIFY2(g.remote == w.remote, what + " remote");
        QVERIFY2(g.len == w.len, what + " length " + QByteArray::number(g.len));
        QVERIFY2(g.tx == w.tx, what + " direction");
        QVERIFY2(g.channel == w.channel, what + " channel " + QByteArray::number(g.channel));
        // A remote frame has a length but carries no data bytes, so only its length is compared.
        if (!w.remote) {
            QVERIFY2(g.data == QByteArray(reinterpret_cast<const char *>(w.data), w.len),
                     what + " data " + g.data.toHex());
        }
        // Every format here keeps microseconds; a double holds them to a fraction of one.
        const double expected = double(w.timeUs - timeOriginUs) / 1e6;
        // At times near 1765800000 s neighbouring doubles are about 0.24 us apart. The tolerance
        // therefore accepts a last digit off by one microsecond and rejects one off by two.
        QVERIFY2(qAbs(g.time - expected) < 1.5e-6, what + " time " + QByteArray::number(g.time, 'f', 7) +
                                                       " want " + QByteArray::number(expected, 'f', 7));
    }
}

void TstLogWriter::readersSeeEveryFrame_data()
{
    QTest::addColumn<LogWriter::Format>("format");
    QTest::newRow("candump / python-can") << LogWriter::Candump;
    QTest::newRow("asc / python-can") << LogWriter::Asc;
    QTest::newRow("blf / python-can") << LogWriter::Blf;
    QTest::newRow("pcapng / tshark") << LogWriter::Pcapng;
}

void TstLogWriter::readersSeeEveryFrame()
{
    QFETCH(LogWriter::Format, format);
    const QString path = m_dir.filePath("sample." + LogWriter::suffix(format));
    const QList<LogFrame> frames = logframes::sample();
    QString error;
    QVERIFY2(logframes::write(format, path, frames, &error), qPrintable(error));
    const outside::Result r = read(format, path);
    QVERIFY2(r.ok, qPrintable(r.error));
    compare(r.frames, frames, int(frames.size()));
}

void TstLogWriter::log2ascReadsTheCandumpLog()
{
    const QString path = m_dir.filePath("for-log2asc.log");
    const QList<LogFrame> frames =
        logframes::sample() + logframes::generated(2000, logframes::sample().last().timeUs);
    QVERIFY(logframes::write(LogWriter::Candump, path, frames));
    const outside::Result r = outside::log2asc(path, {"can0", "can1"});
    QVERIFY2(r.ok, qPrintable(r.error));
    // log2asc writes times relative to the first frame, so that frame is expected at 0.
    compare(r.frames, frames, int(frames.size()), frames.first().timeUs);
}

void TstLogWriter::manyBlocks_data()
{
    readersSeeEveryFrame_data();
}

// Enough frames for many blocks (BLF containers), so that block edges are crossed.
void TstLogWriter::manyBlocks()
{
    QFETCH(LogWriter::Format, format);
    const QString path = m_dir.filePath("many." + LogWriter::suffix(format));
    const QList<LogFrame> frames = logframes::generated(20000, 1765800000000000);
    QVERIFY(logframes::write(format, path, frames));
    const outside::Result r = read(format, path);
    QVERIFY2(r.ok, qPrintable(r.error));
    compare(r.frames, frames, int(frames.size()));
}

void TstLogWriter::failedWriteLeavesAReadableFile_data()
{
    readersSeeEveryFrame_data();
}

// A file-size limit makes writes fail partway through a block, as a full disk does.
void TstLogWriter::failedWriteLeavesAReadableFile()
{
    QFETCH(LogWriter::Format, format);
    const QString path = m_dir.filePath("cut." + LogWriter::suffix(format));
    const QList<LogFrame> frames = logframes::generated(60000, 1765800000000000);
    const qint64 limit = 700001; // not on any block edge
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without privileges.
    small.rlim_cur = rlim_t(limit);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that LogWriter can report.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);

    std::unique_ptr<LogWriter> w = LogWriter::create(format);
    bool opened = w->open(path, frames.first().timeUs, 2);
    bool wrote = opened;
    // Stops at the first refused batch. 60000 is a multiple of 100, so the last batch ends exactly
    // at the end of the list.
    for (int i = 0; wrote && i < frames.size(); i += 100)
        wrote = w->write(frames.constData() + i, 100);
    const bool closed = w->close();

    // Limit and handler are restored before the results are checked: a failing QVERIFY returns at
    // once and would leave both in force for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    QVERIFY(opened);
    QVERIFY(!wrote);
    QVERIFY(!closed);
    QVERIFY(!w->errorString().isEmpty());
    // Keeps the test from passing on a file that was cut almost at its start.
    QVERIFY(w->framesWritten() > 1000);
    QVERIFY(w->bytesWritten() <= limit);
    // The size on disk has to match the writer's own count, so no part of a failed block may
    // remain at the end.
    QCOMPARE(QFileInfo(path).size(), w->bytesWritten());

    const outside::Result r = read(format, path);
    QVERIFY2(r.ok, qPrintable(r.error));
    // framesWritten has to count just the frames that are readable in the file, not those accepted
    // and then lost with the failed block.
    compare(r.frames, frames, int(w->framesWritten()));
}

void TstLogWriter::fullDiskIsReported()
{
    std::unique_ptr<LogWriter> w = LogWriter::create(LogWriter::Candump);
    // /dev/full opens normally, but writing to it fails with "No space left on device".
    QVERIFY(w->open("/dev/full", 0, 1));
    const QList<LogFrame> frames = logframes::sample();
    // The result is ignored because so few frames may still sit in a buffer; close is where the
    // error must show at the latest.
    w->write(frames.constData(), int(frames.size()));
    QVERIFY(!w->close());
    QVERIFY2(w->errorString().contains("space", Qt::CaseInsensitive), qPrintable(w->errorString()));
    QCOMPARE(w->framesWritten(), 0);
    // A writer that has failed and been closed must refuse further frames.
    QVERIFY(!w->write(frames.constData(), 1));
}

void TstLogWriter::emptyCaptureIsAValidFile_data()
{
    readersSeeEveryFrame_data();
}

void TstLogWriter::emptyCaptureIsAValidFile()
{
    QFETCH(LogWriter::Format, format);
    const QString path = m_dir.filePath("empty." + LogWriter::suffix(format));
    QVERIFY(logframes::write(format, path, {}));
    const outside::Result r = read(format, path);
    QVERIFY2(r.ok, qPrintable(r.error));
    // A reader that succeeds with zero frames shows that the file is well formed even when nothing
    // was captured.
    QCOMPARE(r.frames.size(), 0);
}

void TstLogWriter::formatsByNameAndSuffix()
{
    LogWriter::Format f;
    // The capital suffix checks that case is ignored, as "ASC" does for names below.
    QVERIFY(LogWriter::formatFromPath("/x/a.LOG", &f));
    QCOMPARE(f, LogWriter::Candump);
    QVERIFY(LogWriter::formatFromPath("b.blf", &f));
    QCOMPARE(f, LogWriter::Blf);
    QVERIFY(LogWriter::formatFromPath("c.pcapng", &f));
    QCOMPARE(f, LogWriter::Pcapng);
    QVERIFY(!LogWriter::formatFromPath("d.txt", &f));
    QVERIFY(!LogWriter::formatFromPath("noext", &f));
    QVERIFY(LogWriter::formatFromName("ASC", &f));
    QCOMPARE(f, LogWriter::Asc);
    QVERIFY(!LogWriter::formatFromName("trc", &f));
}

QTEST_GUILESS_MAIN(TstLogWriter)
#include "tst_logwriter.moc"
