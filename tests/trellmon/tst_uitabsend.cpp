// The send tab on the real device path: frames sent from its pages arrive on the other channel
// of the emulated adapter, and the buttons follow what is running.
#include "channel/uimdichildcangen.h"
#include "channel/uimdichildtools.h"
#include "framelist/uicanobjlistwidget.h"
#include "sendtab/sendtask.h"
#include "sendtab/uitabsend.h"
#include "sendtab/uitabsendbasepage.h"
#include "sendtab/uitabsendtaskpage.h"
#include "sendtabfixture.h"
#include "testsupport.h"
#include "ulglobalset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>

namespace {

// Limit in milliseconds for the QTRY checks. They keep the event loop running while they retry, so
// signals queued by a running send are delivered, and a check that holds early returns early; only
// a failing one uses the full time.
const int kTimeout = 10000;

// Searches all descendants of the page by object name and by type. A wrong name or a widget of
// another type ends the whole test program through qFatal, so callers use the pointer without a
// check. The names are plain strings: renaming a widget shows up here at run time, not when
// compiling.
template <typename T> T *child(QWidget *page, const char *name)
{
    T *widget = page->findChild<T *>(QString::fromLatin1(name));
    if (!widget) qFatal("no widget %s", name);
    return widget;
}

// Both pages name their buttons alike, so the page passed in decides which one is found. Passing
// the whole tab would make the choice ambiguous.
QPushButton *sendButton(QWidget *page)
{
    return child<QPushButton>(page, "SendButton");
}

QPushButton *stopButton(QWidget *page)
{
    return child<QPushButton>(page, "StopButton");
}

// "Send" and "Stop" of a page as two letters: E enabled, D disabled.
QString buttons(QWidget *page)
{
    // "ED" means ready to send, "DE" a send of this page is running, and "DD" that this page has
    // nothing to press.
    return QString(sendButton(page)->isEnabled() ? 'E' : 'D') +
           QString(stopButton(page)->isEnabled() ? 'E' : 'D');
}

struct TabCounts
{
    int starts = 0;
    int errors = 0;
    int rangeErrors = 0;
    ulong sent = 0;
    // Starts below zero so that a reported time, even 0, can be told from no report.
    double lastTime = -1;
};

// Call this before the first click, because signals emitted earlier are not counted. Frame numbers
// are added up over all sends of the tab, so the total holds however the frames are split among
// reports, while only the latest time is kept.
void watch(UiTabSend &tab, TabCounts &counts)
{
    QObject::connect(&tab, &UiTabSend::start, [&counts] { ++counts.starts; });
    QObject::connect(&tab, &UiTabSend::sendErrorSignal, [&counts] { ++counts.errors; });
    QObject::connect(&tab, &UiTabSend::maxIdErrorSignal, [&counts] { ++counts.rangeErrors; });
    QObject::connect(&tab, &UiTabSend::sendSignal, [&counts](ulong n) { counts.sent += n; });
    QObject::connect(&tab, &UiTabSend::usedTimeSignal, [&counts](double t) { counts.lastTime = t; });
}

// The payload is fixed at two bytes; tests vary only the fields that steer a run. Values are not
// checked here, which lets tests add rows with 0 frames, 0 repetitions or an identifier beyond
// 0x7ff.
void addRow(UiTabSendTaskPage *page, quint32 id, int frames, int times, int interval)
{
    SendTask t;
    t.id = id;
    t.frames = frames;
    t.times = times;
    t.interval = interval;
    t.dataLen = 2;
    t.data[0] = 0x11;
    t.data[1] = 0x22;
    page->addTask(toTaskObj(t));
}

} // namespace

// Each test function runs between init() and cleanup() with a bus of its own. The bus is only
// opened there: a test starts the channels itself, or leaves them stopped to look at that state
// first.
class TestUiTabSend : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void baseSendArrivesOnTheOtherChannel();
    void buttonStates();
    void cyclicTaskRunRepeatsUntilStop();
    void orderlyTaskRunEndsByItself();
    void rowsWithoutFramesAreLeftOut();
    void stoppedSendLeavesNothingForTheNext();
    void rangeMessageIsForwarded();
    void vanishingAdapterFailsTheSend();
    void channelWindowCountsAndReports();

private:
    SendTabBus *m_bus = nullptr;
};

void TestUiTabSend::init()
{
    m_bus = new SendTabBus;
    QVERIFY(m_bus->open());
}

void TestUiTabSend::cleanup()
{
    // The tabs and windows are locals of the test functions, so they are gone before the bus
    // closes beneath them.
    m_bus->close();
    delete m_bus;
    m_bus = nullptr;
}

void TestUiTabSend::baseSendArrivesOnTheOtherChannel()
{
    QVERIFY(m_bus->start());
    UiTabSend tab(nullptr, 0);
    TabCounts counts;
    watch(tab, counts);
    // The channel was started past the tab, which is told here to bring its buttons up to date.
    // This matters because click() on a disabled button does nothing, and the test would then wait
    // for frames in vain.
    tab.onTaskChangeStatus();
    QWidget *base = tab.basePage();
    QCOMPARE(tab.tabPosition(), QTabWidget::South);
    QCOMPARE(tab.objectName(), QStringLiteral("UiTabSend"));
    QCOMPARE(tab.tabText(0), QStringLiteral("Base"));
    QCOMPARE(tab.tabText(1), QStringLiteral("Task"));

    child<QSpinBox>(base, "m_ctrlFrames")->setValue(3);
    child<QSpinBox>(base, "m_ctrlSendTimes")->setValue(2);
    // Index 1 makes the identifier count on. The data rule keeps its default, so all six frames
    // carry the same bytes.
    child<QComboBox>(base, "m_ctrlIdFlag")->setCurrentIndex(1);
    child<QLineEdit>(base, "m_ctrlId")->setText("7fe");
    child<QLineEdit>(base, "m_ctrlData")->setText("1 2 3");
    QCOMPARE(buttons(base), QStringLiteral("ED"));

    sendButton(base)->click();
    QList<VCI_CAN_OBJ> frames;
    // received() hands over the frames that came since its last call, so each try appends them
    // before the size is tested. The macro may evaluate the condition once more after success, so
    // it has to stay true: the list only grows, and ">=" leaves a surplus frame to the exact
    // comparison below.
    QTRY_VERIFY_WITH_TIMEOUT((frames << m_bus->received(), frames.size() >= 6 && buttons(base) == "ED"),
                             kTimeout);
    // Gives a surplus frame time to arrive; without the pause a seventh frame could go unnoticed.
    QTest::qWait(100);
    frames << m_bus->received();

    QCOMPARE(frames.size(), 6);
    // The identifier counts on from frame to frame and burst to burst, wrapping after 0x7ff.
    const quint32 ids[] = {0x7fe, 0x7ff, 0x000, 0x001, 0x002, 0x003};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(frames[i].ID, ids[i]);
        QCOMPARE(int(frames[i].DataLen), 3);
        QCOMPARE(int(frames[i].Data[2]), 3);
        QCOMPARE(int(frames[i].ExternFlag), 0);
    }
    // One click is one start, however many bursts follow, while the sent total counts frames: 3
    // frames in 2 bursts give 6.
    QCOMPARE(counts.starts, 1);
    QCOMPARE(counts.sent, 6ul);
    QVERIFY(counts.lastTime >= 0);
    QCOMPARE(counts.errors, 0);
    // Sending also rewrites the field to the bytes that went out, two digits each.
    QCOMPARE(child<QLineEdit>(base, "m_ctrlData")->text(), QStringLiteral("01 02 03"));
}

void TestUiTabSend::buttonStates()
{
    UiTabSend tab(nullptr, 0);
    QWidget *base = tab.basePage();
    QWidget *task = tab.taskPage();
    // Gives the task page a row, so that its Send button has something to run further down.
    tab.taskPage()->onAddTask();

    // Channel not started.
    tab.onTaskChangeStatus();
    QCOMPARE(buttons(base), QStringLiteral("DD"));
    tab.setCurrentIndex(1);
    QCOMPARE(buttons(task), QStringLiteral("DD"));
    tab.setCurrentIndex(0);

    // Started, nothing running.
    QVERIFY(m_bus->start());
    tab.onTaskChangeStatus();
    QCOMPARE(buttons(base), QStringLiteral("ED"));
    tab.setCurrentIndex(1);
    QCOMPARE(buttons(task), QStringLiteral("ED"));
    tab.setCurrentIndex(0);

    // A send from the base page runs (a long one: 1000 bursts 10 ms apart).
    child<QSpinBox>(base, "m_ctrlSendTimes")->setValue(1000);
    child<QSpinBox>(base, "m_ctrlInterval")->setValue(10);
    sendButton(base)->click();
    QTRY_COMPARE_WITH_TIMEOUT(buttons(base), QStringLiteral("DE"), kTimeout);
    // The running flag belongs to the channel and lives in the global settings, not in the page.
    // It is what a send on one page and the state of the other have in common.
    QVERIFY(UlGlobalSet::instance().channel[0].taskRunning);
    tab.setCurrentIndex(1);
    // The channel is busy, so this page may not send, and the run is not its own, so it may not
    // stop it either.
    QCOMPARE(buttons(task), QStringLiteral("DD"));
    tab.setCurrentIndex(0);
    stopButton(base)->click();
    // Stopping is awaited before going on. While the channel counts as busy, Send on the task page
    // is disabled and the click below would be lost.
    QTRY_COMPARE_WITH_TIMEOUT(buttons(base), QStringLiteral("ED"), kTimeout);
    QVERIFY(!UlGlobalSet::instance().channel[0].taskRunning);

    // A send from the task page runs (cycling until stopped).
    tab.setCurrentIndex(1);
    sendButton(task)->click();
    QTRY_COMPARE_WITH_TIMEOUT(buttons(task), QStringLiteral("DE"), kTimeout);
    tab.setCurrentIndex(0);
    QCOMPARE(buttons(base), QStringLiteral("DD"));
    tab.setCurrentIndex(1);
    stopButton(task)->click();
    QTRY_COMPARE_WITH_TIMEOUT(buttons(task), QStringLiteral("ED"), kTimeout);
    tab.setCurrentIndex(0);
    QCOMPARE(buttons(base), QStringLiteral("ED"));

    // Stopping the channel stops nothing else but leaves nothing to press.
    DevCan::instance().ResetCAN(0);
    // ResetCAN() acts on the device directly and this test has no window to pass the news on, so
    // the tab is told by hand.
    tab.onTaskChangeStatus();
    QCOMPARE(buttons(base), QStringLiteral("DD"));
}

void TestUiTabSend::cyclicTaskRunRepeatsUntilStop()
{
    QVERIFY(m_bus->start());
    UiTabSend tab(nullptr, 0);
    TabCounts counts;
    watch(tab, counts);
    UiTabSendTaskPage *task = tab.taskPage();
    addRow(task, 0x100, 1, 1, 5);
    addRow(task, 0x200, 1, 1, 5);
    tab.setCurrentIndex(1);
    // The test relies on strategy 1, under which the list repeats. Under the orderly one the run
    // would end after 2 frames and the wait for 20 would only time out.
    QCOMPARE(sendStrategy(0), 1);

    sendButton(task)->click();
    QList<VCI_CAN_OBJ> frames;
    // Far more frames than the two rows hold: the list is sent again and again.
    QTRY_VERIFY_WITH_TIMEOUT((frames << m_bus->received(), frames.size() >= 20), kTimeout);
    // Still running after ten rounds of the list, so the run does not end by itself.
    QCOMPARE(buttons(task), QStringLiteral("DE"));
    for (int i = 0; i < 20; ++i)
        QCOMPARE(frames[i].ID, i % 2 ? 0x200u : 0x100u);

    stopButton(task)->click();
    QTRY_COMPARE_WITH_TIMEOUT(buttons(task), QStringLiteral("ED"), kTimeout);
    QVERIFY(child<QPushButton>(task, "strategicButton")->isEnabled());
    // Nothing more goes out once the last frames in flight have arrived.
    QTest::qWait(300);
    // Empties what was still in flight when Stop came. Frames found after the second pause must
    // then have been sent after the stop.
    m_bus->received();
    QTest::qWait(300);
    QCOMPARE(m_bus->received().size(), 0);
    QCOMPARE(counts.errors, 0);
}

void TestUiTabSend::orderlyTaskRunEndsByItself()
{
    QVERIFY(m_bus->start());
    UiTabSend tab(nullptr, 0);
    TabCounts counts;
    watch(tab, counts);
    UiTabSendTaskPage *task = tab.taskPage();
    // Each row stands for 2 frames times 3 repetitions, 6 frames, so the run is 12 frames long.
    addRow(task, 0x10, 2, 3, 0);
    addRow(task, 0x20, 2, 3, 0);
    // The strategy is chosen before the run starts; it makes the difference between this run and
    // the cycling one.
    task->onStrategicOrder();
    tab.setCurrentIndex(1);

    sendButton(task)->click();
    QList<VCI_CAN_OBJ> frames;
    // Stop is never clicked, so the buttons returning to "ED" show that the run ended on its own.
    QTRY_VERIFY_WITH_TIMEOUT((frames << m_bus->received(), frames.size() >= 12 && buttons(task) == "ED"),
                             kTimeout);
    QTest::qWait(200);
    frames << m_bus->received();
    QCOMPARE(frames.size(), 12);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(frames[i].ID, i < 6 ? 0x10u : 0x20u);
    QCOMPARE(counts.sent, 12ul);

    // The same list can be sent again at once.
    sendButton(task)->click();
    // The list still holds the first 12 frames, so the second run is complete at 24.
    QTRY_VERIFY_WITH_TIMEOUT((frames << m_bus->received(), frames.size() >= 24 && buttons(task) == "ED"),
                             kTimeout);
    QCOMPARE(counts.starts, 2);
}

// A task file may hold rows with no frames or no repetitions: they send nothing and must not
// keep an orderly run from ending.
void TestUiTabSend::rowsWithoutFramesAreLeftOut()
{
    QVERIFY(m_bus->start());
    UiTabSend tab(nullptr, 0);
    TabCounts counts;
    watch(tab, counts);
    UiTabSendTaskPage *task = tab.taskPage();
    // Only this row can send: 2 frames once. The second has 0 frames and the third 0 repetitions,
    // so 2 frames are expected in all.
    addRow(task, 0x10, 2, 1, 0);
    addRow(task, 0x20, 0, 1, 0);
    addRow(task, 0x30, 1, 0, 0);
    task->onStrategicOrder();
    tab.setCurrentIndex(1);

    sendButton(task)->click();
    QList<VCI_CAN_OBJ> frames;
    QTRY_VERIFY_WITH_TIMEOUT((frames << m_bus->received(), frames.size() >= 2 && buttons(task) == "ED"),
                             kTimeout);
    QTest::qWait(200);
    frames << m_bus->received();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].ID, 0x10u);

    // Nothing to send at all: the page stays idle.
    task->table()->removeRow(0);
    sendButton(task)->click();
    // The two rows left yield nothing. The count is still 1 from the first run; a start with an
    // empty queue would make it 2.
    QCOMPARE(counts.starts, 1);
    QCOMPARE(buttons(task), QStringLiteral("ED"));
}

void TestUiTabSend::stoppedSendLeavesNothingForTheNext()
{
    QVERIFY(m_bus->start());
    UiTabSend tab(nullptr, 0);
    TabCounts counts;
    watch(tab, counts);
    tab.onTaskChangeStatus();
    QWidget *base = tab.basePage();

    // As fast as the device takes them, so the pipe is full when Stop comes.
    child<QSpinBox>(base, "m_ctrlFrames")->setValue(50);
    // 50 frames times 100000 bursts are 5 million frames, so the send cannot be over before Stop
    // is clicked.
    child<QSpinBox>(base, "m_ctrlSendTimes")->setValue(100000);
    child<QLineEdit>(base, "m_ctrlId")->setText("111");
    sendButton(base)->click();
    QTRY_VERIFY_WITH_TIMEOUT(counts.sent > 500, kTimeout);
    stopButton(base)->click();
    QTRY_COMPARE_WITH_TIMEOUT(buttons(base), QStringLiteral("ED"), kTimeout);
    QTest::qWait(300);
    // Drops the frames of the first send that had already reached the other channel. What turns up
    // later with 0x111 was left behind on the sending side.
    m_bus->received();

    child<QSpinBox>(base, "m_ctrlFrames")->setValue(1);
    child<QSpinBox>(base, "m_ctrlSendTimes")->setValue(1);
    child<QLineEdit>(base, "m_ctrlId")->setText("555");
    sendButton(base)->click();
    QList<VCI_CAN_OBJ> frames;
    QTRY_VERIFY_WITH_TIMEOUT((frames << m_bus->received(), !frames.isEmpty() && buttons(base) == "ED"),
                             kTimeout);
    QTest::qWait(300);
    frames << m_bus->received();
    // A leftover of the first send would show as a second frame or as the first one with the wrong
    // identifier, so both the number and the identifier are checked.
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first().ID, 0x555u);
}

void TestUiTabSend::rangeMessageIsForwarded()
{
    QVERIFY(m_bus->start());
    UiTabSend tab(nullptr, 0);
    TabCounts counts;
    watch(tab, counts);
    tab.onTaskChangeStatus();
    child<QLineEdit>(tab.basePage(), "m_ctrlId")->setText("800");
    sendButton(tab.basePage())->click();
    // Compared without waiting: the refusal is reported while click() is still running.
    QCOMPARE(counts.rangeErrors, 1);

    addRow(tab.taskPage(), 0x900, 1, 1, 0);
    tab.setCurrentIndex(1);
    sendButton(tab.taskPage())->click();
    // The count goes on from 1 to 2, so both pages report through the same signal of the tab.
    QCOMPARE(counts.rangeErrors, 2);
    // Leaves time for a send that was started in spite of the refusal to show itself.
    QTest::qWait(100);
    QCOMPARE(counts.starts, 0);
    QCOMPARE(m_bus->received().size(), 0);
}

void TestUiTabSend::vanishingAdapterFailsTheSend()
{
    QVERIFY(m_bus->start());
    UiTabSend tab(nullptr, 0);
    TabCounts counts;
    watch(tab, counts);
    UiTabSendTaskPage *task = tab.taskPage();
    addRow(task, 0x100, 1, 1, 5);
    tab.setCurrentIndex(1);
    sendButton(task)->click();
    // Waits until frames have gone out, so that the adapter vanishes under a running send and not
    // before its start.
    QTRY_VERIFY_WITH_TIMEOUT(counts.sent > 0, kTimeout);

    m_bus->adapter().unplugAfter(std::chrono::milliseconds(0));
    QTRY_COMPARE_WITH_TIMEOUT(counts.errors, 1, kTimeout);
    // Stop is not clicked in this test, so its going disabled shows that the failure itself ended
    // the run.
    QTRY_COMPARE_WITH_TIMEOUT(stopButton(task)->isEnabled(), false, kTimeout);
}

void TestUiTabSend::channelWindowCountsAndReports()
{
    // Collects icon, title and text of the messages the window raises. It is declared before the
    // window and so outlives it.
    MessageLog messages;
    UiMdiChildCanGen window(nullptr, 0); // starts channel 0 itself
    // The window starts only its own channel. The receiving end has to be started here, since this
    // test does not call m_bus->start().
    QVERIFY(DevCan::instance().StartCAN(1) == 1);
    m_bus->received();
    UiTabSend *tab = window.sendTab();
    QVERIFY(tab);
    QCOMPARE(window.splitter()->indexOf(window.frameTable()), 0);
    // The send area is the last pane, under the table and its signal panel.
    QCOMPARE(window.splitter()->indexOf(tab), window.splitter()->count() - 1);
    QWidget *base = tab->basePage();
    // Nobody called onTaskChangeStatus() here: the window itself brought its tab up to date.
    QCOMPARE(buttons(base), QStringLiteral("ED"));

    child<QSpinBox>(base, "m_ctrlFrames")->setValue(3);
    child<QSpinBox>(base, "m_ctrlSendTimes")->setValue(2);
    sendButton(base)->click();
    QTRY_VERIFY_WITH_TIMEOUT(window.sendFrames() == 6 && buttons(base) == "ED", kTimeout);
    QVERIFY(window.usedTime() >= 0.0);

    child<QLineEdit>(base, "m_ctrlId")->setText("800");
    sendButton(base)->click();
    // The refusal that the tab only signals becomes one message in the window, and it is there
    // when click() returns.
    QCOMPARE(messages.entries.size(), 1);
    QCOMPARE(messages.entries[0].icon, QMessageBox::Critical);
    QCOMPARE(messages.entries[0].title, QStringLiteral("Error"));
    QVERIFY(messages.entries[0].text.startsWith("Frame ID exceeded."));

    // The identifier format reaches the task page through the window.
    SendTask row;
    row.id = 0x7ff;
    tab->taskPage()->addTask(toTaskObj(row));
    // The item is kept over both format changes, so the page has to rewrite its text in place; a
    // replaced item would leave this pointer dangling.
    QTableWidgetItem *id = tab->taskPage()->table()->item(0, UiTabSendTaskPage::ColId);
    UlGlobalSet::instance().idFormat = UlGlobalSet::IdAlignLeft;
    // Setting the global value tells nobody, so the signal has to follow it. Left aligned, the 11
    // bits of 0x7ff move up by 5 in a 16-bit field: 0x7ff << 5 is 0xffe0.
    emit window.idFormatChangedSignal();
    QCOMPARE(id->text(), QStringLiteral("ffe0"));
    UlGlobalSet::instance().idFormat = UlGlobalSet::IdAlignRight;
    emit window.idFormatChangedSignal();
    QCOMPARE(id->text(), QStringLiteral("07ff"));

    // Stopping the channel stops a running send and leaves nothing to press.
    child<QLineEdit>(base, "m_ctrlId")->setText("123");
    child<QSpinBox>(base, "m_ctrlSendTimes")->setValue(100000);
    // 100000 bursts 5 ms apart take over 8 minutes, so the send is surely running when the channel
    // stops.
    child<QSpinBox>(base, "m_ctrlInterval")->setValue(5);
    sendButton(base)->click();
    QTRY_COMPARE_WITH_TIMEOUT(buttons(base), QStringLiteral("DE"), kTimeout);
    emit window.tools()->channelStopSignal();
    // These are plain comparisons without retries: device, buttons and running flag must be
    // settled when the signal returns.
    QVERIFY(!DevCan::instance().isStarted(0));
    QCOMPARE(buttons(base), QStringLiteral("DD"));
    QVERIFY(!UlGlobalSet::instance().channel[0].taskRunning);
    QTest::qWait(100); // counts the thread reported before it stopped
    const ulong sent = window.sendFrames();
    QTest::qWait(300);
    // At 5 ms a burst, a send still alive would have added dozens of bursts in this pause.
    QCOMPARE(window.sendFrames(), sent);

    emit window.tools()->channelStartSignal();
    QCOMPARE(buttons(base), QStringLiteral("ED"));

    // A failed transmit shows its message and ends the send.
    sendButton(base)->click();
    QTRY_VERIFY_WITH_TIMEOUT(window.sendFrames() > sent, kTimeout);
    m_bus->adapter().unplugAfter(std::chrono::milliseconds(0));
    // The log already holds the message about the range, so the new text is searched for among all
    // entries.
    QTRY_VERIFY_WITH_TIMEOUT(messages.texts().contains("Send failed."), kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(stopButton(base)->isEnabled(), false, kTimeout);
}

TRELLMON_TEST_MAIN(TestUiTabSend)
#include "tst_uitabsend.moc"
