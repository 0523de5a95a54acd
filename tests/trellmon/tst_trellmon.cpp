// The main window: start-up state, language switch, and the device open/close flow with
// channel windows, on the emulated adapter through BusGate and hostlink.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>

#include "channel/uimdichildcangen.h"
#include "channel/uimdichildtools.h"
#include "devcan.h"
#include "hostlinksim/simulator.h"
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
    onNextModal([model, ok](QDialog *d) {
        auto *select = d->findChild<QComboBox *>(QStringLiteral("m_ctrlDevSelect"));
        select->setCurrentIndex(select->findText(model));
        d->findChild<QComboBox *>(QStringLiteral("m_ctrlDevIndex"))->setCurrentIndex(0);
        auto *box = d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

BusFrame busFrame(uint32_t id)
{
    BusFrame f;
    f.id = id;
    f.dataLen = 2;
    f.data[0] = 0xAB;
    return f;
}
} // namespace

class TestTrellmon : public QObject
{
    Q_OBJECT

    Simulator *sim = nullptr;
    Trellmon *window = nullptr;

    QAction *action(const char *name) { return window->findChild<QAction *>(QLatin1String(name)); }
    QString status(const char *name) { return window->findChild<QLabel *>(QLatin1String(name))->text(); }
    QList<QMdiSubWindow *> subs() { return window->mdiArea()->subWindowList(QMdiArea::CreationOrder); }
    UiMdiChildCanGen *child(int i) { return qobject_cast<UiMdiChildCanGen *>(subs().at(i)->widget()); }
    QList<int> toolButtonWidths()
    {
        QList<int> widths;
        auto *bar = window->findChild<QToolBar *>(QStringLiteral("mainToolBar"));
        for (QAction *a : bar->actions())
            if (QWidget *w = bar->widgetForAction(a)) widths << w->minimumWidth() << w->maximumWidth();
        return widths;
    }
    Adapter &plug(const char *type, int channels)
    {
        AdapterConfig config;
        config.name = "adapter0";
        config.hardwareType = type;
        config.channelCount = uint8_t(channels);
        return sim->plug(config);
    }
    bool open(const QString &model)
    {
        answerOpenDialog(model);
        window->openDevice();
        return DevCan::instance().isOpen();
    }

private slots:
    void init()
    {
        sim = new Simulator;
        window = new Trellmon;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup()
    {
        window->close();
        delete window;
        window = nullptr;
        delete sim;
        sim = nullptr;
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
        window->uiStatusBar()->setRecvFrames(12);
        window->uiStatusBar()->setSendTime(1.5);
        QCOMPARE(status("statusBarSendTime"), QStringLiteral("1.500"));
        window->findChild<QToolButton *>(QStringLiteral("statusBarBtnClear"))->click();
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("0"));
        QCOMPARE(status("statusBarSendTime"), QString());
    }

    void languageSwitchesBothWays()
    {
        auto *languageMenu = window->findChild<QMenu *>(QStringLiteral("menuLanguage"));
        auto *clear = window->findChild<QToolButton *>(QStringLiteral("statusBarBtnClear"));
        QCOMPARE(languageMenu->title(), QStringLiteral("Language"));

        action("actLanguage_en")->trigger();
        QTRY_COMPARE(action("actOpen")->text(), QStringLiteral("Open Device"));
        QCOMPARE(action("actClose")->text(), QStringLiteral("Close Device"));
        QCOMPARE(action("actBuffer")->text(), QStringLiteral("Data List"));
        QCOMPARE(action("actBufferSetting")->text(), QStringLiteral("Data List"));
        QCOMPARE(action("actIdFormatSetting")->text(), QStringLiteral("ID Format"));
        QCOMPARE(action("actWatch")->text(), QStringLiteral("Watch"));
        QTRY_COMPARE(languageMenu->title(), QStringLiteral("语言"));
        QTRY_COMPARE(clear->text(), QStringLiteral("Clear"));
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
        QVERIFY(adapter.channelState(0).started);
        QVERIFY(!child(0)->tools()->findChild<QAction *>(QStringLiteral("actStart"))->isEnabled());
        QVERIFY(child(0)->tools()->findChild<QAction *>(QStringLiteral("actStop"))->isEnabled());

        adapter.busFrame(0, busFrame(0x123));
        QTRY_COMPARE(status("statusBarRecvFrames"), QStringLiteral("1"));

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
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("0"));

        // The status bar follows the active window.
        window->mdiArea()->setActiveSubWindow(subs().at(1));
        QCOMPARE(window->currentChannelWindow(), child(1));
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("5"));
        for (int i = 0; i < 3; ++i)
            adapter.busFrame(0, busFrame(0x300 + i));
        QTRY_COMPARE(child(0)->recvFrames(), 3ul);
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("5"));

        // Its Clear resets the counters of the current window only, not its frames.
        window->findChild<QToolButton *>(QStringLiteral("statusBarBtnClear"))->click();
        QCOMPARE(child(1)->recvFrames(), 0ul);
        QCOMPARE(child(0)->recvFrames(), 3ul);
        QCOMPARE(status("statusBarRecvFrames"), QStringLiteral("0"));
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
        QTRY_COMPARE(child(1)->windowTitle(), QStringLiteral("HOSTLINK-2I 设备:0 通道 1"));

        // Sub-window view and back.
        action("actSubWindow")->trigger();
        QCOMPARE(window->mdiArea()->viewMode(), QMdiArea::SubWindowView);
        action("actTabbed")->trigger();
        QCOMPARE(window->mdiArea()->viewMode(), QMdiArea::TabbedView);
    }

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
        QTest::newRow("no adapter") << false;
        QTest::newRow("channel set-up not answered") << true;
    }

    void failedOpenIsReported()
    {
        QFETCH(bool, plugged);
        if (plugged) plug("HOSTLINK-2I", 2).withholdAnswer(0x04, true);
        MessageLog log;
        QVERIFY(!open(QStringLiteral("HOSTLINK-2I")));
        QCOMPARE(log.entries.size(), 1);
        QCOMPARE(log.entries.first().icon, QMessageBox::Critical);
        QCOMPARE(log.entries.first().title, QStringLiteral("错误"));
        QCOMPARE(log.entries.first().text, QStringLiteral("打开设备失败。"));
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

        QSignalSpy closed(child(1), &UiMdiChildCanGen::closeSignal);
        subs().at(1)->close();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().first().toInt(), 1);
        QTRY_COMPARE(subs().size(), 1);
        QVERIFY(!adapter.channelState(1).started);
        QVERIFY(adapter.channelState(0).started);
        QVERIFY(DevCan::instance().isOpen());
        QTRY_COMPARE(UlBuffer::instance(1).count(), 0);

        adapter.busFrame(0, busFrame(0x11));
        QTRY_COMPARE(child(0)->recvFrames(), 1ul);
    }

    void closingTheMainWindowStopsRunningChannels()
    {
        Adapter &adapter = plug("HOSTLINK-2I", 2);
        adapter.setProfile(hostlinksim::Profile::Flood);
        QVERIFY(open(QStringLiteral("HOSTLINK-2I")));
        QTRY_VERIFY(child(0)->recvFrames() > 100 && child(1)->recvFrames() > 100);
        QVERIFY(window->close());
        QVERIFY(!DevCan::instance().isOpen());
        QVERIFY(subs().isEmpty());
        QTRY_COMPARE(adapter.connections(), 0);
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
        for (int ch = 0; ch < 4; ++ch)
            UlBuffer::instance(ch).addFrame(&f, 1, false);
        QCOMPARE(UlBuffer::instance(3).countW(), 1);
        action("actWatch")->trigger();
        QVERIFY(!UlGlobalSet::instance().isWatch());
        QVERIFY(!action("actWatch")->isChecked());
        for (int ch = 0; ch < 4; ++ch) {
            QCOMPARE(UlBuffer::instance(ch).countW(), 0);
            UlBuffer::instance(ch).reset();
        }
    }
};

TRELLMON_TEST_MAIN(TestTrellmon)
#include "tst_trellmon.moc"
