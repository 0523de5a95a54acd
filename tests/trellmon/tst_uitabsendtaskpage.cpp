// The task page: its rows, the cell editors, sending the list and the identifier format.
#include "sendtab/sendtask.h"
#include "sendtab/uctabsendtaskdelegate.h"
#include "sendtab/uitabsend.h"
#include "sendtab/uitabsendbasepage.h"
#include "sendtab/uitabsendtaskpage.h"
#include "ulglobalset.h"
#include "ulnamemapping.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>

#include "testsupport.h"

namespace {

using Page = UiTabSendTaskPage;

// Filled by the lambdas that watch() connects. The two counters add up over the whole test, while
// queue holds just what the latest start signal carried.
struct Sent
{
    int starts = 0;
    int rangeErrors = 0;
    taskQueue queue;
};

// Both connections capture sent by reference and last as long as the page, so sent has to be alive
// whenever the page emits. Call this before the action under test, because earlier signals are not
// counted.
void watch(Page &page, Sent &sent)
{
    QObject::connect(&page, &Page::start, [&sent](taskQueue queue) {
        ++sent.starts;
        sent.queue = queue;
    });
    QObject::connect(&page, &Page::maxIdErrorSignal, [&sent] { ++sent.rangeErrors; });
}

// The format is process-wide state, not a property of a page. Changing it here sends no signal, so
// a test that wants existing rows converted must also emit idFormatChangedSignal.
void setLeftAligned(bool left)
{
    UlGlobalSet::instance().idFormat = left ? UlGlobalSet::IdAlignLeft : UlGlobalSet::IdAlignRight;
}

// A cell without an item reads as an empty string, so comparing with "" does not tell an absent
// item from an empty one.
QString cell(Page &page, int row, int column)
{
    QTableWidgetItem *item = page.table()->item(row, column);
    return item ? item->text() : QString();
}

// Reads what is stored behind the shown text, under Qt::UserRole. An absent item gives an invalid
// QVariant, which toInt() turns into 0, so a check for 0 alone does not prove that the item
// exists.
QVariant value(Page &page, int row, int column)
{
    QTableWidgetItem *item = page.table()->item(row, column);
    return item ? item->data(Qt::UserRole) : QVariant();
}

// Adds the row without a range check of its own, which lets tests plant identifiers such as 0x800
// in a standard frame. The data must fit into SendTask's data array, as the loop copies every
// byte.
void addRow(Page &page, quint32 id, bool extended, const QByteArray &data = QByteArray("\x01", 1))
{
    SendTask t;
    t.id = id;
    t.extended = extended;
    t.dataLen = quint8(data.size());
    for (int i = 0; i < data.size(); ++i)
        t.data[i] = quint8(data[i]);
    page.addTask(toTaskObj(t));
}

// Runs one edit of a cell the way the view does: editor from the delegate, filled, changed,
// written back.
template <typename Editor, typename Change> void edit(Page &page, int row, int column, Change change)
{
    QTableWidget *table = page.table();
    QAbstractItemDelegate *delegate = table->itemDelegate();
    const QModelIndex index = table->model()->index(row, column);
    QStyleOptionViewItem option;
    QWidget *widget = delegate->createEditor(table->viewport(), option, index);
    // The cast gives null if the column has another kind of editor. QVERIFY then leaves only this
    // helper, not the calling test, which goes on with the cell unchanged.
    auto *editor = qobject_cast<Editor *>(widget);
    QVERIFY(editor);
    // The editor is loaded before the change runs, so the callback can check the starting value
    // and the limits before it sets anything.
    delegate->setEditorData(editor, index);
    change(editor);
    delegate->setModelData(editor, table->model(), index);
    // No view opened this editor, so none will close it. Without the delete it would stay a child
    // of the viewport until the page goes.
    delete editor;
}

// QLineEdit::setText does not consult a validator, so the text reaches setModelData as given, cut
// only by maxLength. This is how out-of-range identifiers get as far as the write-back.
void editText(Page &page, int row, int column, const QString &text)
{
    edit<QLineEdit>(page, row, column, [&](QLineEdit *e) { e->setText(text); });
}

} // namespace

// Each test builds its own page, but the identifier format, the name mapping and the channel
// strategies are singletons shared by the whole run. Tests that depend on them set them first.
class TestUiTabSendTaskPage : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before every test function and every data row, so a test that switches to
    // left-aligned need not switch back, even when a failed check ends it early.
    void init() { setLeftAligned(false); }
    void cleanupTestCase() { setLeftAligned(false); }

    void defaultRow();
    void comboAndSpinEditors();
    void identifierEdit_data();
    void identifierEdit();
    void identifierEditorTakesHexDigitsOnly();
    void formatEditConvertsTheIdentifier();
    void sendBuildsOneTaskPerRow();
    void sendSkipsRowsOutOfRange();
    void leftAlignedRowsAreSentUnchecked();
    void identifierFormatConversion();
    void moveAndDelete();
    void strategy();
    void followsTheLanguage();
};

void TestUiTabSendTaskPage::defaultRow()
{
    Page page(nullptr, 0);
    QCOMPARE(page.table()->columnCount(), 11);
    QCOMPARE(page.table()->horizontalHeaderItem(2)->text(), QStringLiteral("ID(Hex)"));
    QCOMPARE(page.table()->horizontalHeaderItem(10)->text(), QStringLiteral("Interval(ms)"));

    page.onAddTask();
    QCOMPARE(page.table()->rowCount(), 1);
    QCOMPARE(page.table()->rowHeight(0), 20);
    // One entry per column, in column order, since the loop below uses the column number as index.
    // The data text has a blank after every byte, the last one included.
    const QStringList shown{"",           "Normal Send",
                            "0000",       "Standard Frame",
                            "Data Frame", "00 01 02 03 04 05 06 07 ",
                            "1",          "Fixed",
                            "Fixed",      "1",
                            "0"};
    for (int column = 0; column < Page::ColumnCount; ++column)
        QCOMPARE(cell(page, 0, column), shown[column]);
    // The stored values are checked apart from the texts, because the cell shows "Normal Send"
    // while the number behind it is 0.
    QCOMPARE(value(page, 0, Page::ColSendMode).toInt(), 0);
    QCOMPARE(value(page, 0, Page::ColId).toString(), QStringLiteral("0000"));
    QCOMPARE(value(page, 0, Page::ColFrames).toInt(), 1);
    QCOMPARE(value(page, 0, Page::ColTimes).toInt(), 1);
    QCOMPARE(value(page, 0, Page::ColInterval).toInt(), 0);
    QVERIFY(!(page.table()->item(0, Page::ColName)->flags() & Qt::ItemIsEditable));
    // Only the horizontal part is compared here, leaving the vertical alignment open. The
    // identifier cell below must match AlignCenter in full.
    QCOMPARE(page.table()->item(0, Page::ColData)->textAlignment() & Qt::AlignHorizontal_Mask,
             int(Qt::AlignLeft));
    QCOMPARE(page.table()->item(0, Page::ColId)->textAlignment(), int(Qt::AlignCenter));
}

void TestUiTabSendTaskPage::comboAndSpinEditors()
{
    Page page(nullptr, 0);
    page.onAddTask();

    // findData looks in Qt::UserRole, so the entry is picked by its value 3 and not by its
    // position. The full text sits in the next role, UserRole + 1, with its single ampersand.
    edit<QComboBox>(page, 0, Page::ColSendMode, [](QComboBox *box) {
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->itemData(2, Qt::UserRole + 1).toString(), QStringLiteral("Send & Receive"));
        box->setCurrentIndex(box->findData(3));
    });
    QCOMPARE(value(page, 0, Page::ColSendMode).toInt(), 3);
    QCOMPARE(cell(page, 0, Page::ColSendMode), QStringLiteral("Single Send&Rec"));

    edit<QComboBox>(page, 0, Page::ColDataRule, [](QComboBox *box) { box->setCurrentIndex(1); });
    QCOMPARE(value(page, 0, Page::ColDataRule).toInt(), 1);
    QCOMPARE(cell(page, 0, Page::ColDataRule), QStringLiteral("Increase"));

    edit<QSpinBox>(page, 0, Page::ColFrames, [](QSpinBox *spin) {
        QCOMPARE(spin->value(), 1);
        QCOMPARE(spin->maximum(), 9999);
        QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
        spin->setValue(42);
    });
    QCOMPARE(value(page, 0, Page::ColFrames).toInt(), 42);
    QCOMPARE(cell(page, 0, Page::ColFrames), QStringLiteral("42"));

    // These two edits only look at the limits and write the old value back. Interval may be 0, but
    // Times starts at 1.
    edit<QSpinBox>(page, 0, Page::ColInterval, [](QSpinBox *spin) {
        QCOMPARE(spin->minimum(), 0);
        QCOMPARE(spin->maximum(), 99999999);
    });
    edit<QSpinBox>(page, 0, Page::ColTimes, [](QSpinBox *spin) {
        QCOMPARE(spin->minimum(), 1);
        QCOMPARE(spin->maximum(), 99999999);
    });

    // Data is taken as typed; bad pieces are dropped only when the row is sent.
    editText(page, 0, Page::ColData, "zz 12");
    QCOMPARE(cell(page, 0, Page::ColData), QStringLiteral("zz 12"));

    QTableWidget *table = page.table();
    QStyleOptionViewItem option;
    // The name column has no editor, so createEditor returns null. It is called directly because
    // edit() treats a null editor as a failure.
    QVERIFY(!table->itemDelegate()->createEditor(table->viewport(), option, table->model()->index(0, 0)));
}

void TestUiTabSendTaskPage::identifierEdit_data()
{
    QTest::addColumn<bool>("leftAligned");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("name");

    // Right-aligned identifiers may go up to 7ff in a standard frame and 1fffffff in an extended
    // one. One above the limit is refused and the cell keeps 0005, the identifier the row began
    // with. Accepted text stays as typed: 7ff is not padded to 07ff.
    QTest::newRow("right 7ff") << false << false << "7ff"
                               << "7ff" << false << "Engine";
    QTest::newRow("right 800 refused") << false << false << "800"
                                       << "0005" << true << "";
    QTest::newRow("right extended 1fffffff") << false << true << "1fffffff"
                                             << "1fffffff" << false << "Body";
    QTest::newRow("right extended 20000000 refused") << false << true << "20000000"
                                                     << "0005" << true << "";
    // Left-aligned input is masked instead of refused. A standard frame keeps the upper 11 of 16
    // bits, so ffff becomes ffe0, and ffe0 >> 5 is 7ff, which finds the name Engine. An extended
    // frame keeps the upper 29 of 32 bits, so ffffffff becomes fffffff8, and >> 3 gives 1fffffff,
    // Body.
    QTest::newRow("left ffff masked") << true << false << "ffff"
                                      << "ffe0" << false << "Engine";
    QTest::newRow("left extended masked") << true << true << "ffffffff"
                                          << "fffffff8" << false << "Body";
}

void TestUiTabSendTaskPage::identifierEdit()
{
    QFETCH(bool, leftAligned);
    QFETCH(bool, extended);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, refused);
    QFETCH(QString, name);

    // The names are entered under right-aligned identifiers in both formats, so the left-aligned
    // rows find theirs only if the page shifts the identifier back before the lookup.
    UlNameMapping::getSingleton()->add(0x7ff, "Engine");
    UlNameMapping::getSingleton()->add(0x1fffffff, "Body");
    setLeftAligned(leftAligned);
    Page page(nullptr, 0);
    Sent sent;
    watch(page, sent);
    // Identifier 5 gets no name here, so a refused edit must leave both 0005 and an empty name.
    addRow(page, 5, extended);

    editText(page, 0, Page::ColId, typed);
    QCOMPARE(sent.rangeErrors, refused ? 1 : 0);
    QCOMPARE(cell(page, 0, Page::ColId), shown);
    QCOMPARE(value(page, 0, Page::ColId).toString(), shown);
    QCOMPARE(cell(page, 0, Page::ColName), name);
}

void TestUiTabSendTaskPage::identifierEditorTakesHexDigitsOnly()
{
    Page page(nullptr, 0);
    page.onAddTask();
    edit<QLineEdit>(page, 0, Page::ColId, [](QLineEdit *e) {
        QCOMPARE(e->maxLength(), 8);
        e->clear();
        // Key clicks pass through the editor's input check, which setText would skip: x and G are
        // dropped and 123 remains. The editor is cleared first because it opens with 0000.
        QTest::keyClicks(e, "1x2G3");
        QCOMPARE(e->text(), QStringLiteral("123"));
    });
    QCOMPARE(cell(page, 0, Page::ColId), QStringLiteral("123"));
}

void TestUiTabSendTaskPage::formatEditConvertsTheIdentifier()
{
    Page page(nullptr, 0);
    Sent sent;
    watch(page, sent);
    addRow(page, 0x12345678, true);
    addRow(page, 0x7ff, false);

    // Going to a standard frame keeps the last four hex digits, 12345678 to 5678. It does not cut
    // to 11 bits, which would give 678, so the row can still be out of range. The other way pads
    // to eight digits.
    edit<QComboBox>(page, 0, Page::ColFormat, [](QComboBox *box) { box->setCurrentIndex(box->findData(0)); });
    QCOMPARE(cell(page, 0, Page::ColFormat), QStringLiteral("Standard Frame"));
    QCOMPARE(cell(page, 0, Page::ColId), QStringLiteral("5678"));

    edit<QComboBox>(page, 1, Page::ColFormat, [](QComboBox *box) { box->setCurrentIndex(box->findData(1)); });
    QCOMPARE(cell(page, 1, Page::ColId), QStringLiteral("000007ff"));
    QCOMPARE(value(page, 1, Page::ColId).toString(), QStringLiteral("000007ff"));

    // 5678 no longer fits a standard frame: that row is caught when sent.
    page.startSendData();
    QCOMPARE(sent.rangeErrors, 1);
    QCOMPARE(sent.starts, 1);
    QCOMPARE(sent.queue.size(), 1);
    QCOMPARE(fromTaskObj(sent.queue.first()).id, 0x7ffu);
}

void TestUiTabSendTaskPage::sendBuildsOneTaskPerRow()
{
    Page page(nullptr, 0);
    Sent sent;
    watch(page, sent);
    // The fields differ from those of a default row, so one that is lost between table and queue
    // shows up in the comparisons.
    SendTask a;
    a.frames = 2;
    a.times = 3;
    a.interval = 10;
    a.idRule = 1;
    a.dataRule = 1;
    a.sendType = 2;
    a.remote = 1;
    a.extended = 1;
    a.id = 0x1234567;
    a.dataLen = 2;
    a.data[0] = 0xaa;
    a.data[1] = 0xbb;
    page.addTask(toTaskObj(a));
    page.onAddTask();
    // setText on the item changes the shown text but not the value under UserRole, so the result
    // shows that sending parses the text. "123" is cut to its low byte 0x23, "zz" is dropped and
    // "4" becomes 0x04, which makes two bytes.
    page.table()->item(1, Page::ColData)->setText("123 zz 4");

    page.startSendData();
    QCOMPARE(sent.starts, 1);
    QCOMPARE(sent.queue.size(), 2);
    const SendTask first = fromTaskObj(sent.queue[0]);
    QCOMPARE(first.frames, 2);
    QCOMPARE(first.times, 3);
    QCOMPARE(first.interval, 10);
    QCOMPARE(first.idRule, 1);
    QCOMPARE(first.dataRule, 1);
    QCOMPARE(first.sendType, quint8(2));
    QCOMPARE(first.remote, quint8(1));
    QCOMPARE(first.extended, quint8(1));
    QCOMPARE(first.id, 0x1234567u);
    QCOMPARE(first.dataLen, quint8(2));
    QCOMPARE(first.data[1], quint8(0xbb));
    const SendTask second = fromTaskObj(sent.queue[1]);
    QCOMPARE(second.dataLen, quint8(2));
    QCOMPARE(second.data[0], quint8(0x23));
    QCOMPARE(second.data[1], quint8(0x04));

    // The strategy stays as it is until the send has ended.
    QVERIFY(!page.findChild<QPushButton *>("strategicButton")->isEnabled());
    page.onAnswerTaskRunning(false);
    QVERIFY(page.findChild<QPushButton *>("strategicButton")->isEnabled());
}

void TestUiTabSendTaskPage::sendSkipsRowsOutOfRange()
{
    Page page(nullptr, 0);
    Sent sent;
    watch(page, sent);
    // Each identifier is one above its frame's limit. Every refused row gives its own
    // maxIdErrorSignal, and as no row is left, start is not emitted and the strategy button stays
    // enabled.
    addRow(page, 0x800, false);
    addRow(page, 0x20000000, true);

    page.startSendData();
    QCOMPARE(sent.rangeErrors, 2);
    QCOMPARE(sent.starts, 0);
    QVERIFY(page.findChild<QPushButton *>("strategicButton")->isEnabled());

    // An empty table has nothing to send and must not emit start with an empty queue.
    page.table()->setRowCount(0);
    page.startSendData();
    QCOMPARE(sent.starts, 0);
}

void TestUiTabSendTaskPage::leftAlignedRowsAreSentUnchecked()
{
    setLeftAligned(true);
    Page page(nullptr, 0);
    Sent sent;
    watch(page, sent);
    // In the right-aligned format ffe0 would be far above 7ff and refused. Here it goes into the
    // queue in its left-aligned form, without being shifted back.
    addRow(page, 0xffe0, false);
    page.startSendData();
    QCOMPARE(sent.rangeErrors, 0);
    QCOMPARE(sent.starts, 1);
    QCOMPARE(fromTaskObj(sent.queue.first()).id, 0xffe0u);
}

void TestUiTabSendTaskPage::identifierFormatConversion()
{
    Page page(nullptr, 0);
    addRow(page, 0x7ff, false);
    addRow(page, 0x1fffffff, true);
    addRow(page, 0x123, false);

    // The signal carries no format, so the global setting has to be changed before it is emitted.
    // Standard identifiers move by 5 bits, 123 to 2460, and extended ones by 3 bits, 1fffffff to
    // fffffff8.
    setLeftAligned(true);
    emit page.idFormatChangedSignal();
    QCOMPARE(cell(page, 0, Page::ColId), QStringLiteral("ffe0"));
    QCOMPARE(cell(page, 1, Page::ColId), QStringLiteral("fffffff8"));
    QCOMPARE(cell(page, 2, Page::ColId), QStringLiteral("2460"));
    QCOMPARE(value(page, 1, Page::ColId).toString(), QStringLiteral("fffffff8"));

    // The format dialog may report a change that is none; the rows must not shift again.
    emit page.idFormatChangedSignal();
    QCOMPARE(cell(page, 0, Page::ColId), QStringLiteral("ffe0"));

    setLeftAligned(false);
    emit page.idFormatChangedSignal();
    QCOMPARE(cell(page, 0, Page::ColId), QStringLiteral("07ff"));
    QCOMPARE(cell(page, 1, Page::ColId), QStringLiteral("1fffffff"));
    QCOMPARE(cell(page, 2, Page::ColId), QStringLiteral("0123"));
    QCOMPARE(value(page, 0, Page::ColId).toString(), QStringLiteral("07ff"));
}

void TestUiTabSendTaskPage::moveAndDelete()
{
    Page page(nullptr, 0);
    for (quint32 id : {1u, 2u, 3u})
        addRow(page, id, false);
    // Reads the table anew on every call, so each comparison sees the current row order.
    auto ids = [&page] {
        QStringList list;
        for (int row = 0; row < page.table()->rowCount(); ++row)
            list << cell(page, row, Page::ColId);
        return list;
    };
    const QStringList start{"0001", "0002", "0003"};

    page.upTask(); // nothing selected
    QCOMPARE(ids(), start);
    // Moving the first row up or the last row down changes nothing; the order does not wrap
    // around.
    page.table()->selectRow(0);
    page.upTask();
    QCOMPARE(ids(), start);
    page.table()->selectRow(2);
    page.downTask();
    QCOMPARE(ids(), start);

    // The selection moves with the row, so a second downTask carries the same row on: 0001 goes
    // from row 0 to 1 and then to 2.
    page.table()->selectRow(0);
    page.downTask();
    QCOMPARE(ids(), (QStringList{"0002", "0001", "0003"}));
    QCOMPARE(page.table()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(page.table()->selectionModel()->selectedRows().first().row(), 1);
    page.downTask();
    QCOMPARE(ids(), (QStringList{"0002", "0003", "0001"}));
    page.upTask();
    QCOMPARE(ids(), (QStringList{"0002", "0001", "0003"}));
    // Every cell moves with its row, values included.
    QCOMPARE(value(page, 1, Page::ColId).toString(), QStringLiteral("0001"));

    page.table()->setCurrentCell(1, Page::ColId);
    // The deletion leaves one row selected.
    page.onDelTask();
    QCOMPARE(ids(), (QStringList{"0002", "0003"}));
    QCOMPARE(page.table()->selectionModel()->selectedRows().size(), 1);
}

void TestUiTabSendTaskPage::strategy()
{
    // The stored strategy is set to 0 first to show that building the page for channel 1 puts 1
    // there.
    UlGlobalSet::instance().channel[1].sendStrategy = 0;
    Page page(nullptr, 1);
    QCOMPARE(sendStrategy(1), 1);

    auto *button = page.findChild<QPushButton *>("strategicButton");
    // click() returns while the menu is open, so the menu must be shown without blocking. It is
    // looked up only afterwards, and hidden before the actions are triggered directly.
    button->click();
    auto *menu = page.findChild<QMenu *>();
    QVERIFY(menu);
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions[0]->text(), QStringLiteral("Orderly Send"));
    QCOMPARE(actions[1]->text(), QStringLiteral("Recyclable Send"));
    QCOMPARE(actions[2]->text(), QStringLiteral("Concurrent Send"));
    QVERIFY(actions[1]->isChecked());
    menu->hide();

    // The position of an action equals the strategy number it stores for the channel. Triggering
    // one also unchecks the one before.
    actions[0]->trigger();
    QCOMPARE(sendStrategy(1), 0);
    QVERIFY(actions[0]->isChecked());
    QVERIFY(!actions[1]->isChecked());
    actions[2]->trigger();
    QCOMPARE(sendStrategy(1), 2);
    QVERIFY(actions[2]->isChecked());
    QCOMPARE(button->toolTip(), QStringLiteral("Concurrent Send"));
    actions[1]->trigger();
    QCOMPARE(sendStrategy(1), 1);
    // Other channels keep their own strategy.
    QCOMPARE(UlGlobalSet::instance().channel[2].sendStrategy, 0);
}

void TestUiTabSendTaskPage::followsTheLanguage()
{
    // The whole tab widget is built, not just a page, because its tab titles and the base page
    // have to change language too. The page reference is valid only as long as tab is.
    UiTabSend tab(nullptr, 0);
    Page &page = *tab.taskPage();
    page.onAddTask();
    // A choice other than the first is stored before the switch, so the Chinese text proves that
    // the cell is rewritten from its value.
    edit<QComboBox>(page, 0, Page::ColIdRule, [](QComboBox *box) { box->setCurrentIndex(1); });

    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/translations/Trellmon_zh.qm")));
    QCoreApplication::installTranslator(&chinese);
    QCoreApplication::processEvents(); // the language change is delivered as a posted event
    QCOMPARE(tab.tabText(0), QStringLiteral("基本发送"));
    QCOMPARE(page.table()->horizontalHeaderItem(Page::ColSendMode)->text(), QStringLiteral("发送方式"));
    QCOMPARE(cell(page, 0, Page::ColSendMode), QStringLiteral("正常发送"));
    QCOMPARE(cell(page, 0, Page::ColIdRule), QStringLiteral("递增"));
    QCOMPARE(page.findChild<QPushButton *>("addButton")->text(), QStringLiteral("添加"));
    auto *format = tab.basePage()->findChild<QComboBox *>("m_ctrlFormat");
    QCOMPARE(format->itemText(1), QStringLiteral("扩展帧"));
    // An editor chosen in Chinese still stores the value, not the text.
    edit<QComboBox>(page, 0, Page::ColFormat, [](QComboBox *box) { box->setCurrentIndex(box->findData(1)); });
    QCOMPARE(cell(page, 0, Page::ColFormat), QStringLiteral("扩展帧"));
    QCOMPARE(value(page, 0, Page::ColFormat).toInt(), 1);

    QCoreApplication::removeTranslator(&chinese);
    // Removing the translator also posts the language change, so the events must run again before
    // the English texts are checked. The format picked in Chinese comes back as "Extend Frame"
    // because only its value 1 was kept.
    QCoreApplication::processEvents();
    QCOMPARE(tab.tabText(0), QStringLiteral("Base"));
    QCOMPARE(cell(page, 0, Page::ColFormat), QStringLiteral("Extend Frame"));
    QCOMPARE(format->itemText(1), QStringLiteral("Extend Frame"));
}

TRELLMON_TEST_MAIN(TestUiTabSendTaskPage)
#include "tst_uitabsendtaskpage.moc"
