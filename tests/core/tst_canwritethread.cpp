// The write thread over the real chain: batching, group ends, the tail, and a failed batch.
#include "canwritethread.h"
#include "devcan.h"
#include "simfixture.h"
#include "threadspy.h"
#include "ulbuffer.h"
#include "ulpipe.h"
#include <QElapsedTimer>
#include <QtTest>

static CanData entryOf(int frames, const QList<int> &groupEnds = {}, int tailAt = -1)
{
    CanData d;
    for (int i = 0; i < frames; ++i) {
        CanObj f;
        f.ID = uint32_t(0x100 + (i & 0xFF));
        f.DataLen = 1;
        f.Data[0] = uint8_t(i);
        f.groupEndFlag = groupEnds.contains(i);
        f.tailFlag = (i == tailAt);
        d.push(f);
    }
    return d;
}

static QList<int> batchSizes(const ThreadSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy.calls())
        out << int(args.first().value<ulong>());
    return out;
}

class TstCanWriteThread : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimDevice> m_sim;

    int framesTransmitted()
    {
        int n = 0;
        for (const std::vector<uint8_t> &p : m_sim->adapter().transmitPackets())
            n += int(p.size() / 19);
        return n;
    }

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimDevice>();
        QVERIFY(SimDevice::openAndStart());
    }
    void cleanupTestCase()
    {
        DevCan::instance().closeDevice();
        m_sim.reset();
    }
    void init()
    {
        UlPipe::instance(0).clear();
        UlBuffer::instance(0).reset();
        m_sim->adapter().clearLog();
    }

    void batching_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QList<int>>("groupEnds");
        QTest::addColumn<QList<int>>("batches");
        QTest::newRow("100 in one") << 100 << QList<int>{} << QList<int>{100};
        QTest::newRow("101 in two") << 101 << QList<int>{} << QList<int>{100, 1};
        QTest::newRow("250 in three") << 250 << QList<int>{} << QList<int>{100, 100, 50};
        QTest::newRow("every frame ends a group") << 3 << QList<int>{0, 1, 2} << QList<int>{1, 1, 1};
        QTest::newRow("group end inside") << 5 << QList<int>{2} << QList<int>{3, 2};
        QTest::newRow("group end at 4 of 5") << 5 << QList<int>{4} << QList<int>{5};
        QTest::newRow("group end past 100") << 130 << QList<int>{119} << QList<int>{100, 20, 10};
    }
    void batching()
    {
        QFETCH(int, frames);
        QFETCH(QList<int>, groupEnds);
        QFETCH(QList<int>, batches);
        CanWriteThread w(0);
        ThreadSpy sent(&w, &CanWriteThread::sendSignal);
        ThreadSpy used(&w, &CanWriteThread::usedTimeSignal);
        ThreadSpy tail(&w, &CanWriteThread::tailSignal);
        UlPipe::instance(0).push(entryOf(frames, groupEnds));
        w.start();
        QTRY_COMPARE_WITH_TIMEOUT(used.count(), batches.size(), 10000);
        QVERIFY(w.stopAndWait(5000));
        QCOMPARE(batchSizes(sent), batches);
        QCOMPARE(tail.count(), 0);
        QCOMPARE(framesTransmitted(), frames);
        QCOMPARE(UlBuffer::instance(0).count(), frames);
        QCOMPARE(UlBuffer::instance(0).getFrame(0).direction, QString("Tx"));
    }

    void emptyEntryAndTail()
    {
        CanWriteThread w(0);
        ThreadSpy sent(&w, &CanWriteThread::sendSignal);
        ThreadSpy tail(&w, &CanWriteThread::tailSignal);
        w.start();
        UlPipe::instance(0).push(CanData());
        QTRY_VERIFY_WITH_TIMEOUT(UlPipe::instance(0).isEmpty(), 5000);
        QTest::qWait(50);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(tail.count(), 0);
        QCOMPARE(framesTransmitted(), 0);

        UlPipe::instance(0).push(entryOf(4, {3}, 3));
        QTRY_COMPARE_WITH_TIMEOUT(tail.count(), 1, 5000);
        // Once the tail went out, every later entry ends with the tail signal too.
        UlPipe::instance(0).push(CanData());
        QTRY_COMPARE_WITH_TIMEOUT(tail.count(), 2, 5000);
        QCOMPARE(sent.count(), 1);
        QVERIFY(w.stopAndWait(5000));

        // A new run forgets the tail.
        ThreadSpy tail2(&w, &CanWriteThread::tailSignal);
        w.start();
        UlPipe::instance(0).push(CanData());
        QTRY_VERIFY_WITH_TIMEOUT(UlPipe::instance(0).isEmpty(), 5000);
        QTest::qWait(50);
        QCOMPARE(tail2.count(), 0);
        QVERIFY(w.stopAndWait(5000));
    }

    void failedSecondBatchEndsTheSend()
    {
        CanWriteThread w(0);
        ThreadSpy sent(&w, &CanWriteThread::sendSignal);
        ThreadSpy used(&w, &CanWriteThread::usedTimeSignal);
        ThreadSpy error(&w, &CanWriteThread::errorSignal);
        ThreadSpy tail(&w, &CanWriteThread::tailSignal);
        hostlinksim::Adapter &a = m_sim->adapter();
        // The second batch gets no acknowledgement, so its transmit fails.
        connect(
            &w, &CanWriteThread::sendSignal, &w,
            [&a](ulong) {
                static int batches = 0;
                if (++batches == 1) a.withholdAcks(true);
            },
            Qt::DirectConnection);
        UlPipe::instance(0).push(entryOf(101, {}, 100));
        UlPipe::instance(0).push(entryOf(5));
        w.start();
        QVERIFY(w.wait(15000));
        a.withholdAcks(false);
        QCOMPARE(batchSizes(sent), QList<int>({100, 1}));
        QCOMPARE(used.count(), 2);
        QCOMPARE(error.count(), 1);
        QCOMPARE(tail.count(), 0);
        QVERIFY(!w.isRunning());
        QCOMPARE(UlBuffer::instance(0).count(), 101); // the failed batch is recorded too
        QCOMPARE(UlPipe::instance(0).count(), 1);     // later entries stay queued
        VCI_ERR_INFO e{};
        DevCan::instance().readErrInfo(0, &e);
        QCOMPARE(e.ErrCode, 0u); // the thread read and so cleared the error
    }

    // The adapter takes one frame of each packet (a full transmit buffer): the rest of the
    // batch is offered again until all of it went out, without an error.
    void partialTransmitOffersTheRest()
    {
        DevCan::instance().clearBuffer(1);
        m_sim->adapter().setAckLimit(1);
        CanWriteThread w(0);
        ThreadSpy used(&w, &CanWriteThread::usedTimeSignal);
        ThreadSpy error(&w, &CanWriteThread::errorSignal);
        w.start();
        UlPipe::instance(0).push(entryOf(5));
        QTRY_COMPARE_WITH_TIMEOUT(used.count(), 1, 10000);
        m_sim->adapter().setAckLimit(-1);
        // Each frame once, in order, on the other channel of the bus.
        QList<uint32_t> ids;
        VCI_CAN_OBJ got[100];
        QTRY_VERIFY_WITH_TIMEOUT(DevCan::instance().getReceiveNum(1) >= 5, 5000);
        const unsigned long n = DevCan::instance().Receive(1, got, 100, 100);
        for (unsigned long i = 0; i < n && i < 100; ++i)
            ids << got[i].ID;
        QCOMPARE(ids, (QList<uint32_t>{0x100, 0x101, 0x102, 0x103, 0x104}));
        QCOMPARE(error.count(), 0);
        QVERIFY(w.isRunning());
        QVERIFY(w.stopAndWait(5000));
    }

    // A full transmit buffer at the first offer of a batch is no failure: the batch waits for
    // room as the rest of a batch does, and goes out whole, once, in order.
    void noRoomAtTheFirstOfferWaits()
    {
        DevCan::instance().clearBuffer(1);
        m_sim->adapter().setAckLimit(0);
        CanWriteThread w(0);
        ThreadSpy sent(&w, &CanWriteThread::sendSignal);
        ThreadSpy error(&w, &CanWriteThread::errorSignal);
        w.start();
        UlPipe::instance(0).push(entryOf(150));
        QTest::qWait(400);
        QCOMPARE(error.count(), 0);
        m_sim->adapter().setAckLimit(-1);
        QTRY_VERIFY_WITH_TIMEOUT(DevCan::instance().getReceiveNum(1) >= 150, 5000);
        VCI_CAN_OBJ got[200];
        const unsigned long n = DevCan::instance().Receive(1, got, 200, 100);
        QCOMPARE(n, 150ul);
        for (unsigned long i = 0; i < n; ++i)
            QCOMPARE(got[i].Data[0], uint8_t(i));
        QCOMPARE(batchSizes(sent), QList<int>({100, 50}));
        QCOMPARE(UlBuffer::instance(0).count(), 150);
        QCOMPARE(error.count(), 0);
        QVERIFY(w.stopAndWait(5000));
    }

    // No room at all after a short acceptance: after a while that is a failed send.
    void noRoomForTheRestFails()
    {
        m_sim->adapter().setAckLimit(1);
        CanWriteThread w(0);
        ThreadSpy error(&w, &CanWriteThread::errorSignal);
        w.start();
        for (int i = 0; i < 20; ++i) // far more than go out before the next step
            UlPipe::instance(0).push(entryOf(100));
        // A few frames go, then the adapter has no room left at all.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->adapter().transmitPackets().size() >= 3, 5000);
        m_sim->adapter().setAckLimit(0);
        QElapsedTimer t;
        t.start();
        QVERIFY(w.wait(15000));
        m_sim->adapter().setAckLimit(-1);
        QCOMPARE(error.count(), 1);
        QVERIFY(t.elapsed() >= CanWriteThread::kNoRoomUs / 1000 - 100);
    }

    void stopLeavesEntriesQueued()
    {
        CanWriteThread w(0);
        w.start();
        QVERIFY(w.stopAndWait(5000));
        UlPipe::instance(0).push(entryOf(1));
        UlPipe::instance(0).push(entryOf(1));
        QTest::qWait(50);
        QCOMPARE(UlPipe::instance(0).count(), 2);
    }

    void usedTimeCountsFromRunStart()
    {
        CanWriteThread w(0);
        ThreadSpy used(&w, &CanWriteThread::usedTimeSignal);
        w.start();
        QTest::qWait(300);
        UlPipe::instance(0).push(entryOf(1));
        QTRY_COMPARE_WITH_TIMEOUT(used.count(), 1, 5000);
        QVERIFY(used.first().first().toDouble() >= 0.29); // since run began, in seconds
        QVERIFY(w.stopAndWait(5000));

        // A restart counts from 0 again.
        used.clear();
        w.start();
        UlPipe::instance(0).push(entryOf(1));
        QTRY_COMPARE_WITH_TIMEOUT(used.count(), 1, 5000);
        QVERIFY(used.first().first().toDouble() < 0.29);
        QVERIFY(w.stopAndWait(5000));
    }

    void failedOnUnpluggedAdapter()
    {
        // Last: the adapter goes away under a running send.
        CanWriteThread w(0);
        ThreadSpy error(&w, &CanWriteThread::errorSignal);
        ThreadSpy sent(&w, &CanWriteThread::sendSignal);
        w.start();
        m_sim->sim().unplug(m_sim->adapter().config().name);
        UlPipe::instance(0).push(entryOf(10));
        QVERIFY(w.wait(15000));
        QCOMPARE(error.count(), 1);
        // At most the one batch whose hand-over failed is counted as sent.
        QVERIFY(UlBuffer::instance(0).count() <= 10);
        QVERIFY(sent.count() <= 1);
    }
};

QTEST_GUILESS_MAIN(TstCanWriteThread)
#include "tst_canwritethread.moc"
