// Bus status: load and rate arithmetic from the buffers' counters, the lamps, and the one
// window that keeps its values between showings.

#include "busstatus/ucbusstatusled.h"
#include "busstatus/ucbusstatusplot.h"
#include "busstatus/uibusstatus.h"
#include "channel/uimdichildcangen.h"
#include "devcan.h"
#ifdef TRELLMON_HAVE_SIM
#include "hostlinksim/simulator.h"
#endif
#include "ulbuffer.h"

#include "testsupport.h"
#include "trellmon.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

namespace {
void addFrames(int channel, int n, int dataLen, bool extended)
{
    QVector<VCI_CAN_OBJ> frames(n);
    for (VCI_CAN_OBJ &f : frames) {
        f = VCI_CAN_OBJ{};
        f.ID = 0x10;
        f.TimeStamp = 1;
        f.DataLen = static_cast<uint8_t>(dataLen);
        f.ExternFlag = extended ? 1 : 0;
    }
    UlBuffer::instance(channel).addFrame(frames.data(), n, false);
}

QColor centre(QWidget *w)
{
    return w->grab().toImage().pixelColor(8, 8);
}
} // namespace

class TestUiBusStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void busLoad_data();
    void busLoad();
    void frameRate_data();
    void frameRate();
    void lampColours();
    void plotKeepsTheLastMinute();
    void windowShowsCountersAndCarriesThemOn();
    void resetBufferShowsNoRateAndKeepsTheLoad();
    void loadAndLampsOnTheEmulatedAdapter();
    void errorStatesOnTheEmulatedAdapter(); // leaves both channels started in DevCan
    void demoLoadMatchesItsBitCount();
    void floodFillsTheBusAndNoMore();

    void mainWindowOpensAndClosesIt();

private:
    QProgressBar *bar(const char *name) { return UiBusStatus::existing()->findChild<QProgressBar *>(name); }
    QLabel *label(const char *name) { return UiBusStatus::existing()->findChild<QLabel *>(name); }
};

void TestUiBusStatus::initTestCase()
{
    QVERIFY(!QImage(":/Resources/bus_status.png").isNull());
}

void TestUiBusStatus::init()
{
    for (int c = 0; c < 2; ++c)
        UlBuffer::instance(c).reset();
    UlBuffer::instance(0).setLooking(false);
}

void TestUiBusStatus::cleanup()
{
    UiBusStatus::destroyInstance();
}

void TestUiBusStatus::busLoad_data()
{
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("maxRate");
    QTest::addColumn<int>("load");

    // 500 kbit/s carries at most 62,500 bytes a second.
    QTest::newRow("half") << 0 << 31250 << 62500 << 50;
    QTest::newRow("above the maximum") << 0 << 70000 << 62500 << 100;
    QTest::newRow("since the last update") << 100000 << 131250 << 62500 << 50;
    QTest::newRow("rounded down") << 0 << 624 << 62500 << 0;
    QTest::newRow("never initialised channel") << 0 << 14 << 1 << 100;
    QTest::newRow("no traffic") << 500 << 500 << 62500 << 0;
    QTest::newRow("counter reset") << 5000 << 0 << 62500 << -1;
    QTest::newRow("large counts do not overflow") << 0 << 2000000000 << 1000000 << 100;
}

void TestUiBusStatus::busLoad()
{
    QFETCH(int, last);
    QFETCH(int, bytes);
    QFETCH(int, maxRate);
    QFETCH(int, load);
    QCOMPARE(UiBusStatus::busLoad(bytes, last, maxRate), load);
    QCOMPARE(last, bytes);
}

void TestUiBusStatus::frameRate_data()
{
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("lastAfter");

    QTest::newRow("steady") << 1000 << 1800 << 800 << 1800;
    QTest::newRow("idle") << 1000 << 1000 << 0 << 1000;
    QTest::newRow("reset, no traffic since") << 1000 << 0 << 0 << 0;
    QTest::newRow("reset, some traffic since") << 1000 << 20 << 0 << 20;
}

void TestUiBusStatus::frameRate()
{
    QFETCH(int, last);
    QFETCH(int, frames);
    QFETCH(int, rate);
    QFETCH(int, lastAfter);
    QCOMPARE(UiBusStatus::frameRate(frames, last), rate);
    QCOMPARE(last, lastAfter);
}

void TestUiBusStatus::lampColours()
{
    UcBusStatusLed led;
    led.resize(16, 16);
    led.setEnabled(true);
    const QColor on = centre(&led); // error active: green
    QVERIFY2(on.green() > 2 * on.red() && on.green() > 2 * on.blue(), qPrintable(on.name()));
    led.setErrorState(UcBusStatusLed::Passive);
    const QColor amber = centre(&led);
    QVERIFY2(amber.red() > 200 && amber.green() > 100 && amber.blue() < 60, qPrintable(amber.name()));
    led.setErrorState(UcBusStatusLed::BusOff);
    const QColor red = centre(&led);
    QVERIFY2(red.red() > 2 * red.green() && red.red() > 2 * red.blue(), qPrintable(red.name()));
    led.setEnabled(false); // stopped: grey, whatever the last error state
    const QColor off = centre(&led);
    QVERIFY2(qAbs(off.red() - off.green()) < 10 && qAbs(off.green() - off.blue()) < 10,
             qPrintable(off.name()));
}

void TestUiBusStatus::plotKeepsTheLastMinute()
{
    UcBusStatusPlot plot;
    plot.resize(240, 60);
    for (int i = 0; i < 70; ++i)
        plot.addSample(i < 65 ? 0 : 100, i < 65 ? 0 : 5000);
    QCOMPARE(plot.loads().size(), UcBusStatusPlot::kSamples);
    QCOMPARE(plot.loads().first(), 0);
    QCOMPARE(plot.loads().last(), 100);
    // The burst of the last five seconds fills the right-hand end, the quiet minute before not.
    const QImage image = plot.grab().toImage();
    auto isLoad = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.blue() > c.red() + 40;
    };
    QVERIFY(isLoad(236, 30));
    QVERIFY(!isLoad(100, 30));
    QVERIFY(!isLoad(20, 50));
}

void TestUiBusStatus::errorStatesOnTheEmulatedAdapter()
{
#ifndef TRELLMON_HAVE_SIM
    QSKIP("built without the adapter emulator");
#else
    hostlinksim::Simulator sim;
    hostlinksim::AdapterConfig config;
    hostlinksim::Adapter &adapter = sim.plug(config);
    DevCan &dev = DevCan::instance();
    QCOMPARE(dev.openDevice(4, 0, 0), 1ul);
    VCI_INIT_CONFIG init{};
    init.MaskCode = 0xFFFFFFFF;
    init.Filter = 1;
    init.BTR0 = 0x00;
    init.BTR1 = 0x14;
    QCOMPARE(dev.initCAN(0, &init), 1ul);
    QCOMPARE(dev.initCAN(1, &init), 1ul);
    QCOMPARE(dev.StartCAN(0), 1ul);

    UiBusStatus::showBusStatus();
    UiBusStatus *dlg = UiBusStatus::existing();
    auto *led0 = dlg->findChild<UcBusStatusLed *>("m_led0");
    auto *led1 = dlg->findChild<UcBusStatusLed *>("m_led1");
    dlg->updateValues();
    QCOMPARE(led0->colour(), QColor(0x20, 0xc0, 0x40));
    QCOMPARE(label("m_stateText0")->text(), QStringLiteral("Error active"));
    QCOMPARE(label("m_errors0")->text(), QStringLiteral("TX 0 / RX 0"));
    QCOMPARE(label("m_stateText1")->text(), QStringLiteral("Stopped"));
    QVERIFY(!led1->isEnabled());

    // Channel 0 alone on the bus: no acknowledgement, it climbs to error passive and stays.
    VCI_CAN_OBJ frame{};
    frame.ID = 0x123;
    frame.DataLen = 8;
    QCOMPARE(dev.Transmit(0, &frame, 1), 1ul);
    QTRY_VERIFY_WITH_TIMEOUT(adapter.health(0).errorPassive, 3000);
    dlg->updateValues();
    QCOMPARE(label("m_stateText0")->text(), QStringLiteral("Error passive"));
    QCOMPARE(label("m_errors0")->text(), QStringLiteral("TX 128 / RX 0"));
    QVERIFY(label("m_errorFrames0")->text().toInt() >= 16);
    QCOMPARE(centre(led0), led0->colour());
    QCOMPARE(led0->errorState(), UcBusStatusLed::Passive);

    // Channel 1 comes up and acknowledges: channel 0 is back to error active.
    QCOMPARE(dev.StartCAN(1), 1ul);
    QTRY_COMPARE_WITH_TIMEOUT(adapter.health(0).errorPassive, false, 3000);
    dlg->updateValues();
    QCOMPARE(label("m_stateText0")->text(), QStringLiteral("Error active"));

    // Bus-off on channel 1: red, with the counters as the controller shows them.
    adapter.holdBusOff(1, true);
    dlg->updateValues();
    QVERIFY(led1->isEnabled());
    QCOMPARE(led1->errorState(), UcBusStatusLed::BusOff);
    QCOMPARE(centre(led1), led1->colour());
    QCOMPARE(label("m_stateText1")->text(), QStringLiteral("Bus-off"));
    QCOMPARE(label("m_errors1")->text(), QStringLiteral("TX 127 / RX 0"));
    QVERIFY(dlg->findChild<UcBusStatusPlot *>("m_plot0")->loads().size() >= 5);
    dev.closeDevice();
#endif
}

void TestUiBusStatus::windowShowsCountersAndCarriesThemOn()
{
    QVERIFY(!UiBusStatus::existing());
    UiBusStatus::showBusStatus();
    UiBusStatus *dlg = UiBusStatus::existing();
    QVERIFY(dlg);
    QVERIFY(dlg->isVisible());
    QVERIFY(!dlg->isModal());
    QVERIFY(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(dlg->windowTitle(), QStringLiteral("BusStatus"));
    QVERIFY(dlg->timer()->isActive());
    QCOMPARE(dlg->timer()->interval(), 1000);
    QVERIFY(UlBuffer::instance(0).getLooking());

    // No device: both channels stopped, both lamps grey; the byte rate ceiling stays 1.
    QCOMPARE(DevCan::instance().maxBaudrate(0), 1);
    QVERIFY(!dlg->findChild<UcBusStatusLed *>("m_led0")->isEnabled());
    QVERIFY(!dlg->findChild<UcBusStatusLed *>("m_led1")->isEnabled());
    QCOMPARE(bar("m_Busload0")->value(), 0);

    addFrames(0, 10, 8, false); // 10 x 14 bytes
    addFrames(1, 3, 0, true);   // 3 x 8 bytes
    dlg->updateValues();
    QCOMPARE(label("m_nFlow0")->text(), QStringLiteral("10"));
    QCOMPARE(label("m_nFlow1")->text(), QStringLiteral("3"));
    QCOMPARE(bar("m_Busload0")->value(), 100);
    QCOMPARE(bar("m_Busload1")->value(), 100);

    // While shown, the action does nothing; closing stops the timer and the looking.
    UiBusStatus::showBusStatus();
    QCOMPARE(UiBusStatus::existing(), dlg);
    dlg->close();
    QVERIFY(!dlg->isVisible());
    QVERIFY(!dlg->timer()->isActive());
    QVERIFY(!UlBuffer::instance(0).getLooking());

    // Shown again: the same window with its values, counting on from its baselines.
    addFrames(0, 4, 0, false);
    UiBusStatus::showBusStatus();
    QCOMPARE(UiBusStatus::existing(), dlg);
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->timer()->isActive());
    QCOMPARE(label("m_nFlow0")->text(), QStringLiteral("10"));
    dlg->updateValues();
    QCOMPARE(label("m_nFlow0")->text(), QStringLiteral("4"));
    QCOMPARE(label("m_nFlow1")->text(), QStringLiteral("0"));

    // Escape hides it like the close button.
    QTest::keyClick(dlg, Qt::Key_Escape);
    QVERIFY(!dlg->isVisible());
    QVERIFY(!dlg->timer()->isActive());
    QVERIFY(!UlBuffer::instance(0).getLooking());

    // The main window closing closes it.
    UiBusStatus::showBusStatus();
    QVERIFY(dlg->isVisible());
    UiBusStatus::closeBusStatus();
    QVERIFY(!dlg->isVisible());
    QVERIFY(!dlg->timer()->isActive());
}

void TestUiBusStatus::resetBufferShowsNoRateAndKeepsTheLoad()
{
    UiBusStatus::showBusStatus();
    UiBusStatus *dlg = UiBusStatus::existing();
    addFrames(0, 5, 8, false);
    dlg->updateValues();
    QCOMPARE(bar("m_Busload0")->value(), 100);
    QCOMPARE(label("m_nFlow0")->text(), QStringLiteral("5"));

    UlBuffer::instance(0).reset();
    dlg->updateValues();
    QCOMPARE(label("m_nFlow0")->text(), QStringLiteral("0"));
    QCOMPARE(bar("m_Busload0")->value(), 100);
}

void TestUiBusStatus::loadAndLampsOnTheEmulatedAdapter()
{
#ifndef TRELLMON_HAVE_SIM
    QSKIP("built without the adapter emulator");
#else
    hostlinksim::Simulator sim;
    hostlinksim::AdapterConfig config;
    config.channelCount = 2;
    hostlinksim::Adapter &adapter = sim.plug(config);
    DevCan &dev = DevCan::instance();
    QCOMPARE(dev.openDevice(4, 0, 0), 1ul);
    // Channel 0 at 500 kbit/s: at most 62,500 bytes a second. Channel 1 stays uninitialised.
    VCI_INIT_CONFIG init{};
    init.MaskCode = 0xFFFFFFFF;
    init.Filter = 1;
    init.BTR0 = 0x00;
    init.BTR1 = 0x1C;
    QCOMPARE(dev.initCAN(0, &init), 1ul);
    QCOMPARE(dev.maxBaudrate(0), 62500);

    UiBusStatus::showBusStatus();
    UiBusStatus *dlg = UiBusStatus::existing();
    auto *led0 = dlg->findChild<UcBusStatusLed *>("m_led0");
    QVERIFY(!led0->isEnabled());

    QCOMPARE(dev.StartCAN(0), 1ul);
    QVERIFY(!led0->isEnabled());  // until the next update
    addFrames(0, 3125, 4, false); // 3,125 x 10 bytes
    // The running channel shows the load the adapter measured, not the buffer's estimate.
    adapter.setLoadCounters(0, 250000, 250000);
    dlg->updateValues();
    QVERIFY(led0->isEnabled());
    QVERIFY(!dlg->findChild<UcBusStatusLed *>("m_led1")->isEnabled());
    QCOMPARE(bar("m_Busload0")->value(), 50);
    QCOMPARE(label("m_nFlow0")->text(), QStringLiteral("3125"));

    adapter.setLoadCounters(0, 500000, 0);
    dlg->updateValues();
    QCOMPARE(bar("m_Busload0")->value(), 100);

    // Stopped, the channel falls back on the buffer's count: nothing since.
    QCOMPARE(dev.ResetCAN(0), 1ul);
    dlg->updateValues();
    QVERIFY(!led0->isEnabled());
    QCOMPARE(bar("m_Busload0")->value(), 0);
    dev.closeDevice();
#endif
}

#ifdef TRELLMON_HAVE_SIM
// An emulated adapter with the given traffic, opened through BusGate with channel 0 at 125 kbit/s.
static bool openAt125k(hostlinksim::Simulator &sim, hostlinksim::Profile profile)
{
    sim.plug(hostlinksim::AdapterConfig{}).setProfile(profile);
    DevCan &dev = DevCan::instance();
    VCI_INIT_CONFIG init{};
    init.MaskCode = 0xFFFFFFFF;
    init.Filter = 1;
    init.BTR0 = 0x03; // 125 kbit/s
    init.BTR1 = 0x1C;
    return dev.openDevice(4, 0, 0) == 1 && dev.initCAN(0, &init) == 1;
}
#endif

void TestUiBusStatus::demoLoadMatchesItsBitCount()
{
#ifndef TRELLMON_HAVE_SIM
    QSKIP("built without the adapter emulator");
#else
    hostlinksim::Simulator sim;
    QVERIFY(openAt125k(sim, hostlinksim::Profile::Demo));
    DevCan &dev = DevCan::instance();
    {
        // The channel window receives, so the frame rate has frames to count.
        UiMdiChildCanGen window(nullptr, 0);
        UiBusStatus::showBusStatus();
        QTest::qWait(3500); // the window's own updates, once a second

        // 100 frames of 8 bytes, 50 of 3, 10 of 4, 4 of 2 and one extended of 8 every second.
        const double expected = hostlinksim::demoBitsPerSecond() * 100.0 / 125000.0;
        const int shown = bar("m_Busload0")->value();
        qInfo("demo at 125 kbit/s: %.2f %% on the bus, %d %% shown", expected, shown);
        QVERIFY2(std::abs(shown - expected) < 1.0 && std::abs(shown - expected) < 0.05 * expected,
                 qPrintable(QStringLiteral("shown %1 %, expected %2 %").arg(shown).arg(expected)));
        const int rate = label("m_nFlow0")->text().toInt();
        QVERIFY2(rate >= 155 && rate <= 175, qPrintable(label("m_nFlow0")->text()));
        UiBusStatus::closeBusStatus();
    }
    dev.closeDevice();
#endif
}

// Flood fills the bus: the window shows a full bus, never more, and no more frames a second
// than 125 kbit/s carries.
void TestUiBusStatus::floodFillsTheBusAndNoMore()
{
#ifndef TRELLMON_HAVE_SIM
    QSKIP("built without the adapter emulator");
#else
    hostlinksim::Simulator sim;
    QVERIFY(openAt125k(sim, hostlinksim::Profile::Flood));
    {
        UiMdiChildCanGen window(nullptr, 0);
        UiBusStatus::showBusStatus();
        QTest::qWait(3500);
        const int shown = bar("m_Busload0")->value();
        QVERIFY2(shown >= 95 && shown <= 100, qPrintable(QString::number(shown)));
        // The shortest frame the flood sends is a standard one of 8 bytes: at least 111 bits.
        const int rate = label("m_nFlow0")->text().toInt();
        QVERIFY2(rate > 700 && rate <= 125000 / 111, qPrintable(label("m_nFlow0")->text()));
        UiBusStatus::closeBusStatus();
    }
    DevCan::instance().closeDevice();
#endif
}

void TestUiBusStatus::mainWindowOpensAndClosesIt()
{
    Trellmon window;
    window.show();
    window.toolBusStatus();
    UiBusStatus *dlg = UiBusStatus::existing();
    QVERIFY(dlg && dlg->isVisible());
    // The main window stays usable beside it.
    QVERIFY(!QApplication::activeModalWidget());
    window.close();
    QVERIFY(!dlg->isVisible());
    QVERIFY(!dlg->timer()->isActive());
    QVERIFY(!UlBuffer::instance(0).getLooking());
}

TRELLMON_TEST_MAIN(TestUiBusStatus)
#include "tst_uibusstatus.moc"
