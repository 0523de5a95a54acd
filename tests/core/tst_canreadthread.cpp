// A frame's whole road over the real chain: the write thread of channel 0 sends it, the
// emulated bus carries it to channel 1, whose receive thread stores it in that buffer.
#include "canreadthread.h"
#include "canwritethread.h"
#include "devcan.h"
#include "simfixture.h"
#include "ulbuffer.h"
#include "ulglobalset.h"
#include "ulidfiltermannger.h"
#include "ulpipe.h"
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

// Runs a writer on channel 0 and a reader on channel 1 against an emulated adapter and checks what
// reaches the per-channel buffers. The device is opened once for all tests; each test starts its
// own threads, and those that send put entries into the pipe of channel 0 and poll the buffer of
// channel 1. Buffers, pipes, filters and the device are shared by the whole process, so tests that
// count frames reset the receive buffer first. The unplugging test has to stay last because
// nothing plugs the adapter in again.
class TstCanReadThread : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimDevice> m_sim;

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimDevice>();
        QVERIFY(SimDevice::openAndStart());
    }
    void cleanupTestCase()
    {
        // The device is closed while the emulated adapter still exists; only then is the emulator
        // destroyed.
        DevCan::instance().closeDevice();
        m_sim.reset();
    }

    void sentFrameArrivesIntact_data()
    {
        QTest::addColumn<uint>("id");
        QTest::addColumn<int>("ext");
        QTest::addColumn<int>("remote");
        QTest::addColumn<int>("len");
        // The rows cover an ID too large for 11 bits, the largest standard ID 0x7FF, a remote
        // frame, and ID 0 with no data.
        QTest::newRow("extended, 8 bytes") << 0x1ABCDEu << 1 << 0 << 8;
        QTest::newRow("standard, 3 bytes") << 0x7FFu << 0 << 0 << 3;
        QTest::newRow("standard remote") << 0x123u << 0 << 1 << 2;
        QTest::newRow("standard, no data") << 0x000u << 0 << 0 << 0;
    }
    void sentFrameArrivesIntact()
    {
        QFETCH(uint, id);
        QFETCH(int, ext);
        QFETCH(int, remote);
        QFETCH(int, len);
        UlBuffer &rxBuf = UlBuffer::instance(1), &txBuf = UlBuffer::instance(0);
        rxBuf.reset();
        txBuf.reset();

        CanReadThread reader(1);
        QSignalSpy received(&reader, &CanReadThread::recvSignal);
        CanWriteThread writer(0);
        reader.start();
        writer.start();

        CanObj f;
        f.ID = id;
        f.ExternFlag = uint8_t(ext);
        f.RemoteFlag = uint8_t(remote);
        f.DataLen = uint8_t(len);
        // Fills all 8 bytes even for short frames; later just the first len bytes are compared.
        for (int i = 0; i < 8; ++i)
            f.Data[i] = uint8_t(0xA0 + i);
        f.groupEndFlag = true;
        CanData entry;
        entry.push(f);
        UlPipe::instance(0).push(entry);

        // Arrival happens on another thread, so the count is polled for up to 5 seconds instead of
        // being read once.
        QTRY_COMPARE_WITH_TIMEOUT(rxBuf.count(), 1, 5000);
        UlCanObj got;
        QVERIFY(rxBuf.getObj(0, got));
        QCOMPARE(got.frame.ID, id);
        QCOMPARE(int(got.frame.ExternFlag), ext);
        QCOMPARE(int(got.frame.RemoteFlag), remote);
        QCOMPARE(int(got.frame.DataLen), len);
        // A remote frame carries no data bytes, so only its length is checked, 2 in the remote
        // row.
        if (!remote)
            for (int i = 0; i < len; ++i)
                QCOMPARE(got.frame.Data[i], uint8_t(0xA0 + i));
        // A received frame has a time stamp, while the sent record below keeps 0 and is displayed
        // as "NULL".
        QVERIFY(got.frame.TimeStamp != 0);
        QVERIFY(!got.isSend());
        QCOMPARE(rxBuf.getFrame(0).direction, QString("Rx"));
        QCOMPARE(rxBuf.frames(), 1);

        // Recorded as sent on channel 0.
        QCOMPARE(txBuf.count(), 1);
        UlCanObj sent;
        QVERIFY(txBuf.getObj(0, sent));
        QVERIFY(sent.isSend());
        QCOMPARE(sent.frame.ID, id);
        QCOMPARE(sent.frame.TimeStamp, 0u);
        QCOMPARE(txBuf.getFrame(0).direction, QString("Tx"));
        QCOMPARE(txBuf.getFrame(0).timeStamp, QString("NULL"));

        QVERIFY(reader.stopAndWait(5000));
        QVERIFY(writer.stopAndWait(5000));
        // Read after both threads have ended, so no late emission can change the count.
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().value<ulong>(), 1ul);
    }

    void manyFramesInOrder()
    {
        UlBuffer &rxBuf = UlBuffer::instance(1);
        rxBuf.reset();
        CanReadThread reader(1);
        CanWriteThread writer(0);
        reader.start();
        writer.start();
        CanData entry;
        for (int i = 0; i < 1000; ++i) {
            CanObj f;
            f.ID = uint32_t(i & 0x7FF);
            f.DataLen = 2;
            // Spreads the index over two bytes, low byte first: 700 is 0x2BC, sent as 0xBC and
            // 0x02, and read back as 0xBC | 0x02 << 8 = 700.
            f.Data[0] = uint8_t(i);
            f.Data[1] = uint8_t(i >> 8);
            entry.push(f);
        }
        UlPipe::instance(0).push(entry);
        QTRY_COMPARE_WITH_TIMEOUT(rxBuf.count(), 1000, 10000);
        for (int i = 0; i < 1000; ++i) {
            UlCanObj o;
            QVERIFY(rxBuf.getObj(i, o));
            // The buffer position must equal the index carried in the data, so a lost, doubled or
            // swapped frame fails here.
            QCOMPARE(o.frame.Data[0] | o.frame.Data[1] << 8, i);
        }
        QVERIFY(reader.stopAndWait(5000));
        QVERIFY(writer.stopAndWait(5000));
    }

    void watchOffLeavesNoRecords()
    {
        // Switch watch mode on and off as the main window does, many times, while frames flow
        // from channel 0 to channel 1: once off and emptied, the watch list stays empty.
        UlGlobalSet &set = UlGlobalSet::instance();
        // Each cycle below calls onWatch twice, first to switch on and then to switch off, which
        // works only if the mode starts as off.
        set.watch = false;
        UlBuffer &rxBuf = UlBuffer::instance(1);
        rxBuf.reset();
        // A long filter that drops none of these frames makes each batch dwell in the buffer,
        // as a busy machine does, between the filter and the watch list.
        UlIdFilterMannger &filter = UlIdFilterMannger::instance(1);
        filter.setFilterMode(UlIdFilterMannger::NotReceive);
        // Each entry covers a single ID, from 0x10000000 to 0x10001387, while the frames sent here
        // use 0 to 499, so none matches.
        for (uint32_t i = 0; i < 5000; ++i)
            filter.addNotReceive(UlIdFilter(0x10000000 + i, 0x10000000 + i));
        CanReadThread reader(1);
        CanWriteThread writer(0);
        reader.start();
        writer.start();
        // Tops the pipe up to four entries of 500 frames and returns at once if that many are
        // waiting. The writer stays busy without the queue growing without limit.
        const auto feed = [] {
            while (UlPipe::instance(0).count() < 4) {
                CanData entry;
                for (int i = 0; i < 500; ++i) {
                    CanObj f;
                    f.ID = uint32_t(i);
                    f.DataLen = 1;
                    f.Data[0] = uint8_t(i);
                    entry.push(f);
                }
                UlPipe::instance(0).push(entry);
            }
        };
        feed();
        // Frames must really be flowing before the cycles start, or the first ones would switch
        // the mode with nothing to record.
        QTRY_VERIFY_WITH_TIMEOUT(rxBuf.count() > 0, 5000);

        int cycles = 0, stale = 0, seen = 0;
        QElapsedTimer clock;
        clock.start();
        // Ends at 2000 cycles or after 8 seconds, whichever comes first, so a slow machine does
        // fewer cycles.
        while (cycles < 2000 && clock.elapsed() < 8000) {
            feed();
            set.onWatch();
            // The time with watch on runs from 200 to 1150 microseconds over 20 cycles, so
            // switching off meets a batch at varying points.
            QThread::usleep(200 + 50 * (cycles % 20));
            // Counts cycles that recorded something while watch was on. Without this, an empty
            // list afterwards would prove nothing.
            seen += rxBuf.countW() > 0;
            // Switch off first, then empty the list: in the other order a batch could still add
            // records after the clearing.
            set.onWatch();
            rxBuf.clearW();
            QThread::usleep(300); // a batch that was under way has ended by now
            if (rxBuf.countW() != 0) {
                ++stale;
                // Emptied again so that one leftover is not counted in the next cycle as well.
                rxBuf.clearW();
            }
            ++cycles;
        }
        // The writer stops first so that no new frames are sent, then its remaining entries are
        // dropped, and last the reader gets a longer limit to finish its filtered batch.
        QVERIFY(writer.stopAndWait(5000));
        UlPipe::instance(0).clear();
        QVERIFY(reader.stopAndWait(15000));
        // The filter object outlives this test, so a default one replaces the 5000 entries and the
        // mode for the tests that follow.
        filter = UlIdFilterMannger();
        QVERIFY2(seen > 0, qPrintable(QString("records in %1 of %2 cycles").arg(seen).arg(cycles)));
        QVERIFY2(stale == 0,
                 qPrintable(QString("stale records after %1 of %2 cycles").arg(stale).arg(cycles)));
    }

    void stopWaitsForCycleThenResetIsSafe()
    {
        CanReadThread reader(1);
        reader.start();
        QTRY_VERIFY_WITH_TIMEOUT(reader.isRunning(), 5000);
        QTest::qWait(20);
        QVERIFY(reader.stopAndWait(5000));
        QVERIFY(reader.isFinished());
        DevCan &dev = DevCan::instance();
        // The channel is reset only once the reader has finished, and started again so that the
        // restarted reader and later tests find it running.
        QCOMPARE(dev.ResetCAN(1), 1ul);
        QCOMPARE(dev.StartCAN(1), 1ul);
        // A stopped thread starts again.
        reader.start();
        QTRY_VERIFY_WITH_TIMEOUT(reader.isRunning(), 5000);
        QVERIFY(reader.stopAndWait(5000));
    }

    void plainStopEndsTheLoop()
    {
        CanReadThread reader(1);
        reader.start();
        QTRY_VERIFY_WITH_TIMEOUT(reader.isRunning(), 5000);
        reader.stop(); // does not wait; the loop leaves at its next cycle start
        QVERIFY(reader.wait(5000));
    }

    // Last: the adapter goes away for good.
    void goneAdapterIsReportedOnceAndEndsTheLoop()
    {
        UlBuffer &rxBuf = UlBuffer::instance(1);
        rxBuf.reset();
        CanReadThread reader(1);
        QSignalSpy gone(&reader, &CanReadThread::deviceGoneSignal);
        reader.start();
        // The adapter now produces the frames itself, so no writer is needed.
        m_sim->adapter().setProfile(hostlinksim::Profile::Flood);
        // Waits for a steady stream, so that the unplugging happens in the middle of reception.
        QTRY_VERIFY_WITH_TIMEOUT(rxBuf.frames() > 1000, 5000);
        m_sim->sim().unplug(m_sim->adapter().config().name);
        // Neither stop nor stopAndWait was called: the loop has to end by itself.
        QVERIFY(reader.wait(5000));
        QCOMPARE(gone.count(), 1);
        // What had arrived before was read first: the module's queue is empty.
        QCOMPARE(DevCan::instance().getReceiveNum(1), 0ul);
    }
};

QTEST_GUILESS_MAIN(TstCanReadThread)
#include "tst_canreadthread.moc"
