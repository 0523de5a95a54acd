// The identifier filter dialog: edits on a working copy, the hint, .filter files.

#include "common/uifiledialog.h"
#include "common/uimessagebox.h"
#include "idfilter/ucidfilterlistwidget.h"
#include "idfilter/uiidfiltersetting.h"
#include "ulidfiltermannger.h"

#include "channel/uimdichildcangen.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {
// A filter entry reduced to what the tests compare. With operator== and toString() below, QCOMPARE
// can match whole lists and print entries that differ.
struct Range
{
    uint32_t low, high;
    QString comment;
    bool operator==(const Range &o) const { return low == o.low && high == o.high && comment == o.comment; }
};

// Keeps the order of the queue, so comparing the result also checks the order of the ranges.
QList<Range> ranges(const QQueue<UlIdFilter> &q)
{
    QList<Range> out;
    for (const UlIdFilter &f : q)
        out << Range{f.low, f.high, f.comment};
    return out;
}

// Qt Test finds this overload through the argument's type and releases the text with delete[],
// which is why it comes from qstrdup(). The range 0x100 to 0x1FF with an empty comment prints as
// 100-1ff ''.
char *toString(const Range &r)
{
    return qstrdup(
        qPrintable(QStringLiteral("%1-%2 '%3'").arg(r.low, 0, 16).arg(r.high, 0, 16).arg(r.comment)));
}
} // namespace

// Each test fills a channel's filter if it needs one, opens the dialog on that channel, and works
// its widgets by object name. It then compares three things: the table, the dialog's working copy,
// and the channel's filter, which changes on Ok. Message boxes and file choices are answered by
// responders, through m_boxes and m_answer.
class TestUiIdFilterSetting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void disabledFilterShowsNothingToEdit();
    void hintsFollowTheList();
    void addShowsHexRows();
    void cellEditsChangeOnlyTheirRange();
    void deleteIconRemovesItsRow();
    void clearEmptiesOnlyTheShownList();
    void cancelLeavesTheChannelFilter();
    void okAppliesToTheChannel();
    void saveAndLoadRoundTrip();
    // Qt Test calls the slot with the _data suffix first and then runs the test of the same name
    // once per row.
    void failedLoadKeepsTheWorkingCopy_data();
    void failedLoadKeepsTheWorkingCopy();
    void otherModeLoadsAsDisable();
    void chineseCatalogueHasTheReaderMessages();
    void unwritableAndUnreadableFilesWarn();
    void englishCatalogueNamesHexInCapitals();

    void channelWindowEditsItsOwnFilter();

private:
    // The dialog takes its working copy from the channel when it is constructed, so a test sets up
    // the channel's filter before it creates one of these.
    struct Dialog
    {
        explicit Dialog(int channel) : dlg(nullptr, channel) {}
        // Gives null when no child has that name and type, so the names here have to match the
        // object names in the dialog.
        template <class T> T *get(const char *name) { return dlg.findChild<T *>(name); }
        QComboBox *combo() { return get<QComboBox>("m_comboxFilter"); }
        UcIdFilterListWidget *table() { return get<UcIdFilterListWidget>("tableWidget"); }
        QLabel *hint() { return get<QLabel>("m_labelHint"); }
        // Goes through the line edits and a real click, so the dialog parses the text itself. The
        // button ignores the click while the filter is disabled; choose mode 1 or 2 first.
        void add(const QString &low, const QString &high)
        {
            get<QLineEdit>("m_editLow")->setText(low);
            get<QLineEdit>("m_editHigh")->setText(high);
            QTest::mouseClick(get<QPushButton>("m_btnAdd"), Qt::LeftButton);
        }
        // A row that does not exist has no item, so the tests make sure of the row before they
        // read it.
        QString cell(int row, int column) { return table()->item(row, column)->text(); }
        UiIdFilterSetting dlg;
    };

    QTemporaryDir m_dir;
    // Each message box since init(), as title and text joined by a bar; an empty list means that
    // no warning appeared.
    QStringList m_boxes;
    // The path the next file dialog returns. Empty stands for a cancelled choice.
    QString m_answer;
};

void TestUiIdFilterSetting::initTestCase()
{
    // The delete test calls the click handler by column number and would pass without a picture,
    // so the icon is checked here.
    QVERIFY(!QIcon(":/Resources/del.png").isNull());
}

// Runs before each test and each data row. The channel filters are shared instances that outlive a
// test, so what one test applied would otherwise be the starting state of the next.
void TestUiIdFilterSetting::init()
{
    for (int c = 0; c < 4; ++c)
        UlIdFilterMannger::instance(c) = UlIdFilterMannger();
    m_boxes.clear();
    // A real message box would wait for a user. This one notes what it would have shown and
    // answers Ok.
    UiMessageBox::setResponder(
        [this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
            m_boxes << title + "|" + text;
            return int(QMessageBox::Ok);
        });
    // m_answer is read when the dialog asks, not when the responder is installed, so a test can
    // change it between two clicks.
    UiFileDialog::setResponder([this](UiFileDialog::Kind, QWidget *, const QString &, const QString &,
                                      const QString &) { return m_answer; });
}

void TestUiIdFilterSetting::cleanup()
{
    // Both responders hold a pointer to this test object, so they are taken out again when the
    // test ends.
    UiMessageBox::setResponder(nullptr);
    UiFileDialog::setResponder(nullptr);
}

void TestUiIdFilterSetting::disabledFilterShowsNothingToEdit()
{
    Dialog d(0);
    QCOMPARE(d.dlg.windowTitle(), QStringLiteral("ID Filter Setting"));
    QCOMPARE(d.combo()->currentText(), QStringLiteral("Disable"));
    QCOMPARE(d.combo()->count(), 3);
    // The entry's data is the filter mode, here equal to its index.
    QCOMPARE(d.combo()->itemData(2).toInt(), 2);
    QCOMPARE(d.table()->rowCount(), 0);
    // Number, low, high, comment and the delete icon.
    QCOMPARE(d.table()->columnCount(), 5);
    QCOMPARE(d.table()->horizontalHeaderItem(1)->text(), QStringLiteral("Low(Hex)"));
    // The dialog is never shown, so isVisible() would be false for every widget. isHidden() tells
    // whether the label itself was hidden.
    QVERIFY(d.hint()->isHidden());
    for (const char *name :
         {"m_editLow", "m_editHigh", "tableWidget", "m_btnAdd", "m_btnClear", "m_btnSave", "m_btnLoad"})
        QVERIFY2(!d.get<QWidget>(name)->isEnabled(), name);
    // Ok stays available, since disabling the filter is a choice that can be applied too.
    QVERIFY(d.get<QWidget>("m_btnOk")->isEnabled());
}

void TestUiIdFilterSetting::hintsFollowTheList()
{
    Dialog d(0);
    // Index 2 is the list of identifiers to receive: when empty it lets nothing through. Index 1
    // is the list of those not to receive: when empty it lets everything through. Hence the two
    // opposite hints.
    d.combo()->setCurrentIndex(2);
    QVERIFY(d.get<QWidget>("m_btnAdd")->isEnabled());
    QVERIFY(!d.hint()->isHidden());
    QCOMPARE(d.hint()->text(), QStringLiteral("When the list is empty, that it would not receive any ID."));
    d.add("7ff", "7ff");
    QVERIFY(d.hint()->isHidden());

    // The other list is empty and has its own hint; the first list stays in the copy.
    d.combo()->setCurrentIndex(1);
    QCOMPARE(d.hint()->text(), QStringLiteral("When the list is empty, that receives all ID."));
    QVERIFY(!d.hint()->isHidden());
    // Switching the mode changes which list is shown; the range added to the other one is still
    // there.
    QCOMPARE(d.dlg.workingCopy().OnlyReceiveCount(), 1);
}

void TestUiIdFilterSetting::addShowsHexRows()
{
    Dialog d(0);
    d.combo()->setCurrentIndex(1);
    // Both fields are read as hexadecimal in either case, and the table shows them with eight
    // lower-case digits: 1FF becomes 000001ff.
    d.add("100", "1FF");
    d.add("zz", "10"); // not a number: 0
    QCOMPARE(d.table()->rowCount(), 2);
    QCOMPARE(d.cell(0, 0), QStringLiteral("1"));
    // The number column shows the position counted from 1, while its user data holds the index
    // counted from 0. The second row shows 2 and holds 1.
    QCOMPARE(d.table()->item(1, 0)->data(Qt::UserRole).toInt(), 1);
    QCOMPARE(d.cell(0, 1), QStringLiteral("00000100"));
    QCOMPARE(d.cell(0, 2), QStringLiteral("000001ff"));
    QCOMPARE(d.cell(1, 1), QStringLiteral("00000000"));
    // The bad low field became 0 and the range was still added, as 0 to 0x10.
    QCOMPARE(ranges(d.dlg.workingCopy().getNotReceiveQueue()),
             QList<Range>({{0x100, 0x1FF, ""}, {0, 0x10, ""}}));
    // The number follows from the position and cannot be edited; the bounds can.
    QVERIFY(!(d.table()->item(0, 0)->flags() & Qt::ItemIsEditable));
    QVERIFY(d.table()->item(0, 1)->flags() & Qt::ItemIsEditable);
}

void TestUiIdFilterSetting::cellEditsChangeOnlyTheirRange()
{
    // Three ranges, each edited below in a different column. An edit that reached the wrong range
    // would show in one of the neighbours.
    UlIdFilterMannger &channel = UlIdFilterMannger::instance(1);
    channel.setFilterMode(2);
    channel.addOnlyReceive(UlIdFilter(1, 2, "a"));
    channel.addOnlyReceive(UlIdFilter(3, 4, "b"));
    channel.addOnlyReceive(UlIdFilter(5, 6, "c"));
    Dialog d(1);
    QCOMPARE(d.table()->rowCount(), 3);
    QCOMPARE(d.cell(1, 3), QStringLiteral("b"));

    // Setting an item's text signals a change just as typing in the cell does, so this takes the
    // dialog's own path for edits.
    d.table()->item(1, 3)->setText("gearbox");
    d.table()->item(2, 2)->setText("7FF");
    // As in the add fields, text that is not hexadecimal is stored as 0.
    d.table()->item(0, 1)->setText("xyz");
    QCOMPARE(ranges(d.dlg.workingCopy().getOnlyReceiveQueue()),
             QList<Range>({{0, 2, "a"}, {3, 4, "gearbox"}, {5, 0x7FF, "c"}}));
    // What is shown is what was stored.
    QCOMPARE(d.cell(0, 1), QStringLiteral("00000000"));
    QCOMPARE(d.cell(2, 2), QStringLiteral("000007ff"));
}

void TestUiIdFilterSetting::deleteIconRemovesItsRow()
{
    UlIdFilterMannger &channel = UlIdFilterMannger::instance(0);
    channel.setFilterMode(1);
    // The comment repeats the identifier, so the ranges that remain show which one was removed.
    for (uint32_t i = 1; i <= 3; ++i)
        channel.addNotReceive(UlIdFilter(i, i, QString::number(i)));
    Dialog d(0);
    d.dlg.OnCellClicked(0, UiIdFilterSetting::ColComment); // not the icon: nothing
    QCOMPARE(d.table()->rowCount(), 3);
    d.dlg.OnCellClicked(0, UiIdFilterSetting::ColDelete);
    QCOMPARE(d.table()->rowCount(), 2);
    // The rows are numbered afresh: the ranges 2 and 3 now stand at 1 and 2. Stale numbers would
    // no longer match the positions in the queue.
    QCOMPARE(d.cell(0, 0), QStringLiteral("1"));
    QCOMPARE(d.cell(1, 0), QStringLiteral("2"));
    QCOMPARE(ranges(d.dlg.workingCopy().getNotReceiveQueue()), QList<Range>({{2, 2, "2"}, {3, 3, "3"}}));
}

void TestUiIdFilterSetting::clearEmptiesOnlyTheShownList()
{
    UlIdFilterMannger &channel = UlIdFilterMannger::instance(0);
    channel.setFilterMode(1);
    // One range in each list, so that emptying both would be noticed. Mode 1 shows the first list,
    // and Clear acts on that one.
    channel.addNotReceive(UlIdFilter(1, 1));
    channel.addOnlyReceive(UlIdFilter(2, 2));
    Dialog d(0);
    QTest::mouseClick(d.get<QPushButton>("m_btnClear"), Qt::LeftButton);
    QCOMPARE(d.table()->rowCount(), 0);
    QCOMPARE(d.dlg.workingCopy().NotReceiveCount(), 0);
    QCOMPARE(d.dlg.workingCopy().OnlyReceiveCount(), 1);
}

void TestUiIdFilterSetting::cancelLeavesTheChannelFilter()
{
    UlIdFilterMannger::instance(2).setFilterMode(1);
    UlIdFilterMannger::instance(2).addNotReceive(UlIdFilter(0x10, 0x20, "keep"));
    Dialog d(2);
    // Changes all that the copy holds, both lists and the mode, so that anything reaching the
    // channel before Ok shows below.
    d.add("30", "40");
    d.combo()->setCurrentIndex(2);
    d.add("1", "1");
    QTest::mouseClick(d.get<QPushButton>("m_btnCancel"), Qt::LeftButton);
    QCOMPARE(d.dlg.result(), int(QDialog::Rejected));
    const UlIdFilterMannger &channel = UlIdFilterMannger::instance(2);
    QCOMPARE(channel.getFilterMode(), 1);
    QCOMPARE(ranges(channel.getNotReceiveQueue()), QList<Range>({{0x10, 0x20, "keep"}}));
    QCOMPARE(channel.OnlyReceiveCount(), 0);
}

void TestUiIdFilterSetting::okAppliesToTheChannel()
{
    Dialog d(3);
    d.combo()->setCurrentIndex(2);
    d.add("100", "1ff");
    QTest::mouseClick(d.get<QPushButton>("m_btnOk"), Qt::LeftButton);
    QCOMPARE(d.dlg.result(), int(QDialog::Accepted));
    const UlIdFilterMannger &channel = UlIdFilterMannger::instance(3);
    QCOMPARE(channel.getFilterMode(), 2);
    // 0x150 lies within 0x100 to 0x1FF and is received; 0x200 lies above it and, in mode 2, is
    // not.
    QVERIFY(channel.isValid(0x150));
    QVERIFY(!channel.isValid(0x200));
    // Another channel keeps its own filter.
    QCOMPARE(UlIdFilterMannger::instance(0).getFilterMode(), 0);
}

void TestUiIdFilterSetting::saveAndLoadRoundTrip()
{
    const QString path = m_dir.filePath("round.filter");
    {
        // The first dialog is gone at the end of this block, so the second one can get the ranges
        // from nowhere but the file.
        Dialog d(0);
        d.combo()->setCurrentIndex(1);
        d.add("10", "20");
        // Characters that have a meaning in XML, plus a comma; the comment has to come back
        // unchanged.
        d.table()->item(0, 3)->setText("a, <b> & \"c\"");
        d.combo()->setCurrentIndex(2);
        d.add("7ff", "7ff");
        QVERIFY(d.dlg.lastSavePath().isEmpty());
        m_answer = m_dir.filePath("round"); // typed without the extension: it is added
        QTest::mouseClick(d.get<QPushButton>("m_btnSave"), Qt::LeftButton);
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(d.dlg.lastSavePath(), path);
        QVERIFY(QFile::exists(path));
    }
    m_answer = path;
    // Another channel, whose filter init() left empty, so nothing can be mistaken for loaded data.
    Dialog d(1);
    // Load is disabled while the filter is, so a mode is chosen first. It differs from the saved
    // mode 2, which makes the switch by the file visible.
    d.combo()->setCurrentIndex(1);
    QTest::mouseClick(d.get<QPushButton>("m_btnLoad"), Qt::LeftButton);
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join('\n')));
    QCOMPARE(d.combo()->currentIndex(), 2);
    QCOMPARE(d.dlg.workingCopy().getFilterMode(), 2);
    // Both lists are saved, not just the one shown at the time.
    QCOMPARE(ranges(d.dlg.workingCopy().getNotReceiveQueue()),
             QList<Range>({{0x10, 0x20, "a, <b> & \"c\""}}));
    QCOMPARE(ranges(d.dlg.workingCopy().getOnlyReceiveQueue()), QList<Range>({{0x7FF, 0x7FF, ""}}));
    QCOMPARE(d.table()->rowCount(), 1);
    QCOMPARE(d.cell(0, 1), QStringLiteral("000007ff"));
    // Loading changes the copy only.
    QCOMPARE(UlIdFilterMannger::instance(1).getFilterMode(), 0);
}

void TestUiIdFilterSetting::failedLoadKeepsTheWorkingCopy_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xml>\n";
    // A valid mode and range, which differ from those the test sets up. In the last two rows the
    // reader has passed them before it meets the error, so a load straight into the working copy
    // would leave them there.
    const QByteArray ranges =
        "    <Filter Mode=\"2\"/>\n    <NotReceiveFilter LowID=\"1\" HighID=\"2\" Comment=\"\"/>\n";
    QTest::newRow("version 2.0") << head + "<xml version=\"2.0\">\n" + ranges + "</xml>\n"
                                 << "The file is not an XBEL version 1.0 file.\nLine 3, column 19";
    QTest::newRow("malformed after a range")
        << head + "<xml version=\"1.0\">\n" + ranges + "    <Filter Mode=\"1\">\n</xml>\n"
        << "Opening and ending tag mismatch.\nLine 7, column 6";
    QTest::newRow("cut short") << head + "<xml version=\"1.0\">\n" + ranges
                               << "Premature end of document.\nLine 6, column 0";
}

void TestUiIdFilterSetting::failedLoadKeepsTheWorkingCopy()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    const QString path = m_dir.filePath("bad.filter");
    QFile f(path);
    // The rows share one file name, so the content of the row before is cut off.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(body);
    f.close();

    // Mode 1 and the range 5 to 6 appear in none of the files, so whatever is found afterwards is
    // known to be the old state.
    UlIdFilterMannger::instance(0).setFilterMode(1);
    UlIdFilterMannger::instance(0).addNotReceive(UlIdFilter(5, 6, "kept"));
    Dialog d(0);
    m_answer = path;
    QTest::mouseClick(d.get<QPushButton>("m_btnLoad"), Qt::LeftButton);
    // Comparing the whole list also proves that exactly one box appeared.
    QCOMPARE(m_boxes,
             QStringList(QStringLiteral("Warning|Parse error in file %1:\n\n%2").arg(path, message)));
    QCOMPARE(d.combo()->currentText(), QStringLiteral("Not receive IDs"));
    QCOMPARE(d.dlg.workingCopy().getFilterMode(), 1);
    QCOMPARE(ranges(d.dlg.workingCopy().getNotReceiveQueue()), QList<Range>({{5, 6, "kept"}}));
    QCOMPARE(d.dlg.workingCopy().OnlyReceiveCount(), 0);
    QCOMPARE(d.table()->rowCount(), 1);
    QCOMPARE(d.cell(0, 1), QStringLiteral("00000005"));
    // The widgets still belong to mode 1, not to a disabled filter.
    QVERIFY(d.get<QWidget>("m_btnAdd")->isEnabled());
}

void TestUiIdFilterSetting::otherModeLoadsAsDisable()
{
    // A mode the dialog has no entry for keeps every frame: shown as "Disable", ranges kept.
    const QString path = m_dir.filePath("mode7.filter");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<?xml version=\"1.0\"?>\n<xml version=\"1.0\">\n    <Filter Mode=\"7\"/>\n"
            "    <NotReceiveFilter LowID=\"100\" HighID=\"1ff\" Comment=\"after\"/>\n</xml>\n");
    f.close();
    // A mode other than 0 enables Load and makes the change to Disable visible.
    UlIdFilterMannger::instance(0).setFilterMode(2);
    Dialog d(0);
    m_answer = path;
    QTest::mouseClick(d.get<QPushButton>("m_btnLoad"), Qt::LeftButton);
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join('\n')));
    QCOMPARE(d.combo()->currentText(), QStringLiteral("Disable"));
    QCOMPARE(ranges(d.dlg.workingCopy().getNotReceiveQueue()), QList<Range>({{0x100, 0x1FF, "after"}}));
    // The loaded range is hidden while the filter is disabled and appears once its list is chosen.
    d.combo()->setCurrentIndex(1);
    QCOMPARE(d.table()->rowCount(), 1);
}

void TestUiIdFilterSetting::chineseCatalogueHasTheReaderMessages()
{
    const QString path = m_dir.filePath("v2.filter");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A version the reader refuses, to bring up its error message.
    f.write("<?xml version=\"1.0\"?>\n<xml version=\"2.0\"/>\n");
    f.close();
    UlIdFilterMannger::instance(0).setFilterMode(1); // Load is open to a filter in use
    QTranslator zh;
    QVERIFY(zh.load(":/translations/Trellmon_zh.qm"));
    // Installed before the dialog is created, so its texts are looked up in Chinese from the
    // start.
    QCoreApplication::installTranslator(&zh);
    {
        Dialog d(0);
        m_answer = path;
        QTest::mouseClick(d.get<QPushButton>("m_btnLoad"), Qt::LeftButton);
    }
    // The dialog is already destroyed here, and the translator goes before the checks, so a failed
    // one cannot leave later tests in Chinese.
    QCoreApplication::removeTranslator(&zh);
    QCOMPARE(m_boxes.size(), 1);
    // Every part of the message in Chinese, the file name and the numbers as they are.
    const QString text = m_boxes[0];
    QVERIFY2(text.contains(path), qPrintable(text));
    // One English word from each part of the message: the frame, the reader's reason and the
    // position. A part without a translation would show up by its word.
    QVERIFY2(!text.contains("XBEL") && !text.contains("Line") && !text.contains("Parse"), qPrintable(text));
}

void TestUiIdFilterSetting::unwritableAndUnreadableFilesWarn()
{
    UlIdFilterMannger::instance(0).setFilterMode(1);
    Dialog d(0);
    m_answer = m_dir.path(); // a folder: neither written nor read as a file
    QTest::mouseClick(d.get<QPushButton>("m_btnSave"), Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 1);
    // Just the start is compared; the reason after the line break comes from the system and can
    // differ.
    QVERIFY2(m_boxes[0].startsWith(QStringLiteral("Warning|Cannot write file %1:\n").arg(m_answer)),
             qPrintable(m_boxes[0]));
    // A failed save is not remembered as the last path.
    QVERIFY(d.dlg.lastSavePath().isEmpty());

    m_answer = m_dir.filePath("missing.filter");
    QTest::mouseClick(d.get<QPushButton>("m_btnLoad"), Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 2);
    QVERIFY2(m_boxes[1].startsWith(QStringLiteral("Warning|Cannot read file %1:\n").arg(m_answer)),
             qPrintable(m_boxes[1]));
    // A file that could not be opened leaves the working copy as it was.
    QCOMPARE(d.dlg.workingCopy().getFilterMode(), 1);

    // A cancelled file choice does nothing.
    m_answer.clear();
    QTest::mouseClick(d.get<QPushButton>("m_btnLoad"), Qt::LeftButton);
    QTest::mouseClick(d.get<QPushButton>("m_btnSave"), Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 2);
}

void TestUiIdFilterSetting::englishCatalogueNamesHexInCapitals()
{
    // Created before the catalogue is installed, so the test covers an open dialog that changes
    // its language.
    Dialog d(0);
    QTranslator en;
    QVERIFY(en.load(":/translations/Trellmon_en.qm"));
    QCoreApplication::installTranslator(&en);
    QCoreApplication::processEvents(); // the language change reaches windows as a posted event
    // The texts are collected first and compared after the catalogue is gone, so a mismatch does
    // not leave it installed.
    const QString low = d.table()->horizontalHeaderItem(1)->text();
    const QString high = d.table()->horizontalHeaderItem(2)->text();
    const QString mode = d.combo()->itemText(1);
    QCoreApplication::removeTranslator(&en);
    // Removing the catalogue is a language change too and has to be delivered before the header is
    // read again.
    QCoreApplication::processEvents();
    QCOMPARE(low, QStringLiteral("Low(HEX)"));
    QCOMPARE(high, QStringLiteral("High(HEX)"));
    QCOMPARE(mode, QStringLiteral("Not receive IDs"));

    // And back to the texts of the program when the catalogue goes.
    QCOMPARE(d.table()->horizontalHeaderItem(1)->text(), QStringLiteral("Low(Hex)"));
}

void TestUiIdFilterSetting::channelWindowEditsItsOwnFilter()
{
    UiMdiChildCanGen window(nullptr, 1); // no device: its start fails, the filter is still there
    // Registered before onFilter(), which does not return until the dialog is closed. The steps
    // run while it is open, and the click on Ok ends it.
    onNextModal([](QDialog *d) {
        d->findChild<QComboBox *>("m_comboxFilter")->setCurrentIndex(1);
        d->findChild<QLineEdit *>("m_editLow")->setText("100");
        d->findChild<QLineEdit *>("m_editHigh")->setText("1ff");
        d->findChild<QPushButton *>("m_btnAdd")->click();
        d->findChild<QPushButton *>("m_btnOk")->click();
    });
    window.onFilter();
    QCOMPARE(UlIdFilterMannger::instance(1).getFilterMode(), 1);
    // In mode 1 the range 0x100 to 0x1FF is shut out, so 0x150 is refused, the reverse of mode 2.
    QVERIFY(!UlIdFilterMannger::instance(1).isValid(0x150));
    QCOMPARE(UlIdFilterMannger::instance(0).getFilterMode(), 0);
}

TRELLMON_TEST_MAIN(TestUiIdFilterSetting)
#include "tst_uiidfiltersetting.moc"
