/*
 * Shows load, frame rate and controller health for two channels in a single window held by a
 * file-wide pointer. A timer calls updateValues(), which turns the buffers' running counters into
 * differences against the baselines of the last call, then passes the health to showHealth().
 * Closing stops the timer but keeps the object, so the counters go on from the old baselines when
 * it is shown again.
 */
#include "uibusstatus.h"
#include "ui_uibusstatus.h"

#include "bushealth.h"
#include "devcan.h"
#include "ulbuffer.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace {
UiBusStatus *g_busStatus = nullptr;
}

UiBusStatus *UiBusStatus::existing()
{
    return g_busStatus;
}

void UiBusStatus::showBusStatus()
{
    if (UlBuffer::instance(0).getLooking()) return;
    if (!g_busStatus) {
        g_busStatus = new UiBusStatus;
        // Created without a parent, so it goes with the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { destroyInstance(); });
    }
    g_busStatus->setModal(false);
    // Closing stopped the timer, so a later showing has to start it again; right after
    // construction this merely restarts it.
    g_busStatus->m_timer.start(kPeriodMs);
    g_busStatus->show();
}

void UiBusStatus::closeBusStatus()
{
    if (!g_busStatus) return;
    g_busStatus->reject();
    g_busStatus->close();
}

void UiBusStatus::destroyInstance()
{
    // Deleting null does nothing, so this may be called without a window and more than once.
    delete g_busStatus;
    g_busStatus = nullptr;
}

int UiBusStatus::busLoad(int bytes, int &lastBytes, int maxRate)
{
    const long long d = static_cast<long long>(bytes) - lastBytes;
    // Stored before the test for a reset, so that the next call measures from the new count: with
    // 5000 before and 200 now the result is -1, and 700 after that counts as 500 bytes.
    lastBytes = bytes;
    if (d < 0) return -1;
    // 500 new bytes at a maxRate of 12500 give 4 %. A maxRate of zero or less is replaced by 1 to
    // avoid dividing by zero, and the wide type keeps the product from overflowing.
    const long long load = d * 100 / (maxRate > 0 ? maxRate : 1);
    return load > 100 ? 100 : static_cast<int>(load);
}

int UiBusStatus::frameRate(int frames, int &lastFrames)
{
    if (frames == 0) lastFrames = 0;
    const int r = frames - lastFrames;
    lastFrames = frames;
    // A count that went back, say from 300 to 40, gives 0 for this call, and 40 becomes the next
    // baseline.
    return r < 0 ? 0 : r;
}

UiBusStatus::UiBusStatus()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      ui(new Ui::UiBusStatus)
{
    ui->setupUi(this);
    UlBuffer::instance(0).setLooking(true);
    connect(&m_timer, &QTimer::timeout, this, &UiBusStatus::updateValues);

    for (int c = 0; c < kChannels; ++c) {
        // Baselines start at the present counts; from zero, the first update would show everything
        // captured so far as the traffic of one period.
        m_lastBytes[c] = UlBuffer::instance(c).size();
        m_lastFrames[c] = UlBuffer::instance(c).frames();
    }
    ui->m_led0->setEnabled(false);
    ui->m_led1->setEnabled(false);

    m_timer.start(kPeriodMs);
    // Fills the window at once instead of leaving it without values for the first second.
    updateValues();
}

UiBusStatus::~UiBusStatus()
{
    // Clears the shared pointer however the window is deleted, so existing() does not return a
    // dead object.
    if (g_busStatus == this) g_busStatus = nullptr;
    delete ui;
}

void UiBusStatus::updateValues()
{
    QProgressBar *const loads[kChannels] = {ui->m_Busload0, ui->m_Busload1};
    QLabel *const flows[kChannels] = {ui->m_nFlow0, ui->m_nFlow1};
    UcBusStatusPlot *const plots[kChannels] = {ui->m_plot0, ui->m_plot1};
    for (int c = 0; c < kChannels; ++c) {
        UlBuffer &buffer = UlBuffer::instance(c);
        const BusHealth health = BusHealth::read(c);
        // The buffers' byte count leaves out stuff bits and what the adapter's filter keeps out;
        // a running channel whose adapter measures the bus shows the bus as it is.
        int load = busLoad(buffer.size(), m_lastBytes[c], DevCan::instance().maxBaudrate(c));
        // busLoad() has run even when its result is replaced here, which keeps its baseline
        // current for the moment the adapter stops reporting a load.
        if (health.loadPercent >= 0 && health.state != BusHealth::Stopped) load = health.loadPercent;
        if (load >= 0) loads[c]->setValue(load);
        const int rate = frameRate(buffer.frames(), m_lastFrames[c]);
        flows[c]->setText(QString::number(rate));
        // The plot takes the gauge's value, not load: when load is -1 the last value is repeated
        // and both lists still grow by one.
        plots[c]->addSample(loads[c]->value(), rate);
        showHealth(c, health);
    }
}

void UiBusStatus::showHealth(int c, const BusHealth &health)
{
    UcBusStatusLed *const leds[kChannels] = {ui->m_led0, ui->m_led1};
    QLabel *const states[kChannels] = {ui->m_stateText0, ui->m_stateText1};
    QLabel *const errors[kChannels] = {ui->m_errors0, ui->m_errors1};
    QLabel *const errorFrames[kChannels] = {ui->m_errorFrames0, ui->m_errorFrames1};
    QLabel *const arbLost[kChannels] = {ui->m_arbLost0, ui->m_arbLost1};
    // Kept so that a change of language can redraw the texts without asking the device again.
    m_health[c] = health;
    // A channel that went bus-off counts as running for the lamp: red, not grey.
    const bool started = DevCan::instance().isStarted(c) || health.state == BusHealth::BusOff;
    leds[c]->setEnabled(started);
    // States other than bus-off and passive choose green here; a stopped channel looks grey
    // because the lamp was disabled above.
    leds[c]->setErrorState(health.state == BusHealth::BusOff    ? UcBusStatusLed::BusOff
                           : health.state == BusHealth::Passive ? UcBusStatusLed::Passive
                                                                : UcBusStatusLed::Active);
    states[c]->setText(stateText(started ? health.state : BusHealth::Stopped));
    const QString none = QStringLiteral("\u2013");
    errors[c]->setText(health.known ? tr("TX %1 / RX %2").arg(health.txErrors).arg(health.rxErrors) : none);
    errorFrames[c]->setText(health.haveCounts ? QString::number(health.errorFrames) : none);
    arbLost[c]->setText(health.haveCounts ? QString::number(health.arbitrationLosses) : none);
}

QString UiBusStatus::stateText(int state)
{
    switch (state) {
    case BusHealth::Active:
        return tr("Error active");
    case BusHealth::Passive:
        return tr("Error passive");
    case BusHealth::BusOff:
        return tr("Bus-off");
    default:
        return tr("Stopped");
    }
}

void UiBusStatus::stopLooking()
{
    // May run more than once while closing; stopping a stopped timer and clearing a cleared flag
    // change nothing.
    m_timer.stop();
    UlBuffer::instance(0).setLooking(false);
}

void UiBusStatus::reject()
{
    // Escape hides the window like its close button does.
    stopLooking();
    QDialog::reject();
}

void UiBusStatus::closeEvent(QCloseEvent *event)
{
    stopLooking();
    QDialog::closeEvent(event);
}

void UiBusStatus::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The state and counter texts are set in code, so they are rebuilt below from the last
        // health read.
        ui->retranslateUi(this);
        for (int c = 0; c < kChannels; ++c)
            showHealth(c, m_health[c]);
    }
    QDialog::changeEvent(event);
}
