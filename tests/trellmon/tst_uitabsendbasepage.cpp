// The base page's form: what task it builds from the fields and how it rewrites them.
#include "canobj.h"
#include "sendtab/sendtask.h"
#include "sendtab/sendtext.h"
#include "sendtab/uitabsendbasepage.h"
#include "ulglobalset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "testsupport.h"

namespace {

// What the page hands out when asked to send. No device takes part in these tests: the page only
// builds a queue and signals it, and the queue is kept here for inspection.
struct Sent
{
    int starts = 0;
    int rangeErrors = 0;
    // The queue of the latest start, empty until there is one. Tests compare starts first, because
    // first() on an empty queue is not allowed.
    taskQueue queue;
};

// The slots run inside startSendNowData(), so the counts can be compared on the very next line
// without waiting for events.
void watch(UiTabSendBasePage &page, Sent &sent)
{
    QObject::connect(&page, &UiTabSendBasePage::start, [&sent](taskQueue queue) {
        ++sent.starts;
        sent.queue = queue;
    });
    QObject::connect(&page, &UiTabSendBasePage::maxIdErrorSignal, [&sent] { ++sent.rangeErrors; });
}

// The lookup needs both the object name and the widget type to fit. If it fails the program ends
// at once, so a null pointer never reaches a test.
template <typename T> T *child(QWidget &page, const char *name)
{
    T *widget = page.findChild<T *>(QString::fromLatin1(name));
    if (!widget) qFatal("no widget %s", name);
    return widget;
}

// Changes a setting shared by the whole process and tells no page about it. The test that needs
// left alignment therefore calls this before it creates its page.
void setLeftAligned(bool left)
{
    UlGlobalSet::instance().idFormat = left ? UlGlobalSet::IdAlignLeft : UlGlobalSet::IdAlignRight;
}

} // namespace

class TestUiTabSendBasePage : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so left alignment set by one cannot leak
    // into the next.
    void init() { setLeftAligned(false); }
    void cleanupTestCase() { setLeftAligned(false); }

    void formStartsAsSpecified();
    void buildsTheTaskFromTheForm();
    void dataFieldShowsWhatIsSent_data();
    void dataFieldShowsWhatIsSent();
    void identifierRange_data();
    void identifierRange();
    void leftAlignedIdentifiersAreMasked_data();
    void leftAlignedIdentifiersAreMasked();
    void formatSwitch();
    void identifierTakesHexDigitsOnly();
};

void TestUiTabSendBasePage::formStartsAsSpecified()
{
    UiTabSendBasePage page(nullptr, 0);
    auto *frames = child<QSpinBox>(page, "m_ctrlFrames");
    auto *interval = child<QSpinBox>(page, "m_ctrlInterval");
    auto *times = child<QSpinBox>(page, "m_ctrlSendTimes");
    QCOMPARE(frames->value(), 1);
    QCOMPARE(frames->minimum(), 1);
    QCOMPARE(frames->maximum(), 9999);
    QCOMPARE(interval->value(), 0);
    QCOMPARE(interval->maximum(), 99999999);
    QCOMPARE(times->value(), 1);
    QCOMPARE(times->maximum(), 999999999);
    for (QSpinBox *spin : {frames, interval, times})
        QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);

    QCOMPARE(child<QLineEdit>(page, "m_ctrlId")->text(), QStringLiteral("0000"));
    // Four hex digits hold any standard identifier in both alignments: right aligned up to 07ff,
    // left aligned up to ffe0.
    QCOMPARE(child<QLineEdit>(page, "m_ctrlId")->maxLength(), 4);
    QCOMPARE(child<QLineEdit>(page, "m_ctrlData")->text(), QStringLiteral("00 01 02 03 04 05 06 07"));
    // Room for 8 bytes: 16 hex digits and 7 spaces between them make 23.
    QCOMPARE(child<QLineEdit>(page, "m_ctrlData")->maxLength(), 23);

    auto *mode = child<QComboBox>(page, "m_ctrlSendMode");
    QCOMPARE(mode->count(), 4);
    QCOMPARE(mode->currentText(), QStringLiteral("Normal Send"));
    // The item data has to equal the index, because this number ends up in the task.
    QCOMPARE(mode->itemData(3).toInt(), 3);
    QCOMPARE(mode->itemText(2), QStringLiteral("Send & Receive"));
    QCOMPARE(child<QComboBox>(page, "m_ctrlIdFlag")->currentText(), QStringLiteral("Fixed"));
    QCOMPARE(child<QComboBox>(page, "m_ctrlDataFlag")->itemData(1).toInt(), 1);
    QCOMPARE(child<QComboBox>(page, "m_ctrlType")->currentText(), QStringLiteral("Data Frame"));
    QCOMPARE(child<QComboBox>(page, "m_ctrlFormat")->currentText(), QStringLiteral("Standard Frame"));
    QVERIFY(child<QPushButton>(page, "SendButton"));
    QVERIFY(child<QPushButton>(page, "StopButton"));
}

void TestUiTabSendBasePage::buildsTheTaskFromTheForm()
{
    UiTabSendBasePage page(nullptr, 0);
    Sent sent;
    watch(page, sent);
    // The numbers differ from the defaults and from each other, so swapped or ignored fields show
    // up below.
    child<QSpinBox>(page, "m_ctrlFrames")->setValue(3);
    child<QSpinBox>(page, "m_ctrlInterval")->setValue(250);
    child<QSpinBox>(page, "m_ctrlSendTimes")->setValue(7);
    child<QComboBox>(page, "m_ctrlIdFlag")->setCurrentIndex(1);
    child<QComboBox>(page, "m_ctrlDataFlag")->setCurrentIndex(1);
    child<QComboBox>(page, "m_ctrlType")->setCurrentIndex(1);
    // The format has to be set before the identifier is filled in. The standard format allows only
    // 4 characters, and the field would cut "1abcdef" down to "1abc".
    child<QComboBox>(page, "m_ctrlFormat")->setCurrentIndex(1);
    child<QComboBox>(page, "m_ctrlSendMode")->setCurrentIndex(2);
    child<QLineEdit>(page, "m_ctrlId")->setText("1abcdef");
    child<QLineEdit>(page, "m_ctrlData")->setText("a1 b2");

    // Called directly instead of through the Send button, whose state depends on a running
    // channel.
    page.startSendNowData();
    QCOMPARE(sent.starts, 1);
    QCOMPARE(sent.queue.size(), 1);
    const taskObj &obj = sent.queue.first();
    // The task holds one list with a single frame although 3 frames are asked for: count, interval
    // and repetitions travel as numbers with the task, not as copies of the frame.
    QCOMPARE(obj.size(), 1);
    QCOMPARE(obj.at(0).size(), 1);

    const SendTask t = fromTaskObj(obj);
    QCOMPARE(t.frames, 3);
    QCOMPARE(t.interval, 250);
    QCOMPARE(t.times, 7);
    QCOMPARE(t.idRule, 1);
    QCOMPARE(t.dataRule, 1);
    QCOMPARE(t.remote, quint8(1));
    QCOMPARE(t.extended, quint8(1));
    QCOMPARE(t.sendType, quint8(2));
    QCOMPARE(t.id, 0x1abcdefu);
    QCOMPARE(t.dataLen, quint8(2));
    QCOMPARE(t.data[0], quint8(0xa1));
    QCOMPARE(t.data[1], quint8(0xb2));
    // The form started with 02 in this place. Bytes that are not typed go out as zero and do not
    // keep an earlier value.
    QCOMPARE(t.data[2], quint8(0));

    const CanObj frame = obj.at(0).at(0);
    QCOMPARE(frame.TimeStamp, 0u);
}

void TestUiTabSendBasePage::dataFieldShowsWhatIsSent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("length");

    // The text is split at spaces. Of "123" only the last two digits count, giving 23, "zz" is no
    // hex number and is dropped, and "4" becomes 04, so 2 bytes remain.
    QTest::newRow("123 zz 4") << "123 zz 4"
                              << "23 04" << 2;
    QTest::newRow("pieces 1 2 3") << "1 2 3"
                                  << "01 02 03" << 3;
    // Empty data is no error: the frame is sent with length 0.
    QTest::newRow("empty") << ""
                           << "" << 0;
}

void TestUiTabSendBasePage::dataFieldShowsWhatIsSent()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, length);

    UiTabSendBasePage page(nullptr, 0);
    Sent sent;
    watch(page, sent);
    child<QLineEdit>(page, "m_ctrlData")->setText(typed);
    page.startSendNowData();
    QCOMPARE(sent.starts, 1);
    // The field is rewritten in the same call that queues the task, so form and frame agree
    // afterwards.
    QCOMPARE(child<QLineEdit>(page, "m_ctrlData")->text(), shown);
    QCOMPARE(int(fromTaskObj(sent.queue.first()).dataLen), length);
}

void TestUiTabSendBasePage::identifierRange_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("accepted");

    // Each limit is tested together with its neighbour. Standard identifiers have 11 bits, the
    // largest being 0x7ff, and extended ones 29 bits, the largest being 0x1fffffff.
    QTest::newRow("standard 7ff") << 0 << "7ff" << true;
    QTest::newRow("standard 800") << 0 << "800" << false;
    QTest::newRow("extended 1fffffff") << 1 << "1fffffff" << true;
    QTest::newRow("extended 20000000") << 1 << "20000000" << false;
    QTest::newRow("empty is 0") << 0 << "" << true;
}

void TestUiTabSendBasePage::identifierRange()
{
    QFETCH(int, format);
    QFETCH(QString, id);
    QFETCH(bool, accepted);

    UiTabSendBasePage page(nullptr, 0);
    Sent sent;
    watch(page, sent);
    // Comes before the identifier because it sets the field's length: at 4 characters "1fffffff"
    // would be cut to "1fff" and the row would test another number.
    child<QComboBox>(page, "m_ctrlFormat")->setCurrentIndex(format);
    child<QLineEdit>(page, "m_ctrlId")->setText(id);
    // Deliberately not in the form the page writes. An accepted send would turn it into "01 02",
    // so finding it unchanged below proves that a refusal comes before any rewriting.
    child<QLineEdit>(page, "m_ctrlData")->setText("1 2");

    page.startSendNowData();
    QCOMPARE(sent.starts, accepted ? 1 : 0);
    // Exactly one of the two signals is sent for each attempt, never both and never none.
    QCOMPARE(sent.rangeErrors, accepted ? 0 : 1);
    if (accepted) {
        QCOMPARE(fromTaskObj(sent.queue.first()).id, sendIdFromText(id));
    } else {
        // A refused send leaves the form as the user typed it.
        QCOMPARE(child<QLineEdit>(page, "m_ctrlData")->text(), QStringLiteral("1 2"));
        QCOMPARE(child<QLineEdit>(page, "m_ctrlId")->text(), id);
    }
}

void TestUiTabSendBasePage::leftAlignedIdentifiersAreMasked_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<quint32>("queued");

    // A standard identifier fills the upper 11 of 16 bits, so the low 5 are cleared: ffff becomes
    // ffe0, and 1 lies wholly in the cleared part and becomes 0.
    QTest::newRow("standard ffff") << 0 << "ffff"
                                   << "ffe0" << 0xffe0u;
    QTest::newRow("standard 1") << 0 << "1"
                                << "0000" << 0u;
    // An extended identifier fills the upper 29 of 32 bits, so only the low 3 are cleared:
    // ffffffff becomes fffffff8 and 123 becomes 120.
    QTest::newRow("extended ffffffff") << 1 << "ffffffff"
                                       << "fffffff8" << 0xfffffff8u;
    QTest::newRow("extended 123") << 1 << "123"
                                  << "00000120" << 0x120u;
}

void TestUiTabSendBasePage::leftAlignedIdentifiersAreMasked()
{
    QFETCH(int, format);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(quint32, queued);

    setLeftAligned(true);
    UiTabSendBasePage page(nullptr, 0);
    Sent sent;
    watch(page, sent);
    child<QComboBox>(page, "m_ctrlFormat")->setCurrentIndex(format);
    child<QLineEdit>(page, "m_ctrlId")->setText(typed);

    page.startSendNowData();
    // Left-aligned numbers lie far above 0x7ff, yet none is refused: bits outside the identifier
    // are masked away and not taken for a range error.
    QCOMPARE(sent.rangeErrors, 0);
    QCOMPARE(sent.starts, 1);
    QCOMPARE(child<QLineEdit>(page, "m_ctrlId")->text(), shown);
    // The queue carries the masked number still left aligned, 0xffe0 for the first row and not
    // 0x7ff.
    QCOMPARE(fromTaskObj(sent.queue.first()).id, queued);
}

void TestUiTabSendBasePage::formatSwitch()
{
    UiTabSendBasePage page(nullptr, 0);
    auto *format = child<QComboBox>(page, "m_ctrlFormat");
    auto *id = child<QLineEdit>(page, "m_ctrlId");

    id->setText("7ff");
    // Changing the format rewrites the identifier at once, without a send: the number stays and is
    // padded to the new width.
    format->setCurrentIndex(1);
    QCOMPARE(id->text(), QStringLiteral("000007ff"));
    QCOMPARE(id->maxLength(), 8);
    format->setCurrentIndex(0);
    QCOMPARE(id->text(), QStringLiteral("07ff"));
    QCOMPARE(id->maxLength(), 4);

    // The low digits survive the way back, not the first four.
    format->setCurrentIndex(1);
    id->setText("12345678");
    format->setCurrentIndex(0);
    QCOMPARE(id->text(), QStringLiteral("5678"));

    // Beyond a signed 32-bit value the text reads as 0.
    format->setCurrentIndex(1);
    id->setText("ffffffff");
    format->setCurrentIndex(0);
    format->setCurrentIndex(1);
    // Going to the standard format leaves only ffff of the eight digits. The way back pads with
    // zeros and cannot restore what was cut off.
    QCOMPARE(id->text(), QStringLiteral("0000ffff"));
    id->setText("ffffffff");
    format->setCurrentIndex(0);
    QCOMPARE(id->text(), QStringLiteral("ffff"));
}

void TestUiTabSendBasePage::identifierTakesHexDigitsOnly()
{
    UiTabSendBasePage page(nullptr, 0);
    auto *id = child<QLineEdit>(page, "m_ctrlId");
    // The field starts as "0000", which fills its 4 characters, so typed keys would find no room.
    id->clear();
    // Real key presses are needed here, since setText() would bypass the check of the single
    // characters.
    QTest::keyClicks(id, "1g2z3");
    QCOMPARE(id->text(), QStringLiteral("123"));
    id->clear();
    QTest::keyClicks(id, "A1b2c3");
    // Input stops at the fourth digit, and the letters keep the case in which they were typed.
    QCOMPARE(id->text(), QStringLiteral("A1b2"));
}

TRELLMON_TEST_MAIN(TestUiTabSendBasePage)
#include "tst_uitabsendbasepage.moc"
