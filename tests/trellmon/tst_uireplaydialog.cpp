// The replay dialog on the real device path: a stored recording goes out on a started channel
// through that channel's send path, shows in its window as sent frames and arrives on the
// other channel of the emulated bus; the channel's own sends wait meanwhile.
#include "channel/uimdichildcangen.h"
#include "replay/replayengine.h"
#include "replay/uireplaydialog.h"
#include "sendtab/uitabsend.h"
#include "sendtab/uitabsendbasepage.h"
#include "sendtab/uitabsendtaskpage.h"
#include "sendtabfixture.h"
#include "testsupport.h"
#include "ulbuffer.h"
#include "ulglobalset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Upper bound in milliseconds for the polling waits. Each wait ends as soon as its condition
// holds, so the full time passes only before a failure.
const int kTimeout = 10000;

// Finds a descendant by type and object name. A miss aborts the whole run through qFatal, so
// callers can use the result without a null check; renaming a widget in the dialog or the send
// pages ends up here.
template <typename T> T *child(QWidget *w, const char *name)
{
    T *widget = w->findChild<T *>(QString::fromLatin1(name));
    if (!widget) qFatal("no widget %s", name);
    return widget;
}

// A recording of count frames, identifiers 0x100 + i % 4, gapMs apart.
void fill(UlBuffer &buffer, int count, int gapMs)
{
    // Well above the largest recording used here (200 frames), so no frame is pushed out while
    // filling.
    buffer.setMaxCount(10000);
    buffer.reset();
    for (int i = 0; i < count; ++i) {
        VCI_CAN_OBJ f{};
        f.ID = 0x100u + uint32_t(i % 4);
        // Stamps count tenths of a millisecond: with gapMs 5, frames 0, 1 and 2 get 1, 51 and 101.
        f.TimeStamp = uint32_t(1 + i * gapMs * 10);
        f.DataLen = 1;
        f.Data[0] = uint8_t(i);
        buffer.addFrame(&f, 1, false);
    }
}

} // namespace

class TestUiReplayDialog : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_bus = new SendTabBus;
        QVERIFY(m_bus->open());
    }
    // A test's dialogs, windows and tabs are locals, so they are destroyed before the bus under
    // them is closed here.
    void cleanup()
    {
        m_bus->close();
        delete m_bus;
        m_bus = nullptr;
    }

    void replayShowsInTheLiveWindow();
    void stopAndTheChannelsOwnStop();
    void badIdentifiersAndNoTarget();
    void parseIds_data();
    void parseIds();

private:
    SendTabBus *m_bus = nullptr;
};

// Covers the whole path of one filtered replay: the dialog's own state, the lock on the channel's
// pages, the window's buffer and the far end of the bus.
void TestUiReplayDialog::replayShowsInTheLiveWindow()
{
    MessageLog messages;
    UiMdiChildCanGen window(nullptr, 0); // starts channel 0
    // The window starts only its own channel; channel 1 must be running too, or nothing could
    // arrive at the other end.
    QVERIFY(DevCan::instance().StartCAN(1) == 1);
    // Drops whatever was received up to now, so that the count at the end covers the replay alone.
    m_bus->received();
    UlBuffer source;
    fill(source, 40, 5);

    UiReplayDialog dialog(&source, QStringLiteral("capture.asc"),
                          {{0, window.windowTitle(), window.sendTab()}});
    QVERIFY(child<QLabel>(&dialog, "sourceLabel")->text().contains("capture.asc"));
    QVERIFY(child<QLabel>(&dialog, "sourceLabel")->text().contains("40"));
    QCOMPARE(child<QComboBox>(&dialog, "targetCombo")->currentText(), window.windowTitle());
    // Identifiers are hexadecimal with or without 0x. Frames with i % 4 equal to 1 or 3 pass,
    // which is 20 of the 40.
    child<QLineEdit>(&dialog, "idsEdit")->setText("101, 0x103");
    child<QPushButton>(&dialog, "startButton")->click();
    QVERIFY(dialog.isPlaying());
    QVERIFY(!child<QPushButton>(&dialog, "startButton")->isEnabled());
    QVERIFY(child<QPushButton>(&dialog, "stopButton")->isEnabled());
    // The channel's own pages wait while the replay runs.
    QWidget *base = window.sendTab()->basePage();
    QVERIFY(!child<QPushButton>(base, "SendButton")->isEnabled());

    // The replay runs from the event loop, which this wait keeps turning. 40 frames 5 ms apart
    // span about 195 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isPlaying(), kTimeout);
    QCOMPARE(child<QLabel>(&dialog, "statusLabel")->text(), QStringLiteral("Done: 20 frames sent."));
    // The bar's full value is 1000 whatever the number of frames.
    QCOMPARE(child<QProgressBar>(&dialog, "progressBar")->value(), 1000);
    QVERIFY(child<QPushButton>(&dialog, "startButton")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(window.sendFrames(), ulong(20), kTimeout);
    QVERIFY(child<QPushButton>(base, "SendButton")->isEnabled());

    // In the window's buffer as sent frames, and on the other channel of the bus.
    UlBuffer &live = UlBuffer::instance(0);
    int sent = 0;
    for (int i = 0; i < live.count(); ++i) {
        UlCanObj o;
        QVERIFY(live.getObj(i, o));
        if (UlBuffer::isSendFrame(&o.frame)) {
            // The filter leaves 0x101 and 0x103 in turn, so even positions must be 0x101 and odd
            // ones 0x103; a swapped or lost frame breaks the pattern.
            QCOMPARE(o.frame.ID, sent % 2 ? 0x103u : 0x101u);
            ++sent;
        }
    }
    QCOMPARE(sent, 20);
    QList<VCI_CAN_OBJ> got;
    // Each call to received() hands over only what came since the last one, so every poll appends
    // to got before the size is tested.
    QTRY_VERIFY_WITH_TIMEOUT((got << m_bus->received(), got.size() >= 20), kTimeout);
    QCOMPARE(got.size(), 20);
    QCOMPARE(messages.entries.size(), 0);
}

// Ends a running replay in two ways, from the dialog and from the channel's own page, and checks
// that the channel is free again afterwards.
void TestUiReplayDialog::stopAndTheChannelsOwnStop()
{
    MessageLog messages;
    QVERIFY(m_bus->start());
    UiTabSend tab(nullptr, 0);
    UlBuffer source;
    fill(source, 200, 20); // 4 s

    UiReplayDialog dialog(&source, QStringLiteral("long"), {{0, QStringLiteral("CAN0"), &tab}});
    // With looping on, the replay never runs out by itself, so only a stop can explain its end
    // further down.
    child<QCheckBox>(&dialog, "loopCheck")->setChecked(true);
    child<QPushButton>(&dialog, "startButton")->click();
    QTest::qWait(200);
    const int progress = child<QProgressBar>(&dialog, "progressBar")->value();
    // 200 ms of about 4 s puts the bar near 50 of 1000; the wide limits leave room for a slow
    // machine.
    QVERIFY2(progress > 0 && progress < 1000, qPrintable(QString::number(progress)));
    // A second sender on the same channel is refused while one runs.
    QVERIFY(!tab.beginExternalSend());
    child<QPushButton>(&dialog, "stopButton")->click();
    // Checked without waiting: the dialog's own Stop takes effect within the click.
    QVERIFY(!dialog.isPlaying());
    QVERIFY(child<QLabel>(&dialog, "statusLabel")->text().startsWith("Stopped: "));
    // Discards the frames sent before Stop. The 100 ms that follow would hold about five more at
    // 20 ms spacing if the replay still ran.
    m_bus->received();
    QTest::qWait(100);
    QVERIFY(m_bus->received().isEmpty()); // nothing follows Stop

    // Stop on the channel's own page (or a failed send) ends the replay too.
    child<QPushButton>(&dialog, "startButton")->click();
    QVERIFY(dialog.isPlaying());
    QWidget *taskPage = tab.taskPage();
    tab.setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(taskPage, "StopButton")->isEnabled(), kTimeout);
    child<QPushButton>(taskPage, "StopButton")->click();
    // The stop was made on the tab, not in the dialog, so the dialog's reaction is waited for
    // here.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isPlaying(), kTimeout);
    QVERIFY(!tab.externalSendActive());
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(taskPage, "SendButton")->isEnabled(), kTimeout);
    QCOMPARE(messages.entries.size(), 0);
}

// Three refusals, each with a dialog of its own: a bad filter, a busy channel and an empty target
// list.
void TestUiReplayDialog::badIdentifiersAndNoTarget()
{
    MessageLog messages;
    QVERIFY(m_bus->start());
    UiTabSend tab(nullptr, 0);
    UlBuffer source;
    fill(source, 4, 1);
    {
        UiReplayDialog dialog(&source, QStringLiteral("x"), {{0, QStringLiteral("CAN0"), &tab}});
        // One bad entry refuses the whole filter although 100 is valid, and the message quotes the
        // entry at fault.
        child<QLineEdit>(&dialog, "idsEdit")->setText("100 12G");
        child<QPushButton>(&dialog, "startButton")->click();
        QVERIFY(!dialog.isPlaying());
        QCOMPARE(messages.entries.size(), 1);
        QCOMPARE(messages.entries[0].title, QStringLiteral("Replay"));
        QVERIFY(messages.entries[0].text.startsWith("\"12G\" is not an identifier"));
    }
    {
        // A page's own send holds the channel.
        tab.taskPage()->onAddTask();
        UlGlobalSet::instance().channel[0].sendStrategy = 1;
        tab.setCurrentIndex(1);
        child<QPushButton>(tab.taskPage(), "SendButton")->click();
        UiReplayDialog dialog(&source, QStringLiteral("x"), {{0, QStringLiteral("CAN0"), &tab}});
        // The button can still be pressed while the channel is busy; the refusal comes at the
        // click, as a message.
        child<QPushButton>(&dialog, "startButton")->click();
        QVERIFY(!dialog.isPlaying());
        // The log still holds the entry from the first block, hence last() and not index 0.
        QCOMPARE(messages.entries.last().text,
                 QStringLiteral("Channel CAN0 is sending. Stop its send first."));
        // Ends the page's send before the next block and before the tab is destroyed.
        tab.onStop();
    }
    {
        // Without targets the dialog says so in its status line and keeps Start disabled from the
        // beginning.
        UiReplayDialog dialog(&source, QStringLiteral("x"), {});
        QVERIFY(!child<QPushButton>(&dialog, "startButton")->isEnabled());
        QCOMPARE(child<QLabel>(&dialog, "statusLabel")->text(),
                 QStringLiteral("There is no started channel to send on."));
    }
}

// For rows that must fail, ids is the set expected after the failure: empty, even where an earlier
// entry was valid, as 100 is in "100 xyz".
void TestUiReplayDialog::parseIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<quint32>>("ids");
    QTest::newRow("empty: all") << "" << true << QList<quint32>{};
    QTest::newRow("blanks and commas")
        << " 100,7ff ;0x18FEF100 " << true << QList<quint32>{0x100, 0x7ff, 0x18FEF100};
    QTest::newRow("not hex") << "100 xyz" << false << QList<quint32>{};
    // 0x20000000 is one more than 0x1FFFFFFF, the largest 29-bit identifier.
    QTest::newRow("beyond 29 bits") << "20000000" << false << QList<quint32>{};
}

void TestUiReplayDialog::parseIds()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QList<quint32>, ids);
    QSet<quint32> got;
    QString bad;
    QCOMPARE(UiReplayDialog::parseIds(text, &got, &bad), ok);
    // Compared as sets, so the order of the entries does not matter.
    QCOMPARE(got, QSet<quint32>(ids.begin(), ids.end()));
}

QTEST_MAIN(TestUiReplayDialog)
#include "tst_uireplaydialog.moc"
