/*
 * Runs LogLoader over files written into a temporary directory and compares the resulting
 * per-channel UlBuffer stores with the frames that went in. Some tests call load() directly and so
 * run in the test's thread; others call start() and wait(), which loads on the loader's own
 * thread. Counts and buffers are examined after load() or wait() has returned, while
 * framesLoaded() is polled during a run. The expected times are worked out here from the source
 * frames, independently of the loader.
 */
#include "logloader.h"
#include "logwriter.h"
#include "samplelogframes.h"
#include "ulbuffer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// Loading an opened log into its stores: one per channel, each frame as the frame table
// shows it, the whole file whatever the live buffer size, a broken file's frames up to its
// fault, and cancel.
class TstLogLoader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void storesEveryChannel();
    void clockOfEachFrame_data();
    void clockOfEachFrame();
    void brokenFileKeepsFramesBeforeTheFault();
    void fileThatCannotBeOpened();
    void cancel();

private:
    // Shared by the tests and removed with its contents when the test object goes. Files of the
    // same name replace each other.
    QTemporaryDir m_dir;
};

// When this check fails, QtTest skips the remaining tests, which all build their paths from the
// directory.
void TstLogLoader::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Two channels, one of them past the live buffer's size, and each frame checked as stored.
void TstLogLoader::storesEveryChannel()
{
    QList<LogFrame> frames = logframes::generated(40000, 1765800000000000);
    // Channel 2 first appears late, channel 0 holds the most.
    for (int i = 0; i < frames.size(); ++i)
        frames[i].channel = quint8(i < 30000 ? 0 : (i % 3 == 0 ? 2 : 0));
    const QString path = m_dir.filePath("channels.log");
    QVERIFY(logframes::write(LogWriter::Candump, path, frames));

    LogLoader loader(path);
    loader.load();
    QVERIFY2(!loader.failed(), qPrintable(loader.errorString()));
    QVERIFY(loader.opened());
    QVERIFY(!loader.wasCancelled());
    QCOMPARE(loader.format(), LogWriter::Candump);
    QCOMPARE(loader.channels(), QList<int>({0, 2}));
    QCOMPARE(loader.frameCount(), qint64(frames.size()));
    QCOMPARE(loader.bytesRead(), QFileInfo(path).size());
    QCOMPARE(loader.percent(), 100);
    QCOMPARE(loader.startUs(), frames.first().timeUs);

    // expected holds, for each channel, the indexes of its frames in file order, and next walks
    // that list in step with the buffer. By the rule above channel 2 gets every third frame from
    // 30000 on, 3334 in all, and channel 0 the other 36666.
    int next[3] = {0, 0, 0};
    QList<int> expected[3];
    for (int i = 0; i < frames.size(); ++i)
        expected[frames[i].channel].append(i);
    for (int ch : {0, 2}) {
        UlBuffer *b = loader.buffer(ch);
        QVERIFY(b);
        QCOMPARE(loader.frameCount(ch), qint64(expected[ch].size()));
        QCOMPARE(b->count(), int(expected[ch].size()));
        // Nothing may be pushed out of a store, however many frames the channel has.
        QCOMPARE(b->evicted(), 0LL);
        QCOMPARE(b->frames(), 0); // nothing counted as received
    }
    // A channel that never occurs in the file has no buffer at all, rather than an empty one.
    QVERIFY(!loader.buffer(1));
    for (int ch : {0, 2}) {
        UlBuffer *b = loader.buffer(ch);
        for (int k = 0; k < b->count(); ++k) {
            const LogFrame &w = frames[expected[ch][next[ch]++]];
            UlCanObj o;
            QVERIFY(b->getObj(k, o));
            const QByteArray what = "channel " + QByteArray::number(ch) + " frame " + QByteArray::number(k);
            QVERIFY2(o.frame.ID == w.id, what);
            QVERIFY2(o.frame.ExternFlag == (w.extended ? 1 : 0), what);
            QVERIFY2(o.frame.RemoteFlag == (w.remote ? 1 : 0), what);
            QVERIFY2(o.frame.DataLen == w.len, what);
            // A remote frame states a length but carries no data, so its bytes are not compared.
            if (!w.remote) QVERIFY2(memcmp(o.frame.Data, w.data, w.len) == 0, what);
            QVERIFY2(o.isSend() == w.tx, what);
            // Stamps count in steps of 100 µs from the start of the log, plus 1, so the first
            // frame has stamp 1 and one 1500 µs later has 16. A time before the start is held at 0
            // before the 1 is added.
            const quint32 stamp = quint32(qMax<qint64>(0, (w.timeUs - loader.startUs()) / 100) + 1);
            QVERIFY2(o.frame.TimeStamp == stamp, what + " stamp " + QByteArray::number(o.frame.TimeStamp));
            const int clock = QDateTime::fromMSecsSinceEpoch(w.timeUs / 1000).time().msecsSinceStartOfDay();
            QVERIFY2(o.msecs() == clock, what + " clock");
        }
    }
    // takeBuffer() hands ownership to the caller, and the loader then has no buffer for that
    // channel. This has to come after the frame checks, which still fetch the buffers from the
    // loader.
    std::unique_ptr<UlBuffer> taken = loader.takeBuffer(2);
    QVERIFY(taken);
    QVERIFY(!loader.buffer(2));
    QCOMPARE(taken->count(), int(expected[2].size()));
}

void TstLogLoader::clockOfEachFrame_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<qint64>>("timesUs"); // each frame's time, as ms since midnight is shown
    QTest::addColumn<bool>("fromFileTime");     // the times count from the file's time
    // Gives local time in microseconds, because the dates in ASC headers are read as local time.
    const auto local = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)).toMSecsSinceEpoch() * 1000;
    };
    QTest::newRow("asc 13:00:00 + 0.1 s")
        << "t.asc"
        << QByteArray("date Mon Jan 13 13:00:00 2025\nbase hex  timestamps absolute\n"
                      "   0.100000 1  123   Rx   d 1 00\n")
        << QList<qint64>{local(2025, 1, 13, 13, 0, 0, 100)} << false;
    // 23:59:59.950 plus 0.040 s stays on the old day at .990, while plus 0.100 s lands at
    // 00:00:00.050 of the next.
    QTest::newRow("asc across midnight")
        << "t.asc"
        << QByteArray("date Tue Dec 31 23:59:59.950 2024\nbase hex  timestamps absolute\n"
                      "   0.040000 1  123   Rx   d 1 00\n   0.100000 1  123   Rx   d 1 00\n")
        << QList<qint64>{local(2024, 12, 31, 23, 59, 59, 990), local(2025, 1, 1, 0, 0, 0, 50)} << false;
    // Its microseconds do not fit in 64 bits: the file has no usable date.
    QTest::newRow("asc year 300000") << "t.asc"
                                     << QByteArray(
                                            "date Mon Jan 13 13:00:00 300000\nbase hex  timestamps absolute\n"
                                            "   0.100000 1  123   Rx   d 1 00\n")
                                     << QList<qint64>{100000} << true;
    // The second frame lies far before the first, and the third jumps back up. The clock therefore
    // can't be derived from a short offset to the first frame; it has to come from each frame's
    // own time.
    QTest::newRow("candump 2^40 s apart, both ways")
        << "t.log"
        << QByteArray("(1099511627776.999999) can0 123#00\n(0.000000) can0 124#01\n"
                      "(1099511627776.000001) can0 125#02\n")
        << QList<qint64>{1099511627776999999, 0, 1099511627776000001} << false;
}

// The clock a loaded frame shows is its own time of day, whatever the times around it.
void TstLogLoader::clockOfEachFrame()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(QList<qint64>, timesUs);
    QFETCH(bool, fromFileTime);
    const QString path = m_dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    // Closing flushes the text to disk. It must happen before the modification time is read below
    // and before the loader opens the file.
    f.close();
    const qint64 base = fromFileTime ? QFileInfo(path).lastModified().toMSecsSinceEpoch() * 1000 : 0;

    LogLoader loader(path);
    loader.load();
    QVERIFY2(!loader.failed(), qPrintable(loader.errorString()));
    UlBuffer *b = loader.buffer(0);
    QVERIFY(b);
    QCOMPARE(b->count(), int(timesUs.size()));
    for (int i = 0; i < b->count(); ++i) {
        UlCanObj o;
        QVERIFY(b->getObj(i, o));
        // Division by 1000 drops the microseconds, so .999999 s is expected as .999.
        const QTime want = QDateTime::fromMSecsSinceEpoch((base + timesUs[i]) / 1000).time();
        QCOMPARE(QTime::fromMSecsSinceStartOfDay(o.msecs()), want);
        // Holds even for a frame timed before the first one.
        QVERIFY(o.frame.TimeStamp != 0);
    }
}

void TstLogLoader::brokenFileKeepsFramesBeforeTheFault()
{
    const QList<LogFrame> frames = logframes::generated(10000, 1765800000000000);
    const QString path = m_dir.filePath("broken.asc");
    QVERIFY(logframes::write(LogWriter::Asc, path, frames));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    // The header takes five lines; frame 6000 is on line 6006.
    lines[6005] = "   9.000000 1  123   Rx   d 8 00 11";
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
    f.close();

    LogLoader loader(path);
    loader.start();
    QVERIFY(loader.wait(60000));
    // A fault in the middle still counts as opened, unlike a file that can't be opened at all, so
    // the frames before it stay usable.
    QVERIFY(loader.opened());
    QCOMPARE(loader.errorString(), QStringLiteral("Line 6006: 8 data bytes expected, 2 found"));
    QVERIFY(!loader.wasCancelled());
    QCOMPARE(loader.frameCount(), qint64(6000));
    QCOMPARE(loader.frameCount(0) + loader.frameCount(1), qint64(6000));
    UlCanObj last;
    // Frame 5999 is the last good one. It must be the last entry in the store of its own channel,
    // so its index there is that channel's count less 1.
    QVERIFY(
        loader.buffer(frames[5999].channel)->getObj(int(loader.frameCount(frames[5999].channel)) - 1, last));
    QCOMPARE(last.frame.ID, frames[5999].id);
}

void TstLogLoader::fileThatCannotBeOpened()
{
    LogLoader loader(m_dir.filePath("nothing-here.asc"));
    loader.load();
    QVERIFY(!loader.opened());
    QVERIFY(loader.failed());
    QVERIFY(loader.channels().isEmpty());
    QCOMPARE(loader.frameCount(), qint64(0));
}

void TstLogLoader::cancel()
{
    const QString path = m_dir.filePath("big.log");
    QVERIFY(logframes::write(LogWriter::Candump, path, logframes::generated(400000, 1765800000000000)));

    // Cancelled before it starts: nothing read.
    {
        LogLoader loader(path);
        // The request must outlast the call to load(), which may not clear it on entry.
        loader.cancel();
        loader.load();
        QVERIFY(loader.wasCancelled());
        QVERIFY(!loader.failed());
        QCOMPARE(loader.frameCount(), qint64(0));
    }
    // Cancelled midway, from another thread: it stops within a batch or so and keeps what it read.
    LogLoader loader(path);
    loader.start();
    QElapsedTimer t;
    t.start();
    // Waits until at least one full batch is in, so the cancel falls in the middle of the work.
    // The 30 s limit keeps a stuck loader from hanging the test.
    while (loader.framesLoaded() < LogLoader::kBatchFrames && t.elapsed() < 30000)
        QThread::usleep(100);
    // Taken before cancel(), since the loader keeps running between the two calls. The limit below
    // allows two batches beyond this number for frames that arrive before the request is noticed.
    const qint64 atCancel = loader.framesLoaded();
    loader.cancel();
    QVERIFY(loader.wait(30000));
    QVERIFY(loader.wasCancelled());
    QVERIFY(!loader.failed());
    QVERIFY(atCancel > 0);
    QVERIFY2(
        loader.frameCount() <= atCancel + 2 * LogLoader::kBatchFrames,
        qPrintable(QStringLiteral("%1 frames after cancel at %2").arg(loader.frameCount()).arg(atCancel)));
    QVERIFY(loader.frameCount() < 400000);
    // Progress must not jump to 100 on a cancelled load.
    QVERIFY(loader.percent() < 100);
    // The total has to agree with the per-channel stores after an interrupted run too.
    QCOMPARE(loader.frameCount(0) + loader.frameCount(1), loader.frameCount());
}

QTEST_GUILESS_MAIN(TstLogLoader)
#include "tst_logloader.moc"
