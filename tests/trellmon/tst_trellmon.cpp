// The main window: start-up state, language switch, and the device open/close flow with
// channel windows, on the emulated adapter through BusGate and hostlink.
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

#include "channel/uimdichildcangen.h"
#include "channel/uimdichildtools.h"
#include "common/uifiledialog.h"
#include "devcan.h"
#include "hostlinksim/simulator.h"
#include "localclock.h"
#include "logfile/logwriter.h"
#include "logview/uimdichildlog.h"
#include "replay/uireplaydialog.h"
#include "sendtab/uitabsend.h"
#include "sendtab/uitabsendtaskpage.h"
#include "testsupport.h"
#include "trellmon.h"
#include "uimdiarea.h"
#include "uistatusbar.h"
#include "ulbuffer.h"
#include "ulglobalset.h"

using hostlinksim::Adapter;
using hostlinksim::AdapterConfig;
using hostlinksim::BusFrame;
using hostlinksim::Simulator;

namespace {
// Answers the open-device dialog: model by name, index 0, then Ok or Cancel.
void answerOpenDialog(const QString &model, bool ok = true)
{
    // Has to be called before the dialog is opened. The dialog blocks its caller, so the answer is
    // given from a timer that fires inside the dialog's own event loop.
    onNextModal([model, ok](QDialog *d) {
        auto *select = d->findChild<QComboBox *>(QStringLiteral("m_ctrlDevSelect"));
        select->setCurrentIndex(select->findText(model));
        d->findChild<QComboBox *>(QStringLiteral("m_ctrlDevIndex"))->setCurrentIndex(0);
        auto *box = d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

// The emulator as a program of its own, so that it can be killed as a user would stop it.
class EmulatorProcess
{
public:
    // Returns before the emulator has made its adapter, so wait for ready() before opening a
    // device.
    explicit EmulatorProcess(const QString &root) : m_root(root)
    {
        // The emulator's error output goes to that of the test, where a failed start can be read.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(HOSTLINK_SIM_PROGRAM),
                        {QStringLiteral("--root"), root, QStringLiteral("--type"),
                         QStringLiteral("HOSTLINK-2I"), QStringLiteral("--profile"), QStringLiteral("demo")});
    }
    // Waits for the process to end, so that it no longer uses its folder when the caller's
    // temporary directory is removed after it.
    ~EmulatorProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // The adapter is there once its folder holds its last pipe.
    bool ready()
    {
        const QString pipe = m_root + QStringLiteral("/") + QLatin1String(hostlinksim::kInterfaceClass) +
                             QStringLiteral("/adapter0/PIPE03");
        // Stops waiting after 10 s, or at once when the process has ended, since the pipe can't
        // appear any more. The result comes from a last look at the file, not from the way the
        // loop ended.
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(pipe) && clock.elapsed() < 10000 && m_process.state() != QProcess::NotRunning)
            QTest::qWait(20);
        return QFile::exists(pipe);
    }
    // terminate() asks the emulator to quit and lets it tidy up; kill() gives it no chance to, so
    // its folder can stay behind. Both return once the process is gone, or after 5 s.
    void stop(bool hard)
    {
        if (hard)
            m_process.kill();
        else
            m_process.terminate();
        m_process.waitForFinished(5000);
    }

private:
    // Kept for ready(), which looks for the adapter's pipe below it.
    QString m_root;
    QProcess m_process;
};

// Sets the identifier, the length and the first data byte; the rest stays as BusFrame sets it up.
// Tests tell their frames apart by identifier.
BusFrame busFrame(uint32_t id)
{
    BusFrame f;
    f.id = id;
    f.dataLen = 2;
    f.data[0] = 0xAB;
    return f;
}
} // namespace

// Each test function and data row gets a new simulator and a new main window from init(). DevCan,
// the buffers and the global settings belong to the process and outlive both, so whatever a test
// changes there has to be put back by the test or by cleanup().
class TestTrellmon : public QObject
{
    Q_OBJECT

    Simulator *sim = nullptr;
    // Created after the simulator and deleted before it, so the emulated adapter is still there
    // when the window closes the device.
    Trellmon *window = nullptr;
    // Frames left in the module: far more than a receive cycle takes while a close waits, and
    // within the module's queue (2^20 frames a channel).
    static constexpr ulong kBacklog = 1000000;

    // Gives null for an unknown name, and most callers use the result unchecked, so a renamed
    // action crashes the test instead of failing it.
    QAction *action(const char *name) { return window->findChild<QAction *>(QLatin1String(name)); }
    QString status(const char *name) { return window->findChild<QLabel *>(QLatin1String(name))->text(); }
    // Creation order makes the index equal to the channel number while the device's windows are
    // the only ones and none has been closed. It does not change with the active tab.
    QList<QMdiSubWindow *> subs() { return window->mdiArea()->subWindowList(QMdiArea::CreationOrder); }
    // Null when the window at that place is a log window rather than a channel window.
    UiMdiChildCanGen *child(int i) { return qobject_cast<UiMdiChildCanGen *>(subs().at(i)->widget()); }
    // Puts both the minimum and the maximum width of each button in the list. When all the values
    // are equal, the buttons are fixed at that width.
    QList<int> toolButtonWidths()
    {
        QList<int> widths;
        auto *bar = window->findChild<QToolBar *>(QStringLiteral("mainToolBar"));
        for (QAction *a : bar->actions())
            if (QWidget *w = bar->widgetForAction(a)) widths << w->minimumWidth() << w->maximumWidth();
        return widths;
    }
    // The name adapter0 is also the folder that a device index of 0 leads to in these tests. With
    // unlimited set, the adapter is not held to the speed of a real bus, which the backlog tests
    // need.
    Adapter &plug(const char *type, int channels, bool unlimited = false)
    {
        AdapterConfig config;
        config.unlimited = unlimited;
        config.name = "adapter0";
        config.hardwareType = type;
        config.channelCount = uint8_t(channels);
        return sim->plug(config);
    }
    // Operation > Replay Log… from the active window onto channel's window, as recorded, and
    // waits until the dialog has played it all.
    bool replayOnto(int channel, int timeoutMs)
    {
        bool played = false;
        // Queued before the action is triggered, because the trigger does not return until the
        // dialog closes. The timer then fires inside the dialog's event loop, and played stays
        // false if no replay dialog is up by then.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<UiReplayDialog *>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto *target = dialog->findChild<QComboBox *>(QStringLiteral("targetCombo"));
            // Targets are listed by window title, so the lookup also works after a language
            // switch.
            target->setCurrentIndex(target->findText(child(channel)->windowTitle()));
            dialog->findChild<QPushButton *>(QStringLiteral("startButton"))->click();
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->isPlaying(), timeoutMs);
            played = true;
            dialog->close();
        });
        action("actReplay")->trigger();
        return played;
    }
    // The answer is armed first, as openDevice() blocks in its dialog. The result is read from
    // DevCan, so it tells whether a device is really open and not how the dialog ended.
    bool open(const QString &model)
    {
        answerOpenDialog(model);
        window->openDevice();
        return DevCan::instance().isOpen();
    }

private slots:
    // Waiting until the window is exposed gives sizes, layout and visibility their real values
    // before the test looks at them.
    void init()
    {
        sim = new Simulator;
        window = new Trellmon;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup()
    {
        // Closing the window also stops the channels and closes the device. That has to happen
        // while the simulator still exists.
        window->close();
        delete window;
        window = nullptr;
        delete sim;
        sim = nullptr;
        // A device left open here would make the next test start from a wrong state, so it is
        // reported against the test that caused it.
        QVERIFY(!DevCan::instance().isOpen());
        UlGlobalSet::instance().watch = false;
    }

    void startUpState()
    {
        QCOMPARE(window->objectName(), QStringLiteral("TrellmonClass"));
        QCOMPARE(window->size(), QSize(935, 660));
        QCOMPARE(window->windowTitle(), QStringLiteral("Trellmon"));
        QCOMPARE(action("actOpen")->text(), QStringLiteral("打开设备"));
        QCOMPARE(action("actWatch")->text(), QStringLiteral("监视数据"));
        QCOMPARE(window->findChild<QMenu *>(QStringLiteral("menuOperation"))->title(),
                 QStringLiteral("操作"));
        QVERIFY(action("actLanguage_zh")->isChecked());
        QVERIFY(!action("actLanguage_en")->isChecked());
        QCOMPARE(action("actLanguage_en")->text(), QStringLiteral("English"));
        QCOMPARE(action("actLanguage_zh")->text(), QStringLiteral("简体中文"));
        const QList<int> widths = toolButtonWidths();
        // Nine buttons with two widths each.
        QCOMPARE(widths.size(), 18);
        for (int w : widths)
            QCOMPARE(w, 60);
        QVERIFY(action("actOpen")->isEnabled());
        for (const char *name : {"actClose", "actTabbed", "actSubWindow", "actTile", "actCascade"})
            QVERIFY2(!action(name)->isEnabled(), name);
        QVERIFY(action("actAutoScroll")->isChecked());

        QCOMPARE(status("statusBarSendTime"), QString());
        QCOMPARE(status("statusBarSendFrames"), QStringLiteral("0"));
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("0"));
        QSignalSpy cleared(window->uiStatusBar(), &UiStatusBar::clearSignal);
        // The status bar is fed directly, without a device, so this part checks the display and
        // its Clear button alone.
        window->uiStatusBar()->setRecvFrames(12);
        window->uiStatusBar()->setSendTime(1.5);
        QCOMPARE(status("statusBarSendTime"), QStringLiteral("1.500"));
        window->findChild<QToolButton *>(QStringLiteral("statusBarBtnClear"))->click();
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("0"));
        // A cleared send time is empty rather than 0, the same as at start-up.
        QCOMPARE(status("statusBarSendTime"), QString());
    }

    // The counters keep a fixed size so that a change does not lay out the whole bar; a count
    // that outgrows it widens the label, and a cleared one gives the room back. Font as shown.
    void statusBarCountersAreNeverCut()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *recv = window->findChild<QLabel *>(QStringLiteral("statusBarRecvFrames"));
        auto *time = window->findChild<QLabel *>(QStringLiteral("statusBarSendTime"));
        const int narrow = recv->width();
        QCOMPARE(narrow, 80);
        // The values grow from one digit to fourteen, so that they pass what the fixed width of 80
        // can hold.
        for (ulong n : {9ul, 123456789ul, 123456789012ul, 98765432109876ul}) {
            window->uiStatusBar()->setRecvFrames(n);
            const QString text = QString::number(n);
            QCOMPARE(recv->text(), text);
            // The layout runs later from the event loop, so the width is polled. The text itself
            // is right at once.
            QTRY_VERIFY2(recv->fontMetrics().horizontalAdvance(text) <= recv->contentsRect().width(),
                         qPrintable(text));
            // The label may grow, but its right edge has to stay inside the bar.
            QVERIFY(recv->geometry().right() < window->uiStatusBar()->width());
        }
        window->uiStatusBar()->setSendTime(123456789.25);
        QTRY_VERIFY(time->fontMetrics().horizontalAdvance(time->text()) <= time->contentsRect().width());
        window->findChild<QToolButton *>(QStringLiteral("statusBarBtnClear"))->click();
        QCOMPARE(recv->text(), QStringLiteral("0"));
        // The label returns to its first width after the Clear, again once the layout has run.
        QTRY_COMPARE(recv->width(), narrow);
        QCOMPARE(time->width(), narrow);
    }

    void languageSwitchesBothWays()
    {
        auto *languageMenu = window->findChild<QMenu *>(QStringLiteral("menuLanguage"));
        auto *clear = window->findChild<QToolButton *>(QStringLiteral("statusBarBtnClear"));
        QCOMPARE(languageMenu->title(), QStringLiteral("Language"));

        action("actLanguage_en")->trigger();
        // Qt passes a language change to the windows as posted events, so the first check after a
        // switch has to wait.
        QTRY_COMPARE(action("actOpen")->text(), QStringLiteral("Open Device"));
        QCOMPARE(action("actClose")->text(), QStringLiteral("Close Device"));
        QCOMPARE(action("actBuffer")->text(), QStringLiteral("Data List"));
        QCOMPARE(action("actBufferSetting")->text(), QStringLiteral("Data List"));
        QCOMPARE(action("actIdFormatSetting")->text(), QStringLiteral("ID Format"));
        QCOMPARE(action("actWatch")->text(), QStringLiteral("Watch"));
        // The menu's title is written in the language one can switch to, so it is Chinese while
        // the program is in English and the other way round.
        QTRY_COMPARE(languageMenu->title(), QStringLiteral("语言"));
        QTRY_COMPARE(clear->text(), QStringLiteral("Clear"));
        // English button texts are longer, so the buttons are fixed at 78 instead of the 60 used
        // for Chinese.
        for (int w : toolButtonWidths())
            QCOMPARE(w, 78);
        // Entry names do not change with the language.
        QCOMPARE(action("actLanguage_zh")->text(), QStringLiteral("简体中文"));

        action("actLanguage_zh")->trigger();
        QTRY_COMPARE(action("actOpen")->text(), QStringLiteral("打开设备"));
        QTRY_COMPARE(languageMenu->title(), QStringLiteral("Language"));
        QTRY_COMPARE(clear->text(), QStringLiteral("清空计数"));
        for (int w : toolButtonWidths())
            QCOMPARE(w, 60);
    }

    void openOneChannelDevice()
    {
        Adapter &adapter = plug("HOSTLINK-I", 1);
        QVERIFY(open(QStringLiteral("HOSTLINK-I")));
        QCOMPARE(subs().size(), 1);
        QCOMPARE(child(0)->windowTitle(), QStringLiteral("HOSTLINK-I 设备:0 通道 0"));
        QCOMPARE(window->mdiArea()->viewMode(), QMdiArea::TabbedView);
        QCOMPARE(window->currentChannelWindow(), child(0));
        QVERIFY(!action("actOpen")->isEnabled());
        for (const char *name : {"actClose", "actTabbed", "actSubWindow", "actTile", "actCascade"})
            QVERIFY2(action(name)->isEnabled(), name);
        // Opening the device also starts its channel, which is why Start is disabled and Stop
        // enabled without a click on either.
        QVERIFY(adapter.channelState(0).started);
        QVERIFY(!child(0)->tools()->findChild<QAction *>(QStringLiteral("actStart"))->isEnabled());
        QVERIFY(child(0)->tools()->findChild<QAction *>(QStringLiteral("actStop"))->isEnabled());

        adapter.busFrame(0, busFrame(0x123));
        // The frame comes in through the receive thread, so the counter follows a little later.
        QTRY_COMPARE(status("statusBarRecvFrames"), QStringLiteral("1"));

        // Closing is finished when the trigger returns; the checks below need no waiting.
        action("actClose")->trigger();
        QVERIFY(subs().isEmpty());
        QVERIFY(!DevCan::instance().isOpen());
        QVERIFY(action("actOpen")->isEnabled());
        QVERIFY(!action("actClose")->isEnabled());
    }

    void openTwoChannelDevice()
    {
        Adapter &adapter = plug("HOSTLINK-2I", 2);
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        QCOMPARE(subs().size(), 2);
        QCOMPARE(child(0)->windowTitle(), QStringLiteral("HOSTLINK-2I 设备:0 通道 0"));
        QCOMPARE(child(1)->windowTitle(), QStringLiteral("HOSTLINK-2I 设备:0 通道 1"));
        QCOMPARE(window->mdiArea()->viewMode(), QMdiArea::TabbedView);
        QCOMPARE(window->mdiArea()->activeSubWindow(), subs().at(0));
        QCOMPARE(window->currentChannelWindow(), child(0));
        QVERIFY(adapter.channelState(0).started && adapter.channelState(1).started);

        for (int i = 0; i < 5; ++i)
            adapter.busFrame(1, busFrame(0x200 + i));
        QTRY_COMPARE(child(1)->recvFrames(), 5ul);
        // Channel 0 has the active window, so frames on channel 1 must not show on the status bar.
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("0"));

        // The status bar follows the active window.
        window->mdiArea()->setActiveSubWindow(subs().at(1));
        QCOMPARE(window->currentChannelWindow(), child(1));
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("5"));
        for (int i = 0; i < 3; ++i)
            adapter.busFrame(0, busFrame(0x300 + i));
        QTRY_COMPARE(child(0)->recvFrames(), 3ul);
        // Still the five of channel 1: the three new frames belong to the window behind it.
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("5"));

        // Its Clear resets the counters of the current window only, not its frames.
        window->findChild<QToolButton *>(QStringLiteral("statusBarBtnClear"))->click();
        QCOMPARE(child(1)->recvFrames(), 0ul);
        QCOMPARE(child(0)->recvFrames(), 3ul);
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("0"));
        // The five frames stay in the buffer although the counter is back at 0.
        QCOMPARE(UlBuffer::instance(1).count(), 5);

        window->mdiArea()->setActiveSubWindow(subs().at(0));
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("3"));

        // The channel window's own Clear empties its buffer and the status bar.
        child(0)->tools()->findChild<QAction *>(QStringLiteral("actClear"))->trigger();
        QCOMPARE(UlBuffer::instance(0).count(), 0);
        QCOMPARE(child(0)->recvFrames(), 0ul);
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("0"));

        // Channel windows retranslate their titles.
        action("actLanguage_en")->trigger();
        QTRY_COMPARE(child(1)->windowTitle(), QStringLiteral("HOSTLINK-2I Device:0 Channel 1"));
        action("actLanguage_zh")->trigger();
        // The device type and both numbers have to survive the switch there and back, so the title
        // is built again from its parts.
        QTRY_COMPARE(child(1)->windowTitle(), QStringLiteral("HOSTLINK-2I 设备:0 通道 1"));

        // Sub-window view and back.
        action("actSubWindow")->trigger();
        QCOMPARE(window->mdiArea()->viewMode(), QMdiArea::SubWindowView);
        action("actTabbed")->trigger();
        QCOMPARE(window->mdiArea()->viewMode(), QMdiArea::TabbedView);
    }

    // Cancel is not a failure: no message appears, no channel window is made, and the device can
    // be opened afterwards.
    void cancelledOpenChangesNothing()
    {
        plug("HOSTLINK-2I", 2);
        MessageLog log;
        answerOpenDialog(QStringLiteral("HOSTLINK-2I"), false);
        window->openDevice();
        QVERIFY(log.entries.isEmpty());
        QVERIFY(subs().isEmpty());
        QVERIFY(!DevCan::instance().isOpen());
        QVERIFY(action("actOpen")->isEnabled());
    }

    void failedOpenIsReported_data()
    {
        QTest::addColumn<bool>("plugged");
        QTest::addColumn<QString>("text");
        QTest::newRow("no adapter") << false
                                    << QStringLiteral("打开设备失败：该索引处没有设备，或找不到接口。");
        QTest::newRow("channel set-up not answered")
            << true << QStringLiteral("打开设备失败：通道 0：适配器未接受或未应答命令。");
    }

    // The message says why, not only that it failed.
    void failedOpenIsReported()
    {
        QFETCH(bool, plugged);
        QFETCH(QString, text);
        // The adapter is present but leaves one command unanswered, so opening gets as far as
        // setting up channel 0 and fails there. In the other row nothing is plugged, and it fails
        // earlier with a different text.
        if (plugged) plug("HOSTLINK-2I", 2).withholdAnswer(0x04, true);
        MessageLog log;
        // open() reads the state of the device, so this also shows that a half-finished opening is
        // undone.
        QVERIFY(!open(QStringLiteral("HOSTLINK-2I")));
        QCOMPARE(log.entries.size(), 1);
        QCOMPARE(log.entries.first().icon, QMessageBox::Critical);
        QCOMPARE(log.entries.first().title, QStringLiteral("错误"));
        QCOMPARE(log.entries.first().text, text);
        QVERIFY(subs().isEmpty());
        QVERIFY(action("actOpen")->isEnabled());
        QVERIFY(!action("actClose")->isEnabled());
    }

    void closingOneChannelWindowKeepsTheOther()
    {
        Adapter &adapter = plug("HOSTLINK-2I", 2);
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        adapter.busFrame(1, busFrame(0x10));
        QTRY_COMPARE(UlBuffer::instance(1).count(), 1);

        // Attached before the window is closed, since the window is gone afterwards.
        QSignalSpy closed(child(1), &UiMdiChildCanGen::closeSignal);
        subs().at(1)->close();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().first().toInt(), 1);
        // The sub-window leaves the area through the event loop, and its buffer is emptied after
        // that, so both are polled. The stop of the channel is checked directly.
        QTRY_COMPARE(subs().size(), 1);
        QVERIFY(!adapter.channelState(1).started);
        QVERIFY(adapter.channelState(0).started);
        QVERIFY(DevCan::instance().isOpen());
        QTRY_COMPARE(UlBuffer::instance(1).count(), 0);

        // The remaining channel still has to receive, not just be marked as started.
        adapter.busFrame(0, busFrame(0x11));
        QTRY_COMPARE(child(0)->recvFrames(), 1ul);
    }

    void closingTheMainWindowStopsRunningChannels()
    {
        Adapter &adapter = plug("HOSTLINK-2I", 2);
        // Frames keep arriving on both channels during the close, so the receive threads are busy
        // when they are told to end.
        adapter.setProfile(hostlinksim::Profile::Flood);
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        QTRY_VERIFY(child(0)->recvFrames() > 100 && child(1)->recvFrames() > 100);
        QVERIFY(window->close());
        QVERIFY(!DevCan::instance().isOpen());
        QVERIFY(subs().isEmpty());
        // The emulator notices the closed connection a little later than the program.
        QTRY_COMPARE(adapter.connections(), 0);
    }

    void unplugIsToldOnceAndTheDeviceOpensAgain_data()
    {
        QTest::addColumn<bool>("hard");
        QTest::newRow("emulator terminated") << false;
        QTest::newRow("emulator killed") << true;
    }

    void unplugIsToldOnceAndTheDeviceOpensAgain()
    {
        QFETCH(bool, hard);
        const QByteArray savedRoot = qgetenv("HOSTLINK_DEVICE_ROOT");
        QTemporaryDir first, second;
        qputenv("HOSTLINK_DEVICE_ROOT", first.path().toLocal8Bit());
        // Restores the variable on every way out of the test. A failed check returns at once, and
        // the next tests would otherwise look for their adapter in a deleted folder.
        auto restoreRoot = qScopeGuard([&] { qputenv("HOSTLINK_DEVICE_ROOT", savedRoot); });
        MessageLog log;
        {
            EmulatorProcess emulator(first.path());
            QVERIFY(emulator.ready());
            QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
            // Both channels have to be receiving before the adapter goes, so that each has a
            // running thread to lose it.
            QTRY_VERIFY(child(0)->recvFrames() > 0 && child(1)->recvFrames() > 0);
            // Both spies are set before the emulator stops, or a report sent at once would be
            // missed.
            QSignalSpy gone0(child(0), &UiMdiChildCanGen::deviceGoneSignal);
            QSignalSpy gone1(child(1), &UiMdiChildCanGen::deviceGoneSignal);
            emulator.stop(hard);

            const QString note = QStringLiteral("适配器已断开连接。请关闭设备，待适配器恢复后重新打开。");
            QTRY_COMPARE(status("statusBarDeviceNote"), note);
            for (int i = 0; i < 2; ++i) {
                // isVisible() is false for a window behind another tab, so each window is brought
                // to the front before its note is checked.
                window->mdiArea()->setActiveSubWindow(subs().at(i));
                QVERIFY2(child(i)->deviceGoneNote()->isVisible(), qPrintable(QString::number(i)));
                QCOMPARE(child(i)->deviceGoneNote()->text(), note);
                // The buttons show the channel as stopped, though the device still counts as open
                // until the user closes it.
                QVERIFY(child(i)->tools()->findChild<QAction *>(QStringLiteral("actStart"))->isEnabled());
                QVERIFY(!child(i)->tools()->findChild<QAction *>(QStringLiteral("actStop"))->isEnabled());
                QVERIFY(!DevCan::instance().isStarted(ulong(i)));
            }
            // Told once: no message box, no second report, and the counters rest.
            const ulong received = child(0)->recvFrames();
            // Long enough for the thread's next report, which comes every 250 ms, to show if
            // counting went on.
            QTest::qWait(300);
            QCOMPARE(child(0)->recvFrames(), received);
            // One report from each of the two channels makes two; a repeated one would raise the
            // sum.
            QCOMPARE(gone0.count() + gone1.count(), 2);
            QVERIFY2(log.entries.isEmpty(), qPrintable(log.texts().join(QLatin1Char('|'))));

            // The language switch keeps the note, in the new language.
            action("actLanguage_en")->trigger();
            QTRY_VERIFY(status("statusBarDeviceNote").startsWith(QStringLiteral("The adapter is no longer")));
            QVERIFY(
                child(1)->deviceGoneNote()->text().startsWith(QStringLiteral("The adapter is no longer")));
            action("actLanguage_zh")->trigger();
            QTRY_COMPARE(status("statusBarDeviceNote"), note);

            QElapsedTimer clock;
            clock.start();
            action("actClose")->trigger();
            // Closing must not sit through command time-outs to an adapter that can no longer
            // answer.
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(subs().isEmpty());
            QVERIFY(!DevCan::instance().isOpen());
            QVERIFY(action("actOpen")->isEnabled());
            QVERIFY(!action("actClose")->isEnabled());
            QCOMPARE(status("statusBarDeviceNote"), QString());
        }

        // The adapter is back (a stale folder of a killed emulator left elsewhere).
        qputenv("HOSTLINK_DEVICE_ROOT", second.path().toLocal8Bit());
        // A second emulator in a new folder, so nothing the first one left behind can be taken for
        // the adapter.
        EmulatorProcess emulator(second.path());
        QVERIFY(emulator.ready());
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        QTRY_VERIFY(child(0)->recvFrames() > 0 && child(1)->recvFrames() > 0);
        // The new channel windows must not inherit the note. isVisibleTo() looks at the note
        // itself, whichever tab is in front.
        QVERIFY(!child(0)->deviceGoneNote()->isVisibleTo(child(0)));
        QVERIFY(child(0)->tools()->findChild<QAction *>(QStringLiteral("actStop"))->isEnabled());
        action("actClose")->trigger();
        QVERIFY(log.entries.isEmpty());
    }

    // One channel's thread finds the adapter gone; the window tells every channel at once,
    // while the other's thread may still be counting. Its last count comes before the note.
    void countsRestOnceToldThroughAnotherChannel()
    {
        Adapter &adapter = plug("HOSTLINK-2I", 2);
        adapter.setProfile(hostlinksim::Profile::Flood);
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        QTRY_VERIFY(child(0)->recvFrames() > 1000 && child(1)->recvFrames() > 1000);
        // Between two of the thread's reports (every 250 ms): frames stored, not yet counted.
        QTest::qWait(120);
        // Calls the slot by name in the place of a thread's report. Window and test share a
        // thread, so it runs to its end before the call returns.
        QVERIFY(QMetaObject::invokeMethod(window, "onDeviceGone"));
        QVERIFY(child(0)->deviceGoneNote()->isVisibleTo(child(0)));
        // Taken right after the report, so the last count has to be included already.
        const ulong told0 = child(0)->recvFrames();
        const ulong told1 = child(1)->recvFrames();
        // Longer than the 250 ms between two reports, so a count that came after the note would be
        // seen.
        QTest::qWait(400);
        QCOMPARE(child(0)->recvFrames(), told0);
        QCOMPARE(child(1)->recvFrames(), told1);
        action("actClose")->trigger();
    }

    // A receive thread held off the device for 3 s under a flood: the module's queue (2^20
    // frames) overflows, and the window says how many frames were lost.
    void framesLostInTheDeviceAreShown()
    {
        Adapter &adapter = plug("HOSTLINK-2I", 2, true);
        adapter.setProfile(hostlinksim::Profile::Flood);
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        QTRY_VERIFY(child(0)->recvFrames() > 1000);
        auto *lost = child(0)->findChild<QLabel *>(QStringLiteral("m_lblLost"));
        QVERIFY(lost);
        // Nothing is lost yet, so the label stays hidden.
        QVERIFY(!lost->isVisibleTo(child(0)));
        DevCan::instance().lock(); // every channel's receive cycle waits
        QTest::qWait(3000);
        DevCan::instance().unlock();
        // The loss is noticed when the receive cycle runs again after the unlock, hence the long
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(UlBuffer::instance(0).lostFrames() > 1000, 10000);
        QTRY_VERIFY(lost->isVisibleTo(child(0)));
        // Both sides are read again at each try, because the flood goes on and the number of lost
        // frames may still rise.
        QTRY_COMPARE(lost->text(), QStringLiteral("%1 帧丢失").arg(UlBuffer::instance(0).lostFrames()));
        action("actClose")->trigger();
    }

    void stopAndCloseArePromptUnderABacklog_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Close Device") << true;
        QTest::newRow("Stop") << false;
    }

    // Piles up a million frames behind a lock, then stops or closes while the receive threads are
    // busy reading them. Either has to finish within a second, which it could not if it waited for
    // the whole backlog to be read.
    void stopAndCloseArePromptUnderABacklog()
    {
        QFETCH(bool, close);
        // Beyond any real bus, so that millions of frames pile up in seconds.
        Adapter &adapter = plug("HOSTLINK-2I", 2, true);
        adapter.setProfile(hostlinksim::Profile::Flood);
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        QTRY_VERIFY(child(0)->recvFrames() > 100);

        // Held off the device, the receive threads leave the frames piling up in the module.
        DevCan &dev = DevCan::instance();
        dev.lock();
        QElapsedTimer clock;
        clock.start();
        // The lock is held by this thread, so the receive threads can't take any frames and the
        // number only grows. After 60 s the loop gives up.
        while (dev.getReceiveNum(0) < kBacklog && clock.elapsed() < 60000)
            QThread::msleep(20);
        const ulong backlog = dev.getReceiveNum(0);
        // Turned quiet before the unlock, so no new frames arrive and from here on the backlog can
        // only shrink by being read.
        adapter.setProfile(hostlinksim::Profile::Quiet);
        dev.unlock();
        // Checked after the unlock, because a failed check returns from the test and would leave
        // the device locked for cleanup().
        QVERIFY2(backlog >= kBacklog, qPrintable(QString::number(backlog)));
        QTest::qWait(20); // the threads are inside their drain

        clock.restart();
        if (close)
            action("actClose")->trigger();
        else
            child(0)->tools()->findChild<QAction *>(QStringLiteral("actStop"))->trigger();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        if (!close) {
            // The cycle ended at the next batch: most of the backlog was left unread.
            QVERIFY2(dev.getReceiveNum(0) > backlog / 2, qPrintable(QString::number(dev.getReceiveNum(0))));
            QVERIFY(child(0)->tools()->findChild<QAction *>(QStringLiteral("actStart"))->isEnabled());
            action("actClose")->trigger();
        }
        QVERIFY(!DevCan::instance().isOpen());

        // The frames never read went with the device.
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        // The adapter is still quiet, so any frame counted now would be one left from before the
        // close.
        QTest::qWait(300);
        QCOMPARE(child(0)->recvFrames(), 0ul);
        QCOMPARE(child(1)->recvFrames(), 0ul);
    }

    void unsavedTasksAreAskedAbout_data()
    {
        QTest::addColumn<bool>("exit");       // exit rather than Close Device
        QTest::addColumn<bool>("savedFirst"); // the list was saved before
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("fileName"); // typed in the save dialog; empty: cancelled
        QTest::addColumn<bool>("closes");
        const int save = QMessageBox::Save, discard = QMessageBox::Discard, cancel = QMessageBox::Cancel;
        QTest::newRow("Close Device, Cancel") << false << false << cancel << "mine" << false;
        QTest::newRow("Close Device, Discard") << false << false << discard << "mine" << true;
        QTest::newRow("Close Device, Save") << false << false << save << "mine" << true;
        QTest::newRow("Close Device, Save cancelled") << false << false << save << "" << false;
        // The answer would be Cancel, so the device closes only if the question is not asked at
        // all. The last row does the same for leaving the program.
        QTest::newRow("Close Device, saved before") << false << true << cancel << "mine" << true;
        QTest::newRow("exit, Cancel") << true << false << cancel << "mine" << false;
        QTest::newRow("exit, Save") << true << false << save << "mine" << true;
        QTest::newRow("exit, saved before") << true << true << cancel << "mine" << true;
    }

    void unsavedTasksAreAskedAbout()
    {
        QFETCH(bool, exit);
        QFETCH(bool, savedFirst);
        QFETCH(int, answer);
        QFETCH(QString, fileName);
        QFETCH(bool, closes);
        plug("HOSTLINK-2I", 2);
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        QTemporaryDir dir;
        QList<QPair<QString, QString>> asked;
        UiMessageBox::setResponder(
            [&](QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) {
                // Other message boxes get the same answer but are not recorded, so asked holds the
                // questions alone.
                if (icon == QMessageBox::Question) asked.append({title, text});
                return answer;
            });
        QString typed = fileName.isEmpty() ? QString() : dir.filePath(fileName);
        // An empty name stands for a cancelled save dialog. Both responders use local variables by
        // reference.
        UiFileDialog::setResponder([&](UiFileDialog::Kind, QWidget *, const QString &, const QString &,
                                       const QString &) { return typed; });
        // Declared after the variables the responders refer to, so it removes the responders
        // before those variables are gone, also when a check fails.
        auto reset = qScopeGuard([] {
            UiMessageBox::setResponder(nullptr);
            UiFileDialog::setResponder(nullptr);
        });
        // Channel 0 has no tasks; channel 1 has one.
        UiTabSendTaskPage *page = child(1)->sendTab()->taskPage();
        page->onAddTask();
        if (savedFirst) {
            page->saveTasks();
            // The file of the first save is removed, so if mine.task exists at the end, it was
            // written during the close.
            QFile::remove(dir.filePath(fileName + QStringLiteral(".task")));
        }

        if (exit)
            QCOMPARE(window->close(), closes);
        else
            action("actClose")->trigger();
        if (savedFirst) {
            QVERIFY(asked.isEmpty());
        } else {
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked[0].first, QStringLiteral("未保存的任务"));
            QCOMPARE(asked[0].second, QStringLiteral("通道 1 的任务列表有未保存的修改。\n关闭前是否保存？"));
        }
        // A close that was refused, by Cancel or by a cancelled save dialog, leaves the device
        // open and its windows in place.
        QCOMPARE(DevCan::instance().isOpen(), !closes);
        QCOMPARE(subs().isEmpty(), closes);
        QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("mine.task"))),
                 !savedFirst && answer == QMessageBox::Save && !fileName.isEmpty());
        if (!closes) {
            QVERIFY(window->isVisible());
            QCOMPARE(child(1)->sendTab()->taskPage()->table()->rowCount(), 1);
            // The responder reads this variable, so the same question now gets Discard and the
            // device can be closed for good.
            answer = QMessageBox::Discard;
            action("actClose")->trigger();
            QVERIFY(!DevCan::instance().isOpen());
        }
    }

    // "Replay Log…" plays what the active window holds onto a started channel: here the frames
    // channel 1 received go out again on channel 0, and show in its window as sent.
    void replayFromTheActiveWindow()
    {
        QAction *replay = action("actReplay");
        QVERIFY(replay);
        QVERIFY(window->findChild<QMenu *>(QStringLiteral("menuOperation"))->actions().contains(replay));
        QCOMPARE(replay->text(), QStringLiteral("回放日志…"));
        // The action needs a window to take frames from; once the device is open it is enabled.
        QVERIFY(!replay->isEnabled()); // no window, no frames
        Adapter &adapter = plug("HOSTLINK-2I", 2);
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        QVERIFY(replay->isEnabled());
        for (int i = 0; i < 5; ++i)
            adapter.busFrame(1, busFrame(0x240 + i));
        QTRY_COMPARE(child(1)->recvFrames(), 5ul);
        // The active window is the source of a replay. The target is chosen in the dialog.
        window->mdiArea()->setActiveSubWindow(subs().at(1));

        QVERIFY(replayOnto(0, 10000));
        // The frames count as sent on channel 0, not as received there.
        QTRY_COMPARE(child(0)->sendFrames(), 5ul);
        QList<uint32_t> ids;
        for (int i = 0; i < UlBuffer::instance(0).count(); ++i) {
            UlCanObj o;
            QVERIFY(UlBuffer::instance(0).getObj(i, o));
            // Channel 0's buffer may hold more than the replay, so just the sent frames are
            // collected. Their order has to match the recording.
            if (UlBuffer::isSendFrame(&o.frame)) ids << o.frame.ID;
        }
        QCOMPARE(ids, (QList<uint32_t>{0x240, 0x241, 0x242, 0x243, 0x244}));
    }

    // A capture of the demo traffic, saved as ASC and opened as from the command line, replays
    // onto the emulated bus as recorded: the channel that hears it sees the demo's periods.
    void recordedDemoCaptureReplaysWithItsPeriods()
    {
        Adapter &adapter = plug("HOSTLINK-2I", 2);
        adapter.setProfile(hostlinksim::Profile::Demo);
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        // The slowest period checked below is 250 ms, so 2.5 s gives about ten frames of it and
        // far more of the others.
        QTest::qWait(2500);
        adapter.setProfile(hostlinksim::Profile::Quiet);
        // Lets frames that are still on their way reach the buffer before it is copied.
        QTest::qWait(100);

        // The capture: what channel 0 received, timed by the adapter's stamps.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("capture.asc"));
        QList<LogFrame> capture;
        // Any fixed start will do, since the replay depends on the distances between frames.
        // Stamps count tenths of a millisecond, so times 100 they are microseconds.
        const qint64 startUs = 1765800000000000LL;
        UlBuffer &live = UlBuffer::instance(0);
        for (int i = 0; i < live.count(); ++i) {
            UlCanObj o;
            QVERIFY(live.getObj(i, o));
            if (!o.isSend())
                capture << LogFrame::fromVci(o.frame, 0, false, startUs + qint64(o.frame.TimeStamp) * 100);
        }
        QVERIFY(capture.size() > 200);
        std::unique_ptr<LogWriter> writer = LogWriter::create(LogWriter::Asc);
        QVERIFY(writer->open(path, startUs, 1) && writer->write(capture.constData(), int(capture.size())) &&
                writer->close());

        UiMdiChildLog *log = window->openLogFiles({path}).value(0);
        QVERIFY(log);
        QTRY_COMPARE(log->buffer(0)->count(), int(capture.size()));
        // The live capture is removed, so that the periods measured below come from the replay
        // alone.
        for (int ch = 0; ch < 2; ++ch)
            UlBuffer::instance(ch).reset();
        // Watch mode keeps one entry for each identifier, with its count and mean period, which is
        // what the test reads afterwards.
        action("actWatch")->trigger();
        // A replay takes the active window as its source, so the log has to be in front.
        for (QMdiSubWindow *sub : window->mdiArea()->subWindowList())
            if (sub->widget() == log) window->mdiArea()->setActiveSubWindow(sub);

        QVERIFY(replayOnto(0, 15000));
        QTest::qWait(300);

        // Channel 1 heard the replay: the demo's identifiers at the demo's periods.
        const QMap<quint32, double> periods{{0x0C0, 10.0}, {0x1A0, 20.0}, {0x0C8, 100.0}, {0x3E0, 250.0}};
        UlBuffer &heard = UlBuffer::instance(1);
        int checked = 0;
        for (int i = 0; i < heard.countW(); ++i) {
            const UlCanObjWatchStr w = heard.getWatchFrame(i, false);
            // The watch entry holds the identifier as hex text with blanks around it.
            const quint32 id = w.obj.id.trimmed().toUInt(nullptr, 16);
            if (!periods.contains(id)) continue;
            const double period = periods.value(id);
            const QByteArray what = QByteArray::number(id, 16) + " mean " +
                                    QByteArray::number(w.meanPeriod / 10.0) + " count " +
                                    QByteArray::number(w.count);
            // Three frames give at least two intervals to average.
            QVERIFY2(w.count >= 3, what);
            // meanPeriod is in tenths of a millisecond. The tolerance is 5 percent plus 0.5 ms: 1
            // ms for the 10 ms frame and 13 ms for the 250 ms one.
            QVERIFY2(qAbs(w.meanPeriod / 10.0 - period) <= period * 0.05 + 0.5, what);
            ++checked;
        }
        // Without this the loop would also pass if some of the identifiers had never been heard.
        QCOMPARE(checked, periods.size());
        action("actWatch")->trigger();
    }

    // Start begins a fresh capture: a frame that waited in the module since the Stop is
    // cleared and counted, and no frame is given an adapter time past the PC clock.
    void stopAndStartBeginAFreshCapture()
    {
        Adapter &adapter = plug("HOSTLINK-2I", 2);
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        UlBuffer &buffer = UlBuffer::instance(0);
        for (int i = 0; i < 3; ++i)
            adapter.busFrame(0, busFrame(0x100 + i));
        QTRY_COMPARE(buffer.count(), 3);
        UlCanObj newest;
        // The stamp of the third frame gives the adapter's clock, from which the late frame below
        // gets a believable time.
        QVERIFY(buffer.getObj(2, newest));

        QAction *stop = child(0)->tools()->findChild<QAction *>(QStringLiteral("actStop"));
        stop->trigger();
        child(0)->tools()->findChild<QAction *>(QStringLiteral("actClear"))->trigger();
        // Seen on the bus just before the Stop, still in the module.
        const uint32_t stamp = newest.frame.TimeStamp + 5;
        // The record carries a standard identifier in the upper 11 of 16 bits: 0x7ee << 5 =
        // 0xfdc0, sent low byte first as c0 fd.
        const uint32_t id = 0x7EEu << 5;
        adapter.injectRecord({uint8_t(stamp), uint8_t(stamp >> 8), uint8_t(stamp >> 16), uint8_t(stamp >> 24),
                              0, 0, 0x02, uint8_t(id), uint8_t(id >> 8), 0, 0, 0xDE, 0xAD});
        // The channel is stopped, so the frame stays in the module instead of being read.
        QTRY_COMPARE(DevCan::instance().getReceiveNum(0), 1ul);
        // Puts a clear gap between the late frame and the restart. If its old stamp were used to
        // set the clock, the times of the new frames would be off by about this much.
        QTest::qWait(1500);

        child(0)->tools()->findChild<QAction *>(QStringLiteral("actStart"))->trigger();
        QVERIFY(DevCan::instance().isStarted(0));
        for (int i = 0; i < 3; ++i)
            adapter.busFrame(0, busFrame(0x200 + i));
        QTRY_COMPARE(child(0)->recvFrames(), 3ul);
        QTest::qWait(100);
        const qint64 nowUs = QDateTime::currentMSecsSinceEpoch() * 1000;
        // Local time of day in tenths of a millisecond, the unit of adapterTime; a day has 24 *
        // 3600 * 10000 = 864000000 of them.
        const qint64 now10 = (nowUs + localOffsetUs(nowUs)) / 100 % 864000000;
        QCOMPARE(buffer.count(), 3);
        for (int i = 0; i < buffer.count(); ++i) {
            UlCanObj o;
            QVERIFY(buffer.getObj(i, o));
            QCOMPARE(o.frame.ID, uint32_t(0x200 + i));
            const qint64 t = buffer.frameTimes(i).adapterTime;
            QVERIFY2(t >= 0 && t <= now10, qPrintable(QStringLiteral("%1 > %2").arg(t).arg(now10)));
            // 20000 tenths of a millisecond are 2 s.
            QVERIFY(now10 - t < 20000); // and not seconds behind either
        }
        // The one cleared frame is the late one, which appears in neither the buffer nor the
        // receive counter.
        QCOMPARE(child(0)->clearedAtStart(), 1ul);
        QVERIFY(child(0)->startClearedLine()->isVisible());
        QVERIFY(child(0)->startClearedLine()->text().contains(QLatin1String("1")));
        // Clear forgets the count.
        child(0)->tools()->findChild<QAction *>(QStringLiteral("actClear"))->trigger();
        QVERIFY(!child(0)->startClearedLine()->isVisible());
    }

    // One adapter, one clock: a bus frame both channels received has one adapter time in both
    // windows, whatever moment each channel read it.
    void channelsOfOneAdapterStampABusFrameAlike()
    {
        Adapter &adapter = plug("HOSTLINK-2I", 2);
        adapter.setProfile(hostlinksim::Profile::Demo);
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        QTest::qWait(2500);
        adapter.setProfile(hostlinksim::Profile::Quiet);
        QTest::qWait(300);
        QHash<quint32, qint64> first; // stamp -> adapter time on channel 0
        UlBuffer &a = UlBuffer::instance(0), &b = UlBuffer::instance(1);
        for (int i = 0; i < a.count(); ++i) {
            UlCanObj o;
            QVERIFY(a.getObj(i, o));
            // The stamp comes from the adapter, so it is the same on both channels for one bus
            // frame and can serve as the key.
            first.insert(o.frame.TimeStamp, a.frameTimes(i).adapterTime);
        }
        int matched = 0;
        qint64 worst = 0;
        for (int i = 0; i < b.count(); ++i) {
            UlCanObj o;
            QVERIFY(b.getObj(i, o));
            // Frames that only one channel has are left out of the comparison.
            if (!first.contains(o.frame.TimeStamp)) continue;
            worst = qMax(worst, qAbs(b.frameTimes(i).adapterTime - first.value(o.frame.TimeStamp)));
            ++matched;
        }
        // Without enough common frames the largest difference would stay 0 and prove nothing.
        QVERIFY2(matched > 200, qPrintable(QString::number(matched)));
        // Ten tenths are 1 ms, the most the two windows may differ.
        QVERIFY2(worst <= 10, qPrintable(QStringLiteral("%1 tenths of a ms apart").arg(worst)));
    }

    void watchModeTogglesAndClearsOnLeaving()
    {
        QVERIFY(!UlGlobalSet::instance().isWatch());
        action("actWatch")->trigger();
        QVERIFY(UlGlobalSet::instance().isWatch());
        QVERIFY(action("actWatch")->isChecked());
        VCI_CAN_OBJ f{};
        f.ID = 7;
        f.TimeStamp = 1;
        // The buffers exist without a device, and the frames are put straight into all four.
        for (int ch = 0; ch < 4; ++ch)
            UlBuffer::instance(ch).addFrame(&f, 1, false);
        QCOMPARE(UlBuffer::instance(3).countW(), 1);
        action("actWatch")->trigger();
        QVERIFY(!UlGlobalSet::instance().isWatch());
        QVERIFY(!action("actWatch")->isChecked());
        for (int ch = 0; ch < 4; ++ch) {
            // Leaving watch mode empties the watch entries on all four channels, not just on those
            // with a window. The reset then clears the buffers for the tests that follow.
            QCOMPARE(UlBuffer::instance(ch).countW(), 0);
            UlBuffer::instance(ch).reset();
        }
    }

    void openedLogsLiveBesideTheDevice()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("beside.log"));
        LogFrame f;
        f.timeUs = 1700000000000000LL;
        f.id = 0x321;
        f.len = 1;
        std::unique_ptr<LogWriter> writer = LogWriter::create(LogWriter::Candump);
        QVERIFY(writer->open(path, f.timeUs, 1) && writer->write(&f, 1) && writer->close());

        Adapter &adapter = plug("HOSTLINK-I", 1);
        QVERIFY(open(QStringLiteral("HOSTLINK-I")));
        adapter.busFrame(0, busFrame(0x123));
        QTRY_COMPARE(status("statusBarRecvFrames"), QStringLiteral("1"));

        // Opening a log also brings its window to the front.
        UiMdiChildLog *log = window->openLogFiles({path}).value(0);
        QVERIFY(log);
        QCOMPARE(subs().size(), 2);
        // The log window counts nothing: the channel's counters leave the status bar.
        QCOMPARE(window->mdiArea()->activeSubWindow()->widget(), log);
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("0"));
        // Back to the channel: its counter was hidden by the log window, not reset.
        window->mdiArea()->setActiveSubWindow(subs().first());
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("1"));
        // The live channel's frames are not the log's, nor the other way round.
        QCOMPARE(log->buffer(0)->count(), 1);
        // One bus frame and one log frame, so a count of 2 on either side would mean that the two
        // share a buffer.
        QTRY_COMPARE(UlBuffer::instance(0).count(), 1);

        // Closing the device closes its channel windows only.
        action("actClose")->trigger();
        QVERIFY(!DevCan::instance().isOpen());
        QCOMPARE(subs().size(), 1);
        // The window that is left has to be the log, which does not depend on the device.
        QCOMPARE(subs().first()->widget(), log);
        // The closed channel's counters are not left on the status bar beside the log.
        QTRY_COMPARE(status("statusBarRecvFrames"), QStringLiteral("0"));
        // These actions depend on there being any window, so the log alone keeps them enabled;
        // they go off after it is closed.
        for (const char *name : {"actTabbed", "actSubWindow", "actTile", "actCascade"})
            QVERIFY2(action(name)->isEnabled(), name);
        subs().first()->close();
        QTRY_VERIFY(subs().isEmpty());
        QTRY_VERIFY(!action("actTile")->isEnabled());

        // A log opened after the device was closed with its channel window in front.
        QVERIFY(open(QStringLiteral("HOSTLINK-I")));
        adapter.busFrame(0, busFrame(0x124));
        QTRY_COMPARE(status("statusBarRecvFrames"), QStringLiteral("1"));
        action("actClose")->trigger();
        // The device was closed with a count of 1 on the status bar, and the new log window must
        // not show it.
        QVERIFY(window->openLogFiles({path}).value(0));
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("0"));
    }
};

TRELLMON_TEST_MAIN(TestTrellmon)
#include "tst_trellmon.moc"
