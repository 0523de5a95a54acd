// The channel window on an emulated two-channel adapter: start and stop, counters,
// display settings, clearing and destruction.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTranslator>

#include "channel/uimdichildcangen.h"
#include "channel/uimdichildtools.h"
#include "devcan.h"
#include "framelist/uicanobjlistwidget.h"
#include "hostlinksim/simulator.h"
#include "sendtab/uitabsend.h"
#include "sendtab/uitabsendbasepage.h"
#include "testsupport.h"
#include "ulbuffer.h"
#include "ulglobalset.h"

using hostlinksim::Adapter;
using hostlinksim::AdapterConfig;
using hostlinksim::BusFrame;
using hostlinksim::Simulator;

// Each test runs a real channel window over DevCan, with a simulated adapter in place of the
// hardware. init() plugs the adapter in, opens the device and initialises both channels but starts
// neither; constructing a window does that. Tests then act on one side, by tool bar actions or by
// frames and faults at the adapter, and check the other. UlBuffer and UlGlobalSet are shared per
// channel and outlive the windows, so they are reset around the tests.
class TestChannelWindow : public QObject
{
    Q_OBJECT

    Simulator *sim = nullptr;
    Adapter *adapter = nullptr;

    // Finds a tool bar action by its object name. An unknown name gives null, which callers use
    // unchecked, so the names here must match those in the tool bar.
    static QAction *tool(UiMdiChildCanGen &w, const char *name)
    {
        return w.tools()->findChild<QAction *>(QLatin1String(name));
    }
    // Puts n one-byte frames on the bus with identifiers counting up from 0x100, so send(0, 3)
    // ends with 0x102. The frames reach the window through its receive path some time later, which
    // is why callers poll for the count.
    void send(int channel, int n)
    {
        for (int i = 0; i < n; ++i) {
            BusFrame f;
            f.id = uint32_t(0x100 + i);
            f.dataLen = 1;
            adapter->busFrame(channel, f);
        }
    }

private slots:
    void init()
    {
        sim = new Simulator;
        AdapterConfig config;
        config.hardwareType = "HOSTLINK-2I";
        // The adapter must be plugged in before openDevice() below, which looks for it.
        adapter = &sim->plug(config);
        DevCan &dev = DevCan::instance();
        QCOMPARE(dev.openDevice(VCI_DEV_USB2, 0, 0), 1ul);
        VCI_INIT_CONFIG init{};
        init.MaskCode = 0xFFFFFFFF;
        init.Filter = 1;
        init.BTR0 = 0x00;
        init.BTR1 = 0x1C;
        QCOMPARE(dev.initCAN(0, &init), 1ul);
        QCOMPARE(dev.initCAN(1, &init), 1ul);
        // The buffers are per-channel singletons, so frames left by an earlier test would
        // otherwise spoil the counts.
        for (int ch = 0; ch < 2; ++ch)
            UlBuffer::instance(ch).reset();
    }

    void cleanup()
    {
        // The device is closed while the simulator still exists; in the other order DevCan would
        // be left open on an adapter already gone.
        DevCan::instance().closeDevice();
        delete sim;
        sim = nullptr;
        // Number base 1 is hexadecimal and time mode 2 is clock time. Only channel 0 needs this,
        // as no test changes these settings for channel 1.
        UlGlobalSet::instance().channel[0].numberBase = 1;
        UlGlobalSet::instance().channel[0].timeMode = 2;
    }

    void startsAtOnceAndShowsItsTitle()
    {
        UiMdiChildCanGen window(nullptr, 1);
        QCOMPARE(window.windowTitle(), QStringLiteral("HOSTLINK-2I Device:0 Channel 1"));
        QCOMPARE(window.channel(), 1);
        QVERIFY(adapter->channelState(1).started);
        QVERIFY(!tool(window, "actStart")->isEnabled());
        QVERIFY(tool(window, "actStop")->isEnabled());
        // -1 means that no time has been taken yet; onInitUsedTime() turns it into 0 and clsNum()
        // brings -1 back.
        QCOMPARE(window.usedTime(), -1.0);
        QCOMPARE(window.minimumSize(), QSize(400, 300));
        // The splitter holds the frame table; the send area goes below it.
        QCOMPARE(window.splitter()->widget(0), window.frameTable());
        window.show();
        window.resize(640, 480);
        // The inner widget follows the window's size once the resize has been processed, so its
        // size is polled.
        QTRY_COMPARE(window.findChild<QWidget *>(QStringLiteral("innerWidget"))->size(), QSize(640, 480));
    }

    void titleShowsErrorPassiveAndBusOff()
    {
        // Channel 1 alone on the bus (channel 0 reset): its frame gets no acknowledgement.
        UiMdiChildCanGen window(nullptr, 1);
        VCI_CAN_OBJ frame{};
        frame.ID = 0x321;
        frame.DataLen = 2;
        QCOMPARE(DevCan::instance().Transmit(1, &frame, 1), 1ul);
        QTRY_VERIFY_WITH_TIMEOUT(adapter->health(1).errorPassive, 3000);
        // The adapter is known to be error passive by now, so a direct call must find it without
        // waiting for the window's timer.
        window.checkBusState();
        QCOMPARE(window.windowTitle(), QStringLiteral("HOSTLINK-2I Device:0 Channel 1 \u2013 Error passive"));
        // Nothing calls checkBusState() from here on. The 3 s limits leave room for more than one
        // of the window's own looks.
        adapter->holdBusOff(1, true);
        // The window's own once-a-second look finds it.
        QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(),
                                  QStringLiteral("HOSTLINK-2I Device:0 Channel 1 \u2013 Bus-off"), 3000);
        // Released, it recovers with its counters cleared.
        adapter->holdBusOff(1, false);
        QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(), QStringLiteral("HOSTLINK-2I Device:0 Channel 1"),
                                  3000);
    }

    // The status line under the table says what the title says, as it happens, in the
    // language chosen, and goes when the trouble or the channel does.
    void statusLineShowsBusStateInEnglishAndChinese()
    {
        UiMdiChildCanGen window(nullptr, 1);
        window.show();
        window.resize(640, 480);
        QLabel *line = window.busStateLine();
        QVERIFY(line);
        QCOMPARE(line->objectName(), QStringLiteral("m_lblBusState"));
        QVERIFY(!line->isVisible()); // error active: nothing to say

        // Channel 1 alone on the bus: its frame gets no acknowledgement, it becomes error passive.
        VCI_CAN_OBJ frame{};
        frame.ID = 0x321;
        frame.DataLen = 2;
        QCOMPARE(DevCan::instance().Transmit(1, &frame, 1), 1ul);
        QTRY_VERIFY_WITH_TIMEOUT(adapter->health(1).errorPassive, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(line->isVisible(), 3000);
        QCOMPARE(line->text(), QStringLiteral("Error passive"));
        // The label's rectangle is moved into window coordinates, since its position is relative
        // to its own parent. It must lie wholly inside the window and start lower than the table's
        // top edge.
        const QRect inWindow(line->mapTo(&window, QPoint(0, 0)), line->size());
        QVERIFY(window.rect().contains(inWindow));
        QVERIFY(inWindow.top() > window.frameTable()->mapTo(&window, QPoint(0, 0)).y());

        QTranslator zh;
        QVERIFY(zh.load(QStringLiteral(":/translations/Trellmon_zh.qm")));
        QCoreApplication::installTranslator(&zh);
        // Qt passes a language change to the windows through the event loop, so the new text is
        // polled for. The bus state itself has not changed: the shown text must be translated
        // again without a new event from the adapter.
        QTRY_COMPARE(line->text(), QStringLiteral("\u88ab\u52a8\u9519\u8bef")); // error passive
        QVERIFY(window.windowTitle().endsWith(line->text()));
        adapter->holdBusOff(1, true);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("\u603b\u7ebf\u5173\u95ed"), 3000); // bus-off
        QVERIFY(window.windowTitle().endsWith(line->text()));
        // Bus-off was first shown in Chinese, so this also proves that the line keeps the state
        // and not merely the text it was given.
        QCoreApplication::removeTranslator(&zh);
        QTRY_COMPARE(line->text(), QStringLiteral("Bus-off"));

        // Stopped by the user: the line goes, and stays gone while the controller stays off.
        tool(window, "actStop")->trigger();
        QVERIFY(!line->isVisible());
        QCOMPARE(window.windowTitle(), QStringLiteral("HOSTLINK-2I Device:0 Channel 1"));
        // 1300 ms is longer than the one-second interval of the bus check, so at least one check
        // falls due that could wrongly bring the line back.
        QTest::qWait(1300);
        QVERIFY(!line->isVisible());

        // Started again and released: back to error active, nothing shown.
        adapter->holdBusOff(1, false);
        // The hold is lifted before Start, so the restarted channel can recover. The wait again
        // spans one periodic check.
        tool(window, "actStart")->trigger();
        QTest::qWait(1300);
        QVERIFY(!line->isVisible());
        QVERIFY(line->text().isEmpty());
    }

    void stopThenStartRestartsReception()
    {
        UiMdiChildCanGen window(nullptr, 0);
        send(0, 3);
        QTRY_COMPARE(window.recvFrames(), 3ul);

        tool(window, "actStop")->trigger();
        QVERIFY(!adapter->channelState(0).started);
        QVERIFY(tool(window, "actStart")->isEnabled());
        QVERIFY(!tool(window, "actStop")->isEnabled());
        // These two frames arrive while the channel is stopped. They must be neither counted now
        // nor delivered after the restart: the total below goes from 3 to 7 with the four new
        // frames, not to 9.
        send(0, 2);
        QTest::qWait(200);
        QCOMPARE(window.recvFrames(), 3ul);

        tool(window, "actStart")->trigger();
        QVERIFY(adapter->channelState(0).started);
        send(0, 4);
        QTRY_COMPARE(window.recvFrames(), 7ul);
        // QTRY_COMPARE stops at the first 7, so this extra wait gives a doubled count time to
        // show.
        QTest::qWait(100);
        QCOMPARE(window.recvFrames(), 7ul); // each frame counted once: one receive thread
        // Three frames from before the stop and four from after it: stopping and starting again
        // does not empty the buffer.
        QCOMPARE(UlBuffer::instance(0).count(), 7);
    }

    void stopUnderLoadLeavesNoReceiveCycleRunning()
    {
        // The flood is set up before the window exists, so the channel is under load from its
        // first moment.
        adapter->setProfile(hostlinksim::Profile::Flood);
        UiMdiChildCanGen window(nullptr, 0);
        // More than 1000 frames received means that the receive cycle is well under way when the
        // stop comes.
        QTRY_VERIFY(window.recvFrames() > 1000);
        window.onStop();
        const ulong atStop = window.recvFrames();
        // Counts already queued for the window when onStop() returned may still arrive here, so
        // the total can rise above atStop. After this one round it has to stand still.
        QCoreApplication::processEvents();
        const ulong delivered = window.recvFrames();
        QTest::qWait(200);
        QCOMPARE(window.recvFrames(), delivered);
        QVERIFY(delivered >= atStop);
        QVERIFY(!DevCan::instance().isStarted(0));
    }

    void failedStartIsReported()
    {
        // With these answers withheld the start fails. This must be set before the window is
        // built, because the constructor starts the channel, and the log must exist by then to
        // catch the message.
        adapter->withholdAnswer(0x0E, true);
        MessageLog log;
        UiMdiChildCanGen window(nullptr, 0);
        QCOMPARE(log.texts(), QStringList{QStringLiteral("Start device failed.")});
        QCOMPARE(log.entries.first().title, QStringLiteral("Error"));
        QCOMPARE(log.entries.first().icon, QMessageBox::Critical);
        // A failed start leaves the tools as they are on a stopped channel, so the user can try
        // again.
        QVERIFY(tool(window, "actStart")->isEnabled());
        QVERIFY(!tool(window, "actStop")->isEnabled());
    }

    void countersAndClear()
    {
        UiMdiChildCanGen window(nullptr, 0);
        QSignalSpy recv(&window, &UiMdiChildCanGen::recvNumSignal);
        QSignalSpy sent(&window, &UiMdiChildCanGen::sendNumSignal);
        QSignalSpy used(&window, &UiMdiChildCanGen::usedTimeSignal);
        QSignalSpy cleared(&window, &UiMdiChildCanGen::clearSignal);
        window.incRecvNum(4);
        window.incRecvNum(6);
        // The signal carries the running total, 4 + 6 = 10, and not the last step.
        QCOMPARE(recv.last().first().value<ulong>(), 10ul);
        window.incSendNum(2);
        QCOMPARE(sent.last().first().value<ulong>(), 2ul);
        window.onInitUsedTime();
        QCOMPARE(window.usedTime(), 0.0);
        // Setting the time to 0 is silent; only adding to it emits the signal.
        QCOMPARE(used.count(), 0);
        window.incUsedTime(1.25);
        QCOMPARE(used.last().first().toDouble(), 1.25);

        // clsNum: counters only, no signal, frames kept.
        send(0, 2);
        QTRY_COMPARE(UlBuffer::instance(0).count(), 2);
        window.clsNum();
        QCOMPARE(window.sendFrames(), 0ul);
        QCOMPARE(window.usedTime(), -1.0);
        QCOMPARE(UlBuffer::instance(0).count(), 2);
        QCOMPARE(cleared.count(), 0);

        // The tool bar's Clear empties the buffer as well.
        window.incSendNum(5);
        tool(window, "actClear")->trigger();
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(window.sendFrames(), 0ul);
        QCOMPARE(window.recvFrames(), 0ul);
        QCOMPARE(UlBuffer::instance(0).count(), 0);
    }

    void displaySettings()
    {
        UiMdiChildCanGen window(nullptr, 0);
        auto headerText = [&](int c) { return window.frameTable()->horizontalHeaderItem(c)->text(); };
        QVERIFY(tool(window, "actHex")->isChecked());
        QVERIFY(tool(window, "actClockTime")->isChecked());
        QVERIFY(tool(window, "actShowSendFrame")->isChecked());

        tool(window, "actDec")->trigger();
        // The choice is written to the channel's shared settings, which is what lets a second
        // window of the channel pick it up at the end of this test.
        QCOMPARE(UlGlobalSet::instance().channel[0].numberBase.load(), 0);
        QCOMPARE(headerText(8), QStringLiteral("Data(DEC)"));
        tool(window, "actHex")->trigger();
        QCOMPARE(headerText(8), QStringLiteral("Data(HEX)"));

        tool(window, "actComparativeTime")->trigger();
        QCOMPARE(UlGlobalSet::instance().channel[0].timeMode.load(), 1);
        tool(window, "actClockTime")->trigger();
        QCOMPARE(UlGlobalSet::instance().channel[0].timeMode.load(), 2);

        tool(window, "actHideSendFrame")->trigger();
        QVERIFY(UlBuffer::instance(0).getHideSendFrame());
        tool(window, "actShowSendFrame")->trigger();
        QVERIFY(!UlBuffer::instance(0).getHideSendFrame());

        window.setRefreshCycle(120);
        QCOMPARE(window.frameTable()->refreshCycle(), 120);

        // The main window's commands reach the table.
        emit window.manualScrollSignal();
        QVERIFY(!window.frameTable()->autoScroll());
        emit window.autoScrollSignal();
        QVERIFY(window.frameTable()->autoScroll());
        // The signal has no argument, so the shared value must be set before it is emitted; the
        // table reads the format from there.
        UlGlobalSet::instance().idFormat = UlGlobalSet::IdAlignLeft;
        emit window.idFormatChangedSignal();
        QCOMPARE(headerText(4), QStringLiteral("Id(Align Left)"));
        // cleanup() does not restore the identifier format, so the test puts it back itself.
        UlGlobalSet::instance().idFormat = UlGlobalSet::IdAlignRight;
        emit window.idFormatChangedSignal();

        // A new window of the channel shows the settings the channel has now.
        tool(window, "actDec")->trigger();
        tool(window, "actComparativeTime")->trigger();
        tool(window, "actHideSendFrame")->trigger();
        // The first window is still open, so the new one can only take these settings from the
        // state shared by the channel.
        UiMdiChildCanGen next(nullptr, 0);
        QVERIFY(tool(next, "actDec")->isChecked());
        QVERIFY(tool(next, "actComparativeTime")->isChecked());
        QVERIFY(tool(next, "actHideSendFrame")->isChecked());
        QCOMPARE(next.frameTable()->horizontalHeaderItem(8)->text(), QStringLiteral("Data(DEC)"));
        // The hide choice lives in the channel's buffer and cleanup() does not undo it.
        tool(next, "actShowSendFrame")->trigger();
    }

    void closingStopsTheChannelAndResetsItsBuffer()
    {
        // Both windows are on the heap because the test needs closing and destruction as separate
        // steps.
        auto *window = new UiMdiChildCanGen(nullptr, 1);
        auto *other = new UiMdiChildCanGen(nullptr, 0);
        send(1, 3);
        QTRY_COMPARE(UlBuffer::instance(1).count(), 3);
        QSignalSpy closed(window, &UiMdiChildCanGen::closeSignal);
        window->close();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().first().toInt(), 1);
        // Closing stops only this window's channel; the neighbour on the same adapter keeps
        // running.
        QVERIFY(!adapter->channelState(1).started);
        QVERIFY(adapter->channelState(0).started);
        delete window;
        QCOMPARE(UlBuffer::instance(1).count(), 0);
        // The device is shared by both channels, so destroying one window must not close it. The
        // frame sent next shows that channel 0 still receives.
        QVERIFY(DevCan::instance().isOpen());
        send(0, 1);
        QTRY_COMPARE(other->recvFrames(), 1ul);
        delete other;
    }

    void sendPageLayoutHoldsAtEverySize_data()
    {
        QTest::addColumn<QSize>("size");
        // The same size as the window's minimum, so the tightest layout a user can reach.
        QTest::newRow("smallest") << QSize(400, 300);
        QTest::newRow("tiled, four") << QSize(467, 320);
        QTest::newRow("narrow and tall") << QSize(420, 640);
        QTest::newRow("medium") << QSize(640, 480);
        QTest::newRow("large") << QSize(1280, 900);
    }

    // No control of the base page lies over another, none is squeezed below what it needs,
    // and a click in the middle of each lands on it; what does not fit scrolls.
    void sendPageLayoutHoldsAtEverySize()
    {
        QFETCH(QSize, size);
        UiMdiChildCanGen window(nullptr, 0);
        window.show();
        window.resize(size);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.findChild<QWidget *>(QStringLiteral("innerWidget"))->size(), size);
        QWidget *page = window.sendTab()->basePage();
        QCOMPARE(window.sendTab()->currentIndex(), 0);
        QList<QWidget *> controls;
        for (QWidget *w : page->findChildren<QWidget *>()) {
            // Visibility is asked relative to the page, so a control that is merely scrolled out
            // of view still counts, while one hidden on purpose does not.
            if (!w->isVisibleTo(page)) continue;
            // Only real controls are collected. Plain containers enclose their children and would
            // be reported as overlapping them.
            if (qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QPushButton *>(w)) {
                if (qobject_cast<QAbstractSpinBox *>(w->parentWidget())) continue; // a spin box's own edit
                controls << w;
            }
        }
        // Guards against a search that finds little or nothing, with which the loop below would
        // pass without checking much.
        QVERIFY(controls.size() >= 18);
        // Controls may sit in different parents, so their rectangles are compared in page
        // coordinates.
        auto rectOf = [page](QWidget *w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
        for (int i = 0; i < controls.size(); ++i) {
            QWidget *a = controls[i];
            const QString name = a->objectName();
            QVERIFY2(a->width() >= a->minimumSizeHint().width() &&
                         a->height() >= a->minimumSizeHint().height(),
                     qPrintable(name));
            QVERIFY2(page->rect().contains(rectOf(a)), qPrintable(name));
            // Starting at i + 1 checks each pair once and never a control against itself; 18
            // controls make 153 pairs.
            for (int j = i + 1; j < controls.size(); ++j)
                QVERIFY2(!rectOf(a).intersects(rectOf(controls[j])),
                         qPrintable(name + QStringLiteral(" / ") + controls[j]->objectName()));
            // childAt() gives the innermost widget at that point. For a spin box or an editable
            // combo box this may be its inner line edit, hence the ancestor test.
            QWidget *hit = page->childAt(rectOf(a).center());
            QVERIFY2(hit == a || a->isAncestorOf(hit), qPrintable(name));
        }
        // The page keeps the room it needs; a window too small for it shows scroll bars.
        auto *scroll = window.sendTab()->findChild<QScrollArea *>(QStringLiteral("baseScrollArea"));
        QVERIFY(scroll);
        QVERIFY(page->width() >= page->minimumSizeHint().width());
        if (page->width() > scroll->viewport()->width()) QVERIFY(scroll->horizontalScrollBar()->isVisible());
    }
};

TRELLMON_TEST_MAIN(TestChannelWindow)
#include "tst_uimdichildcangen.moc"
