// The device access object over the real chain: states, channel counts, guarded calls,
// byte rates. The functions run in declaration order: the first sees a never-opened device.
#include "devcan.h"
#include "simfixture.h"
#include <QElapsedTimer>
#include <QSemaphore>
#include <QtTest>
#include <thread>

// Takes the one shared DevCan object through its life: not yet opened, failed opens, open,
// initialise, start, reset, close, reopen and unplugged. Later tests build on the state earlier
// ones leave behind; for example, failedStartAndReset leaves channel 1 started, and the close test
// checks that it still is. Failures are provoked by asking for a device that is not there, by
// withholding an answer of the emulated adapter or by unplugging it. After a failed call the tests
// look at the state as well as the returned 0.
class TstDevCan : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimDevice> m_sim;

private slots:
    void initTestCase()
    {
        // Creates the emulated adapter without opening the device, since beforeAnyOpen needs it
        // unopened.
        m_sim = std::make_unique<SimDevice>();
        QVERIFY(m_sim->rootReady());
    }

    void beforeAnyOpen()
    {
        DevCan &dev = DevCan::instance();
        QCOMPARE(&dev, &DevCan::instance());
        QCOMPARE(dev.getChannels(), 0ul);
        QVERIFY(dev.isClose());
        QVERIFY(!dev.isOpen());
        // Without a configured rate the result is 1, not 0, and the same holds for index 7.
        QCOMPARE(dev.maxBaudrate(0), 1);
        QCOMPARE(dev.maxBaudrate(7), 1);
        VCI_CAN_OBJ f[1] = {};
        VCI_ERR_INFO e;
        VCI_INIT_CONFIG c = SimDevice::config();
        QCOMPARE(dev.initCAN(0, &c), 0ul);
        QCOMPARE(dev.StartCAN(0), 0ul);
        QCOMPARE(dev.ResetCAN(0), 0ul);
        QCOMPARE(dev.clearBuffer(0), 0ul);
        QCOMPARE(dev.readErrInfo(0, &e), 0ul);
        QCOMPARE(dev.getReceiveNum(0), 0ul);
        QCOMPARE(dev.Transmit(0, f, 1), 0ul);
        QCOMPARE(dev.Receive(0, f, 1, 0), 0ul);
        QVERIFY(!dev.isInited(0));
        QVERIFY(!dev.isValid(0));
    }

    void byteRate_data()
    {
        QTest::addColumn<int>("btr0");
        QTest::addColumn<int>("btr1");
        QTest::addColumn<int>("rate");
        // The rows match the usual SJA1000 timing with a 16 MHz clock, divided by 8 for bytes.
        // Here the prescaler is 1 and a bit has 1 + 13 + 2 = 16 quanta: 8000000 / 16 = 500000
        // bits, or 62500 bytes per second.
        QTest::newRow("500k") << 0x00 << 0x1C << 62500;
        QTest::newRow("1000k") << 0x00 << 0x14 << 125000;
        QTest::newRow("125k") << 0x03 << 0x1C << 15625;
        // Largest divisors: prescaler 64 and 1 + 16 + 8 = 25 quanta give 8000000 / 1600 = 5000
        // bits, or 625 bytes per second.
        QTest::newRow("slowest") << 0x3F << 0x7F << 625;
        // The same timing as the first row with the top two bits of btr0 and the top bit of btr1
        // set; they must not change the rate.
        QTest::newRow("sjw and sampling bits ignored") << 0xC0 << 0x9C << 62500;
        QTest::newRow("250k") << 0x01 << 0x1C << 31250;
    }
    void byteRate()
    {
        QFETCH(int, btr0);
        QFETCH(int, btr1);
        QFETCH(int, rate);
        QCOMPARE(DevCan::byteRate(uint8_t(btr0), uint8_t(btr1)), rate);
    }

    void countsByTypeEvenWhenOpenFails()
    {
        DevCan &dev = DevCan::instance();
        // No module serves type 14 here, so the open fails; the count follows the type.
        QCOMPARE(dev.openDevice(VCI_DEV_PCI4, 0, 0), 0ul);
        QCOMPARE(dev.getChannels(), 4ul);
        QVERIFY(dev.isClose());
        QCOMPARE(dev.getType(), 0ul); // only a successful open stores the type
        QCOMPARE(dev.openDevice(6, 0, 0), 0ul);
        QCOMPARE(dev.getChannels(), 4ul); // unknown count: unchanged
        for (unsigned long t : {3ul, 12ul, 17ul})
            QCOMPARE(DevCan::channelsOfType(t), 1);
        for (unsigned long t : {4ul, 5ul})
            QCOMPARE(DevCan::channelsOfType(t), 2);
        // The static lookup answers -1 for a type it does not know, whereas the object's own count
        // above stayed at its last value.
        QCOMPARE(DevCan::channelsOfType(99), -1);
        // Type 4 at an index with no adapter: fails, two channels.
        QCOMPARE(dev.openDevice(VCI_DEV_USB2, 1, 0), 0ul);
        // The count goes from 4 to 2 although this open failed as well.
        QCOMPARE(dev.getChannels(), 2ul);
        QVERIFY(dev.isClose());
    }

    void openInitStartReset()
    {
        DevCan &dev = DevCan::instance();
        QCOMPARE(dev.openDevice(VCI_DEV_USB2, 0, 0), 1ul);
        QVERIFY(dev.isOpen());
        QCOMPARE(dev.getType(), 4ul);
        QCOMPARE(dev.getIndex(), 0ul);
        QCOMPARE(dev.getChannels(), 2ul);

        VCI_BOARD_INFO info{};
        QCOMPARE(dev.readBoardInfo(&info), 1ul);
        QCOMPARE(int(info.ChannelCount), 2);
        QCOMPARE(QString(info.HardwareType), QString("HOSTLINK-2I"));

        // Two different timings show that the rate is kept per channel: 62500 for channel 0 and
        // 625 for channel 1.
        VCI_INIT_CONFIG c0 = SimDevice::config(0x00, 0x1C), c1 = SimDevice::config(0x3F, 0x7F);
        QCOMPARE(dev.initCAN(0, &c0), 1ul);
        QCOMPARE(dev.initCAN(1, &c1), 1ul);
        QVERIFY(dev.isInited(0));
        QCOMPARE(dev.maxBaudrate(0), 62500);
        QCOMPARE(dev.maxBaudrate(1), 625);
        QCOMPARE(m_sim->adapter().channelState(0).btr1, uint8_t(0x1C));

        // Channel 2 of a two-channel device: refused without reaching the device.
        VCI_INIT_CONFIG c2 = SimDevice::config();
        // Taken before the refused calls; an equal count afterwards shows that none of them sent a
        // command to the adapter.
        const size_t commands = m_sim->adapter().commands().size();
        VCI_CAN_OBJ f[1] = {};
        QCOMPARE(dev.initCAN(2, &c2), 0ul);
        QCOMPARE(dev.StartCAN(2), 0ul);
        QCOMPARE(dev.Transmit(2, f, 1), 0ul);
        QCOMPARE(dev.Receive(2, f, 1, 50), 0ul);
        QCOMPARE(dev.getReceiveNum(2), 0ul);
        QCOMPARE(m_sim->adapter().commands().size(), commands);
        QVERIFY(!dev.isInited(2));
        QCOMPARE(dev.maxBaudrate(2), 1);

        QCOMPARE(dev.StartCAN(0), 1ul);
        QVERIFY(dev.isStarted(0));
        // Checks the adapter's own view besides the state kept in DevCan, so the two cannot drift
        // apart unnoticed.
        QVERIFY(m_sim->adapter().channelState(0).started);
        QCOMPARE(dev.ResetCAN(0), 1ul);
        QVERIFY(dev.isReset(0));
        QVERIFY(!m_sim->adapter().channelState(0).started);
        QCOMPARE(dev.clearBuffer(0), 1ul);
    }

    void failedStartAndReset()
    {
        DevCan &dev = DevCan::instance();
        hostlinksim::Adapter &a = m_sim->adapter();
        a.withholdAnswer(0x0E, true); // start
        QCOMPARE(dev.StartCAN(1), 0ul);
        // Channel 1 was initialised before, so a failed start does change the state: it ends as
        // reset. A failed reset further down leaves it started.
        QVERIFY(dev.isReset(1));
        QVERIFY(!dev.isStarted(1));
        // Answers are allowed again before the retry, which shows that a failed start can simply
        // be repeated.
        a.withholdAnswer(0x0E, false);
        QCOMPARE(dev.StartCAN(1), 1ul);
        a.withholdAnswer(0x0F, true); // reset
        QCOMPARE(dev.ResetCAN(1), 0ul);
        QVERIFY(dev.isStarted(1));
        a.withholdAnswer(0x0F, false);
        VCI_ERR_INFO e{};
        QCOMPARE(dev.readErrInfo(1, &e), 1ul);
    }

    void failedInitKeepsState()
    {
        DevCan &dev = DevCan::instance();
        m_sim->adapter().withholdAnswer(0x04, true); // set filter: a missing answer fails
        // Asks for 125000 bytes per second; because the call fails, channel 0 must keep the 62500
        // and the reset state from openInitStartReset.
        VCI_INIT_CONFIG c = SimDevice::config(0x00, 0x14);
        QCOMPARE(dev.initCAN(0, &c), 0ul);
        m_sim->adapter().withholdAnswer(0x04, false);
        QVERIFY(dev.isReset(0));
        QCOMPARE(dev.maxBaudrate(0), 62500);
    }

    void closeWaitsForCycleAndKeepsChannelStates()
    {
        DevCan &dev = DevCan::instance();
        // A cycle in progress on another thread: the close waits for it to leave.
        // The mutex is taken and given back on that thread, as a receive or send cycle does.
        std::atomic<bool> cycleLeft{false};
        QSemaphore entered;
        std::thread cycle([&] {
            dev.lock();
            // Released after the lock is taken, so the main thread cannot reach closeDevice before
            // the mutex is held.
            entered.release();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            // Set before unlocking. Set afterwards, the close could return first and read false
            // although it had waited.
            cycleLeft = true;
            dev.unlock();
        });
        entered.acquire();
        const unsigned long r = dev.closeDevice();
        // Read before join, because after join the flag is true whether or not the close waited.
        const bool waited = cycleLeft.load();
        // Joined ahead of the checks: a failing QVERIFY leaves the function, and destroying a
        // std::thread that is still joinable ends the program.
        cycle.join();
        QVERIFY(waited);
        QCOMPARE(r, 1ul);
        QVERIFY(dev.isClose());
        QVERIFY(dev.isReset(0));
        QVERIFY(dev.isStarted(1)); // the states stay as they were
        QCOMPARE(dev.getChannels(), 2ul);

        // Reopen: states still as before until initialised again.
        QCOMPARE(dev.openDevice(VCI_DEV_USB2, 0, 0), 1ul);
        VCI_INIT_CONFIG c = SimDevice::config();
        QCOMPARE(dev.initCAN(1, &c), 1ul);
        // Initialising replaces the started state that channel 1 had kept across close and reopen.
        QVERIFY(dev.isInited(1));
        QCOMPARE(dev.closeDevice(), 1ul);
    }

    void unpluggedAdapter()
    {
        DevCan &dev = DevCan::instance();
        QCOMPARE(dev.openDevice(VCI_DEV_USB2, 0, 0), 1ul);
        // Unplugged after a successful open, so the calls below fail on the way to the device and
        // not because it is closed.
        m_sim->sim().unplug(m_sim->adapter().config().name);
        VCI_CAN_OBJ f[1] = {};
        f[0].DataLen = 1;
        QCOMPARE(dev.Transmit(0, f, 1), 0ul);
        QCOMPARE(dev.StartCAN(0), 0ul);
        QVERIFY(dev.isReset(0));
        // The result is not checked, as the adapter is gone; what counts is that the object ends
        // up closed.
        dev.closeDevice();
        QVERIFY(dev.isClose());
    }

    // The last test has already closed the device, so just the emulator is left to destroy.
    void cleanupTestCase() { m_sim.reset(); }
};

QTEST_GUILESS_MAIN(TstDevCan)
#include "tst_devcan.moc"
