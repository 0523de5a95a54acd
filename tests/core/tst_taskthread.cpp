// The task thread: what it queues into the channel's pipe, by the task's rules; the concurrent
// strategy also over the real chain, timed by the receiving channel's adapter stamps.
#include "canwritethread.h"
#include "devcan.h"
#include "simfixture.h"
#include "taskthread.h"
#include "threadspy.h"
#include "ulglobalset.h"
#include "ulpipe.h"
#include <algorithm>
#include <QElapsedTimer>
#include <QMap>
#include <QtTest>

// The tests use channel 2 unless they need the simulated device; init() resets the pipe and send
// strategy of this channel alone, so a test on another channel has to prepare and restore its own.
static const int kChannel = 2;

// Builds a template frame. The length follows from the list, and the bytes are copied without a
// bound, so the list must fit into Data; the longest one used here has four bytes.
static CanObj frame(uint32_t id, bool ext = false, std::initializer_list<uint8_t> data = {})
{
    CanObj f;
    f.ID = id;
    f.ExternFlag = ext;
    f.DataLen = uint8_t(data.size());
    int i = 0;
    for (uint8_t b : data)
        f.Data[i++] = b;
    return f;
}

// Builds a row with one group holding one template frame. A burst is one pipe entry of that many
// frames and is repeated for the given times: frames 2 and times 3 would give three entries and
// six frames. An idRule or dataRule of 1 makes the identifier or the data count up from frame to
// frame, 0 keeps them fixed; the interval is in milliseconds.
static taskObj task(const CanObj &f, int frames, int times, int idRule = 0, int dataRule = 0,
                    int interval = 0)
{
    taskObj t;
    CanData g;
    g.push(f);
    t.groups.enqueue(g);
    t.frames = frames;
    t.times = times;
    t.idRule = idRule;
    t.dataRule = dataRule;
    t.interval = interval;
    return t;
}

// The list order matters: an orderly run works through the rows from first to last.
static taskQueue tasks(std::initializer_list<taskObj> list)
{
    taskQueue q;
    for (const taskObj &t : list)
        q.enqueue(t);
    return q;
}

// Stops a thread when a test leaves early.
struct StopOnExit
{
    // Declare the guard after the thread it refers to: locals are destroyed in reverse order, so
    // the stop then comes before the thread object goes away. Tests that stop the thread
    // themselves stop it a second time here, which has to be harmless.
    UThread &thread;
    ~StopOnExit() { thread.stopAndWait(5000); }
};

// Test-side wrapper: exposes the carry step.
class TaskThreadProbe : public taskThread
{
public:
    using taskThread::incData;
    using taskThread::taskThread;
};

// The test plays the consumer: in all but the bus test no write thread empties the pipe, so what
// taskThread pushes stays there until take() pops it. The pipe and the settings are process-wide
// singletons and carry over from one test to the next unless they are reset.
class TstTaskThread : public QObject
{
    Q_OBJECT

    UlPipe &pipe() { return UlPipe::instance(kChannel); }

    // Pops n entries, waiting for each; fails the test when one does not come.
    QList<CanData> take(int n, int timeoutMs = 5000)
    {
        // On a timeout the entries received so far are returned, so the caller has to compare the
        // size before it indexes the list.
        QList<CanData> out;
        QElapsedTimer t;
        t.start();
        // The timeout covers all n entries together, not each of them. It is looked at between
        // waits of 50 ms, so the call can overrun it by about one such wait.
        while (out.size() < n && t.elapsed() < timeoutMs) {
            if (pipe().waitForData(50)) out.append(pipe().pop());
        }
        return out;
    }

    // Runs the queue to completion of an orderly run (the thread then idles) and stops.
    QList<CanData> runOrderly(taskQueue q, int entries, int page = 0)
    {
        // The queue and the page are set before start(), because the page and the channel's
        // strategy together decide how the rows are run.
        taskThread t(kChannel);
        StopOnExit guard{t};
        t.setTaskQueue(q);
        t.setPage(page);
        t.start();
        const QList<CanData> out = take(entries);
        // Gives the thread time to go on past the last expected entry before its rows are cleared,
        // so that a run which does too much has a chance to show it.
        QTest::qWait(20);
        t.clearAll();
        t.stopAndWait(5000);
        return out;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row. It puts back
    // right-aligned identifiers (format 0) and the orderly strategy (0), which other tests change.
    void init()
    {
        pipe().clear();
        UlGlobalSet::instance().idFormat = 0;
        UlGlobalSet::instance().channel[kChannel].sendStrategy = 0;
    }

    // groupEndFlag closes one pipe entry and tailFlag closes the whole run, so a run of a single
    // frame must carry both.
    void oneFrameCarriesBothFlags()
    {
        const QList<CanData> out = runOrderly(tasks({task(frame(0x123), 1, 1)}), 1);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].size(), 1);
        QVERIFY(out[0].at(0).groupEndFlag);
        QVERIFY(out[0].at(0).tailFlag);
        QVERIFY(pipe().isEmpty());
    }

    void tailOnlyOnLastFrameOfRun()
    {
        // Two bursts of two frames and one burst of three: three entries with the sizes 2, 2 and
        // 3.
        const QList<CanData> out = runOrderly(tasks({task(frame(0x10), 2, 2), task(frame(0x20), 3, 1)}), 3);
        QCOMPARE(out.size(), 3);
        const QList<int> sizes = {out[0].size(), out[1].size(), out[2].size()};
        QCOMPARE(sizes, QList<int>({2, 2, 3}));
        // The loop variable has to stay a reference: the tail check below finds the last entry by
        // its address, and a copy would never match.
        for (const CanData &d : out) {
            for (int i = 0; i < d.size(); ++i) {
                QCOMPARE(d.at(i).groupEndFlag, i == d.size() - 1);
                QCOMPARE(d.at(i).tailFlag, &d == &out[2] && i == 2);
            }
        }
        QCOMPARE(out[2].at(0).ID, 0x20u);
    }

    void identifierRules_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<uint>("start");
        QTest::addColumn<bool>("ext");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QList<uint>>("ids");
        // A standard identifier counts within 11 bits, so 0x7FF is followed by 0.
        QTest::newRow("right std wraps") << 0 << 0x7FEu << false << 1 << QList<uint>{0x7FE, 0x7FF, 0x000};
        // In format 1 the identifier sits at the top of its field: a standard one is shifted right
        // by 5, so 0xFFC0 becomes 0x7FE. Counting and wrapping then work on the shifted value.
        QTest::newRow("left std wraps") << 1 << 0xFFC0u << false << 1 << QList<uint>{0x7FE, 0x7FF, 0x000};
        QTest::newRow("right ext wraps") << 0 << 0x1FFFFFFFu << true << 1 << QList<uint>{0x1FFFFFFF, 0, 1};
        // An extended identifier in format 1 is shifted right by 3: 0xFFFFFFF0 gives 0x1FFFFFFE,
        // and the count wraps after 29 bits.
        QTest::newRow("left ext wraps")
            << 1 << 0xFFFFFFF0u << true << 1 << QList<uint>{0x1FFFFFFE, 0x1FFFFFFF, 0};
        // The shift does not depend on the counting rule: with rule 0, 0x2460 still goes out as
        // 0x123, three times over.
        QTest::newRow("left std fixed") << 1 << 0x2460u << false << 0 << QList<uint>{0x123, 0x123, 0x123};
        QTest::newRow("left ext fixed")
            << 1 << 0xD5E6F0u << true << 0 << QList<uint>{0x1ABCDE, 0x1ABCDE, 0x1ABCDE};
        QTest::newRow("right fixed") << 0 << 0x55u << false << 0 << QList<uint>{0x55, 0x55, 0x55};
    }
    void identifierRules()
    {
        QFETCH(int, format);
        QFETCH(uint, start);
        QFETCH(bool, ext);
        QFETCH(int, rule);
        QFETCH(QList<uint>, ids);
        // Has to come after init(), which set the format to 0 for this row, and before the run
        // that reads it.
        UlGlobalSet::instance().idFormat = format;
        // Frames 2 and times 2: the identifier keeps counting across bursts of one task.
        const QList<CanData> out = runOrderly(tasks({task(frame(start, ext), 2, 2, rule)}), 2);
        QCOMPARE(out.size(), 2);
        QList<uint> got;
        for (const CanData &d : out)
            for (int i = 0; i < d.size(); ++i)
                got << d.at(i).ID;
        // Four frames are sent and three compared. The third is the first frame of the second
        // burst, so a count that started over with each burst would fail here.
        QCOMPARE(got.mid(0, 3), ids);
    }

    // Byte 0 counts up; when it wraps to 00 a carry goes on to the next bytes. A byte already at
    // FF stays FF and hands the carry on, so FF FF 00 becomes 00 FF 01 and not 00 00 01. If no
    // byte can take the carry, all of them become 00.
    void dataIncrease_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // The explicit length is needed because the data contains zero bytes, at which a plain C
        // string would end.
        QTest::newRow("plain") << QByteArray("\x05\x00\x00", 3) << QByteArray("\x06\x00\x00", 3);
        QTest::newRow("carry into 1") << QByteArray("\xff\x00\x00", 3) << QByteArray("\x00\x01\x00", 3);
        QTest::newRow("1 reaches ff") << QByteArray("\xff\xfe\x00", 3) << QByteArray("\x00\xff\x00", 3);
        QTest::newRow("passes ff at 1") << QByteArray("\xff\xff\x00", 3) << QByteArray("\x00\xff\x01", 3);
        QTest::newRow("again") << QByteArray("\xff\xff\x01", 3) << QByteArray("\x00\xff\x02", 3);
        QTest::newRow("all ff") << QByteArray("\xff\xff\xff", 3) << QByteArray("\x00\x00\x00", 3);
        QTest::newRow("two bytes wrap") << QByteArray("\xff\xff", 2) << QByteArray("\x00\x00", 2);
        QTest::newRow("two bytes carry") << QByteArray("\xff\x07", 2) << QByteArray("\x00\x08", 2);
        // With a length of 1 the carry still lands in byte 1, outside the frame's length, so the
        // expected value is one byte longer than the input.
        QTest::newRow("one byte wraps alone") << QByteArray("\xff", 1) << QByteArray("\x00\x01", 2);
        QTest::newRow("skips ff bytes")
            << QByteArray("\xff\xff\xff\x10", 4) << QByteArray("\x00\xff\xff\x11", 4);
        QTest::newRow("eight all ff") << QByteArray(8, '\xff') << QByteArray(8, '\0');
    }
    void dataIncrease()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // The thread is never started; increaseData() is called directly on a frame of the test's
        // own.
        TaskThreadProbe t(kChannel);
        CanObj f = frame(1);
        f.DataLen = uint8_t(before.size());
        memcpy(f.Data, before.constData(), before.size());
        t.increaseData(f);
        // Compare the bytes the length covers, plus byte 1 which the rule may touch.
        QCOMPARE(QByteArray(reinterpret_cast<char *>(f.Data), qMax(after.size(), 1)), after);
    }

    void incDataFromStart()
    {
        TaskThreadProbe t(kChannel);
        // Counting starts at index 2: that byte is FF and is passed over, so the carry ends in
        // byte 3, which goes from 01 to 02.
        CanObj f = frame(1, false, {0, 0xFF, 0xFF, 0x01});
        t.incData(f, 2);
        QCOMPARE(f.Data[2], uint8_t(0xFF));
        QCOMPARE(f.Data[3], uint8_t(0x02));
    }

    // The first frame goes out with the template's bytes unchanged and the rule works from the
    // second on. FF FF therefore comes first, and then both bytes wrap to 00.
    void dataIncreaseThroughRun()
    {
        const QList<CanData> out = runOrderly(tasks({task(frame(1, false, {0xFF, 0xFF}), 2, 1, 0, 1)}), 1);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].at(0).Data[0], uint8_t(0xFF));
        QCOMPARE(out[0].at(1).Data[0], uint8_t(0x00));
        QCOMPARE(out[0].at(1).Data[1], uint8_t(0x00));
    }

    void cyclingRepeatsFromStoredFrames()
    {
        // Strategy 1 together with a page other than 0 makes the thread start over after the last
        // row, until the rows are cleared or it is stopped.
        UlGlobalSet::instance().channel[kChannel].sendStrategy = 1;
        taskThread t(kChannel);
        StopOnExit guard{t};
        taskQueue q = tasks({task(frame(0x100), 2, 1, 1), task(frame(0x200), 1, 1)});
        t.setTaskQueue(q);
        t.setPage(1);
        t.start();
        // One pass gives two entries, 0x100 with 0x101 and then 0x200, so six entries are three
        // passes.
        const QList<CanData> out = take(6);
        // A cycling run has no end of its own, so the rows are taken away before the thread is
        // asked to stop.
        t.clearAll();
        QVERIFY(t.stopAndWait(5000));
        QCOMPARE(out.size(), 6);
        QList<uint> firstIds;
        for (const CanData &d : out) {
            firstIds << d.at(0).ID;
            // A run that starts over has no last frame, so no tail may appear.
            for (int i = 0; i < d.size(); ++i)
                QVERIFY(!d.at(i).tailFlag);
        }
        // Each pass begins again at 0x100. If the counted identifier were carried into the next
        // pass, the third entry would start with 0x102.
        QCOMPARE(firstIds, QList<uint>({0x100, 0x200, 0x100, 0x200, 0x100, 0x200}));
        QCOMPARE(out[2].at(1).ID, 0x101u);
        // Once the run has ended, the page reads -1: no page is being sent.
        QCOMPARE(t.getPage(), -1);
    }

    // Cycling needs both conditions, the strategy and a task page. Each row here meets just one of
    // them, so the queue must be sent once and end with a tail.
    void orderlyWhenBasePageOrOrderlyStrategy_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("strategy");
        QTest::newRow("base page, recyclable") << 0 << 1;
        QTest::newRow("task page, orderly") << 1 << 0;
    }
    void orderlyWhenBasePageOrOrderlyStrategy()
    {
        QFETCH(int, page);
        QFETCH(int, strategy);
        UlGlobalSet::instance().channel[kChannel].sendStrategy = strategy;
        const QList<CanData> out =
            runOrderly(tasks({task(frame(0x100), 1, 1), task(frame(0x200), 1, 1)}), 2, page);
        QCOMPARE(out.size(), 2);
        QVERIFY(out[1].at(0).tailFlag);
        QTest::qWait(50);
        QVERIFY(pipe().isEmpty()); // one pass only
    }

    void backPressureAndStopWhileWaiting()
    {
        taskThread t(kChannel);
        StopOnExit guard{t};
        taskQueue q = tasks({task(frame(1), 1, 1000)});
        t.setTaskQueue(q);
        t.setPage(0);
        t.start();
        // Nobody pops, so the thread fills the pipe to 11 entries and then waits, with most of its
        // 1000 bursts still to come.
        QTRY_COMPARE_WITH_TIMEOUT(pipe().count(), 11, 5000);
        QTest::qWait(100);
        QCOMPARE(pipe().count(), 11); // never beyond 11 entries
        // Two free places must wake the waiting thread, which then fills the pipe back up to 11.
        pipe().pop();
        pipe().pop();
        QTRY_COMPARE_WITH_TIMEOUT(pipe().count(), 11, 5000);
        QVERIFY(t.stopAndWait(5000)); // a stop ends the wait at once
        // Stopping neither drops what is queued nor pushes one more entry.
        QCOMPARE(pipe().count(), 11);
    }

    void runEmptiesPipeAndSignals()
    {
        // An entry left over from an earlier run. It must not reach the bus in front of the new
        // one, so the first entry popped below has to be 0x8 and not 0x7.
        CanData stale;
        stale.push(frame(0x7));
        pipe().push(stale);
        taskThread t(kChannel);
        StopOnExit guard{t};
        // Both spies are connected before start(), otherwise a signal sent early in the run could
        // be missed.
        ThreadSpy status(&t, &taskThread::changeStatus);
        ThreadSpy started(&t, &taskThread::startSignal);
        taskQueue q = tasks({task(frame(0x8), 1, 1)});
        t.setTaskQueue(q);
        t.setPage(0);
        t.start();
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 5000);
        const QList<CanData> out = take(1);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].at(0).ID, 0x8u);
        QVERIFY(t.stopAndWait(5000));
        // Checked after the thread has ended, so a second changeStatus at the end of the run would
        // be counted too.
        QCOMPARE(status.count(), 1);
        QCOMPARE(started.count(), 1);
    }

    void intervalSpacesBursts()
    {
        taskThread t(kChannel);
        StopOnExit guard{t};
        taskQueue q = tasks({task(frame(1), 1, 3, 0, 0, 100)});
        t.setTaskQueue(q);
        t.setPage(0);
        QElapsedTimer clock;
        clock.start();
        t.start();
        QList<qint64> at;
        // A burst that does not come adds no time, so the size check after the loop fails and
        // returns before at[2] is read.
        for (int i = 0; i < 3; ++i)
            if (take(1).size() == 1) at << clock.elapsed();
        t.stopAndWait(5000);
        QCOMPARE(at.size(), 3);
        // The pause follows each push, so the third burst comes at least 200 ms after the first.
        QVERIFY2(at[2] - at[0] >= 195, qPrintable(QString::number(at[2] - at[0])));
    }

    void emptyTasksProduceNothingHarmful()
    {
        // A row with counts but no template frame; it has to be passed over without ending the
        // run.
        taskObj noGroups;
        noGroups.frames = 3;
        noGroups.times = 3;
        // No template, zero times, zero frames: nothing, one empty burst per repetition.
        const QList<CanData> out = runOrderly(
            tasks({noGroups, task(frame(1), 1, 0), task(frame(2), 0, 2), task(frame(3), 1, 1)}), 3);
        // The rows add 0, 0, 2 and 1 entries. The two empty ones come from the row with zero
        // frames and two repetitions.
        QCOMPARE(out.size(), 3);
        QVERIFY(out[0].isEmpty());
        QVERIFY(out[1].isEmpty());
        QCOMPARE(out[2].at(0).ID, 3u);
        // The rows that yield no frames do not take the tail away from the run's real last frame.
        QVERIFY(out[2].at(0).tailFlag);
    }

    // Every row on its own interval, all from one start: a row keeps its own identifier and
    // data counting and its own repetitions; only the run's very last frame is the tail.
    void concurrentRowsKeepTheirOwnCounts()
    {
        UlGlobalSet::instance().channel[kChannel].sendStrategy = taskThread::Concurrent;
        taskThread t(kChannel);
        StopOnExit guard{t};
        // The first row sends six single frames 20 ms apart with a counting identifier, the second
        // two bursts of two frames 50 ms apart with counting data: ten frames in all.
        taskQueue q = tasks({task(frame(0x100, false, {0}), 1, 6, 1, 1, 20),
                             task(frame(0x200, false, {0xFF}), 2, 2, 0, 1, 50)});
        t.setTaskQueue(q);
        t.setPage(1);
        QElapsedTimer clock;
        clock.start();
        t.start();
        QList<CanData> out;
        QList<qint64> at;
        int frames = 0;
        // Counts frames and not entries, because rows due at the same moment are merged into one
        // entry.
        while (frames < 10) {
            const QList<CanData> one = take(1);
            // Nothing came within the timeout: leave the loop and let the frame count below report
            // it.
            if (one.isEmpty()) break;
            out << one;
            frames += one.first().size();
            at << clock.elapsed();
        }
        QCOMPARE(frames, 10);
        // 200 ms is longer than either row's interval, so a repetition too many would still arrive
        // in time to be seen.
        QVERIFY(take(1, 200).isEmpty()); // the run is over: nothing more
        QList<uint32_t> ids100;
        QList<uint8_t> data200;
        int tails = 0;
        for (const CanData &d : out) {
            for (int j = 0; j < d.size(); ++j) {
                // Rows due together share one entry; only its last frame closes the batch.
                QCOMPARE(d.at(j).groupEndFlag, j == d.size() - 1);
                tails += d.at(j).tailFlag;
                if (d.at(j).ID >= 0x200)
                    data200 << d.at(j).Data[0];
                else
                    ids100 << d.at(j).ID;
            }
        }
        QCOMPARE(ids100, (QList<uint32_t>{0x100, 0x101, 0x102, 0x103, 0x104, 0x105}));
        // The second row's data runs on across its two bursts: FF and 00 in the first, 01 and 02
        // in the second.
        QCOMPARE(data200, (QList<uint8_t>{0xFF, 0x00, 0x01, 0x02}));
        QCOMPARE(tails, 1);
        QVERIFY(out.last().queue.last().tailFlag);
        // Both rows start together, in one entry; the 20 ms row is done after 100 ms, the
        // 50 ms one after 50.
        QCOMPARE(out[0].size(), 3);
        QCOMPARE(out[0].at(0).ID, 0x100u);
        QCOMPARE(out[0].at(1).ID, 0x200u);
        // The first row is due at 0, 20, 40, 60, 80 and 100 ms, the second at 0 and 50. Only 0 is
        // shared, which leaves seven different moments and so seven entries.
        QCOMPARE(out.size(), 7);
        QVERIFY2(at.last() >= 95, qPrintable(QString::number(at.last())));
    }

    // A base-page run is orderly whatever the strategy says.
    void concurrentOnlyFromTheTaskPage()
    {
        UlGlobalSet::instance().channel[kChannel].sendStrategy = taskThread::Concurrent;
        const QList<CanData> out =
            runOrderly(tasks({task(frame(0x10), 1, 2), task(frame(0x20), 1, 1)}), 3, 0);
        // Row after row: 0x10 twice and then 0x20. A concurrent run would have put 0x10 and 0x20
        // together into its first entry.
        QCOMPARE(out.size(), 3);
        QCOMPARE(out[0].at(0).ID, 0x10u);
        QCOMPARE(out[1].at(0).ID, 0x10u);
        QCOMPARE(out[2].at(0).ID, 0x20u);
    }

    void stopEndsAConcurrentRun()
    {
        UlGlobalSet::instance().channel[kChannel].sendStrategy = taskThread::Concurrent;
        taskThread t(kChannel);
        taskQueue q = tasks({task(frame(1), 1, 1000, 0, 0, 1000), task(frame(2), 1, 1000, 0, 0, 700)});
        t.setTaskQueue(q);
        t.setPage(1);
        t.start();
        // Both rows share the first entry and the 700 ms row makes the second, so the stop below
        // comes while the thread sleeps towards its next deadline.
        QCOMPARE(take(2).size(), 2);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(t.stopAndWait(5000));
        QVERIFY(clock.elapsed() < 500); // not held by the rows' long sleeps
        QCOMPARE(t.getPage(), -1);
    }

    // Over the real chain at 1 Mbit/s: 0x100 every 10 ms beside 0x200 every 50 ms, measured by
    // the adapter stamps of the other channel of the bus.
    void concurrentPeriodsOnTheBus()
    {
        SimDevice sim(hostlinksim::AdapterConfig{});
        QVERIFY(SimDevice::openAndStart());
        UlGlobalSet::instance().channel[0].sendStrategy = taskThread::Concurrent;
        // init() does not cover channel 0, so its pipe is emptied here and its strategy put back
        // further down.
        UlPipe::instance(0).clear();
        // Takes the entries out of channel 0's pipe and sends them to the device, the part that
        // take() plays in the other tests.
        CanWriteThread writer(0);
        taskThread t(0);
        writer.start();
        // 60 frames 10 ms apart and 12 frames 50 ms apart: 72 in all, in about 0.6 s.
        taskQueue q = tasks({task(frame(0x100, false, {1, 2}), 1, 60, 0, 0, 10),
                             task(frame(0x200, false, {3}), 1, 12, 0, 0, 50)});
        t.setTaskQueue(q);
        t.setPage(1);
        t.start();
        QMap<uint32_t, QList<uint32_t>> stamps;
        VCI_CAN_OBJ got[100];
        QElapsedTimer clock;
        clock.start();
        int total = 0;
        while (total < 72 && clock.elapsed() < 5000) {
            // No wait inside the call: it would hold the device from the write thread.
            const unsigned long n = DevCan::instance().Receive(1, got, 100, 0);
            if (n == 0) QThread::msleep(5);
            // The second condition keeps the loop inside the array whatever count the call
            // returns.
            for (unsigned long i = 0; i < n && i < 100; ++i) {
                stamps[got[i].ID] << got[i].TimeStamp;
                ++total;
            }
        }
        // The order matters: first the producer stops, then the writer, and the device closes when
        // neither uses it any more.
        t.clearAll();
        t.stopAndWait(5000);
        writer.stopAndWait(5000);
        DevCan::instance().closeDevice();
        // Put back before the comparisons, because a failing one returns from the test at once.
        UlGlobalSet::instance().channel[0].sendStrategy = 0;

        QCOMPARE(stamps.value(0x100).size(), 60);
        QCOMPARE(stamps.value(0x200).size(), 12);
        for (uint32_t id : {0x100u, 0x200u}) {
            const QList<uint32_t> &s = stamps[id];
            const double period = id == 0x100 ? 10.0 : 50.0;
            // The stamps count 0.1 ms, so a difference of 103 is 10.3 ms, an error of 0.3 against
            // a period of 10.
            QList<double> errors;
            for (int i = 1; i < s.size(); ++i)
                errors << std::abs(double(s[i] - s[i - 1]) / 10.0 - period);
            std::sort(errors.begin(), errors.end());
            // The whole run keeps the period: deadlines are absolute.
            const double span = double(s.last() - s.first()) / 10.0;
            qInfo("0x%x: median interval error %.2f ms; span %.1f ms of %.1f", id, errors[errors.size() / 2],
                  span, period * (s.size() - 1));
            // The median lets a few late frames pass on a busy machine, while a generally wrong
            // period still fails.
            QVERIFY2(errors[errors.size() / 2] <= 1.5,
                     qPrintable(QString::number(errors[errors.size() / 2])));
            // The span shows a drift that the median would hide: 0.2 ms too much in each of the 59
            // intervals of 0x100 passes the check above but adds up to 11.8 ms here.
            QVERIFY2(std::abs(span - period * (s.size() - 1)) <= 10.0, qPrintable(QString::number(span)));
        }
    }

    // The stop may arrive before the new thread has reached its run loop. It must not be lost
    // there, or the 1000 bursts would fill the pipe and the thread would wait.
    void stopBeforeRunBegins()
    {
        taskThread t(kChannel);
        taskQueue q = tasks({task(frame(1), 1, 1000)});
        t.setTaskQueue(q);
        t.start();
        QVERIFY(t.stopAndWait(5000));
        QVERIFY(t.isFinished());
    }
};

QTEST_GUILESS_MAIN(TstTaskThread)
#include "tst_taskthread.moc"
