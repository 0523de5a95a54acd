// The name table: rows from the mapping, edits, hexadecimal identifiers, Ok and Cancel.

#include "common/fieldcheck.h"
#include "settings/ucnamesettingdelegate.h"
#include "settings/uinamesetting.h"
#include "ulnamemapping.h"

#include "testsupport.h"
#include "trellmon.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using NameList = QList<QPair<unsigned int, QString>>;

// Drives the name-table dialog through its own widgets and compares what it leaves behind with
// UlNameMapping, the singleton through which the dialog and these cases exchange names. A case
// that starts from stored names fills the mapping before it builds a Dialog, because the rows must
// be there as soon as the dialog is constructed. It then edits cells, clicks buttons by object
// name and reads the mapping back. The last case takes the same path from the main window, where
// the dialog runs modally.
class TestUiNameSetting : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. The mapping outlives every
    // dialog, so without the clear a name stored by one case would appear as a row in the next.
    void init();
    void rowsInIdentifierOrder();
    void okStoresRows_data();
    void okStoresRows();
    void addAndDelete();
    void deleteWithoutCurrentRowRemovesNothing();
    void cancelLeavesTheMapping();
    void editorTakesAtMostAHundredCharacters();
    void identifierEditorTakesHexDigitsOnly_data();
    void identifierEditorTakesHexDigitsOnly();

    void mainWindowRunsIt();

private:
    // One dialog with lookups by object name. set() writes into an existing item, so the row must
    // have been loaded from the mapping or added with m_btnAdd first.
    struct Dialog
    {
        UiNameSetting dlg;
        QTableWidget *table() { return dlg.findChild<QTableWidget *>("tableWidget"); }
        void click(const char *name)
        {
            // The event goes straight to the button, so a case can click without showing the
            // dialog.
            QTest::mouseClick(dlg.findChild<QPushButton *>(name), Qt::LeftButton);
        }
        void set(int row, int column, const QString &text) { table()->item(row, column)->setText(text); }
    };
};

void TestUiNameSetting::init()
{
    UlNameMapping::getSingleton()->clear();
}

void TestUiNameSetting::rowsInIdentifierOrder()
{
    // The larger identifier goes in first, so the ascending order checked below cannot come from
    // the order of insertion.
    UlNameMapping::getSingleton()->add(0x1A2, "Engine");
    UlNameMapping::getSingleton()->add(0x10, "Brake");
    Dialog d;
    QCOMPARE(d.dlg.windowTitle(), QStringLiteral("Name Setting"));
    QCOMPARE(d.table()->columnCount(), 2);
    QCOMPARE(d.table()->horizontalHeaderItem(0)->text(), QStringLiteral("Id(HEX)"));
    QCOMPARE(d.table()->horizontalHeaderItem(1)->text(), QStringLiteral("Name"));
    QCOMPARE(d.table()->columnWidth(0), 190);
    QCOMPARE(d.table()->rowCount(), 2);
    QCOMPARE(d.table()->item(0, 0)->text(), QStringLiteral("10"));
    QCOMPARE(d.table()->item(0, 1)->text(), QStringLiteral("Brake"));
    // Identifiers appear in lower case without prefix or padding: 0x1A2 becomes "1a2".
    QCOMPARE(d.table()->item(1, 0)->text(), QStringLiteral("1a2"));
    QCOMPARE(d.table()->item(1, 0)->textAlignment(), int(Qt::AlignCenter));
    QVERIFY(qobject_cast<UcNameSettingDelegate *>(d.table()->itemDelegate()));
}

void TestUiNameSetting::okStoresRows_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<NameList>("expected");
    QTest::addColumn<int>("refusedRow"); // -1: accepted

    QTest::newRow("hex identifier") << QStringList{"1a2"} << QStringList{"Engine"}
                                    << NameList{{0x1A2, "Engine"}} << -1;
    QTest::newRow("upper case") << QStringList{"7FF"} << QStringList{"Last"} << NameList{{0x7FF, "Last"}}
                                << -1;
    QTest::newRow("extended") << QStringList{"18da00f1"} << QStringList{"Diag"}
                              << NameList{{0x18DA00F1, "Diag"}} << -1;
    // Both rows name 0x100. The lower row replaces the upper one, so a single entry is left and a
    // duplicate is not an error.
    QTest::newRow("later row wins") << QStringList{"100", "100"} << QStringList{"First", "Second"}
                                    << NameList{{0x100, "Second"}} << -1;
    QTest::newRow("wholly empty row is dropped")
        << QStringList{"10", ""} << QStringList{"Ten", ""} << NameList{{0x10, "Ten"}} << -1;
    // A name that would land on identifier 0 is refused; the mapping keeps what it had.
    QTest::newRow("not a number") << QStringList{"10", "xyz"} << QStringList{"Ten", "Odd"}
                                  << NameList{{0x555, "Gone"}} << 1;
    // An empty identifier is tolerated only when the name is empty too. Here a name stands beside
    // it, so row 0 is refused.
    QTest::newRow("name without identifier")
        << QStringList{""} << QStringList{"Nameless"} << NameList{{0x555, "Gone"}} << 0;
    // 0x20000000 is one more than 0x1FFFFFFF, the largest 29-bit identifier.
    QTest::newRow("above the largest identifier")
        << QStringList{"20000000"} << QStringList{"Big"} << NameList{{0x555, "Gone"}} << 0;
}

void TestUiNameSetting::okStoresRows()
{
    QFETCH(QStringList, ids);
    QFETCH(QStringList, names);
    // The alias NameList is needed here: the comma inside QPair<unsigned int, QString> would split
    // the macro's arguments.
    QFETCH(NameList, expected);
    QFETCH(int, refusedRow);

    // This entry shows whether Ok replaced the mapping. Accepted rows must displace it; after a
    // refusal it must be the sole entry, even when an earlier row such as "10"/"Ten" was valid by
    // itself.
    UlNameMapping::getSingleton()->add(0x555, "Gone");
    Dialog d;
    // Drops the row loaded for 0x555, so that the rows added below start at 0 and match the index
    // i.
    d.table()->setRowCount(0);
    for (int i = 0; i < ids.size(); ++i) {
        d.click("m_btnAdd");
        d.set(i, 0, ids[i]);
        d.set(i, 1, names[i]);
    }
    d.click("m_btnOk");
    QCOMPARE(UlNameMapping::getSingleton()->getList(), expected);
    if (refusedRow < 0) {
        QCOMPARE(d.dlg.result(), int(QDialog::Accepted));
        return;
    }
    // A QDialog's result is Rejected (0) until it finishes, so this value also fits a dialog that
    // Ok did not close.
    QCOMPARE(d.dlg.result(), int(QDialog::Rejected)); // still open
    QTableWidgetItem *cell = d.table()->item(refusedRow, 0);
    QCOMPARE(d.table()->currentItem(), cell);
    QVERIFY(cell->data(Qt::BackgroundRole).isValid());
    QVERIFY2(cell->toolTip().contains(QStringLiteral("1FFFFFFF")), qPrintable(cell->toolTip()));

    // Mended, the row goes in and the mark goes away.
    d.set(refusedRow, 0, QStringLiteral("7"));
    // Editing the cell is enough to remove the mark; Ok has not been clicked again yet.
    QVERIFY(!cell->data(Qt::BackgroundRole).isValid());
    d.click("m_btnOk");
    QCOMPARE(d.dlg.result(), int(QDialog::Accepted));
    QCOMPARE(UlNameMapping::getSingleton()->find(7), names[refusedRow]);
}

void TestUiNameSetting::addAndDelete()
{
    UlNameMapping::getSingleton()->add(1, "a");
    UlNameMapping::getSingleton()->add(2, "b");
    UlNameMapping::getSingleton()->add(3, "c");
    Dialog d;
    d.click("m_btnAdd");
    QCOMPARE(d.table()->rowCount(), 4);
    QCOMPARE(d.table()->item(3, 0)->text(), QString());
    QCOMPARE(d.table()->item(3, 1)->textAlignment(), int(Qt::AlignCenter));

    // Delete works on the current row. Row 1 holds identifier 2, and after its removal "c" moves
    // up from row 2 to row 1.
    d.table()->setCurrentCell(1, 0);
    d.click("m_btnDelete");
    QCOMPARE(d.table()->rowCount(), 3);
    QCOMPARE(d.table()->item(1, 1)->text(), QStringLiteral("c"));
    QVERIFY(d.table()->selectedItems().isEmpty());
    d.table()->removeRow(2); // the added empty row
    d.click("m_btnOk");
    QCOMPARE(UlNameMapping::getSingleton()->getList(), NameList({{1, "a"}, {3, "c"}}));

    // Reopened, the table shows what was stored.
    Dialog again;
    QCOMPARE(again.table()->rowCount(), 2);
    QCOMPARE(again.table()->item(1, 0)->text(), QStringLiteral("3"));
}

void TestUiNameSetting::deleteWithoutCurrentRowRemovesNothing()
{
    UlNameMapping::getSingleton()->add(1, "a");
    Dialog d;
    // A row of -1 leaves the table with no current cell, which is the state Delete has to cope
    // with although a row exists.
    d.table()->setCurrentCell(-1, -1);
    QCOMPARE(d.table()->currentRow(), -1);
    d.click("m_btnDelete");
    QCOMPARE(d.table()->rowCount(), 1);
}

void TestUiNameSetting::cancelLeavesTheMapping()
{
    UlNameMapping::getSingleton()->add(0x100, "Keep");
    Dialog d;
    // Two kinds of pending change are discarded together: a new name for a loaded row and a row
    // that was added.
    d.set(0, 1, "Changed");
    d.click("m_btnAdd");
    d.set(1, 0, "200");
    d.click("m_btnCancel");
    QCOMPARE(d.dlg.result(), int(QDialog::Rejected));
    QCOMPARE(UlNameMapping::getSingleton()->getList(), NameList({{0x100, "Keep"}}));
}

void TestUiNameSetting::editorTakesAtMostAHundredCharacters()
{
    UlNameMapping::getSingleton()->add(0x100, "Engine");
    Dialog d;
    d.dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d.dlg));
    d.table()->setCurrentCell(0, 1);
    d.table()->editItem(d.table()->item(0, 1));
    // The line edit exists only while a cell is being edited. The delegate creates it inside the
    // table, so it can be looked up only after editItem().
    auto *edit = d.table()->findChild<QLineEdit *>();
    QVERIFY(edit);
    QCOMPARE(edit->maxLength(), 100);
    QCOMPARE(edit->text(), QStringLiteral("Engine"));
    edit->clear();
    QTest::keyClicks(edit, QString(150, QLatin1Char('x')));
    QCOMPARE(edit->text().size(), 100);
    QTest::keyClick(edit, Qt::Key_Return);
    // Return commits the editor through a queued call, so the cell changes only once the event
    // loop has run; QTRY_COMPARE waits for that.
    QTRY_COMPARE(d.table()->item(0, 1)->text(), QString(100, QLatin1Char('x')));
}

void TestUiNameSetting::identifierEditorTakesHexDigitsOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("hex digits") << "18daF1"
                                << "18daF1";
    // Each key is judged on its own: g, the hyphen, the space and x are dropped while 1, 2 and 3
    // stay.
    QTest::newRow("other characters refused") << "1g2-3 x"
                                              << "123";
    QTest::newRow("no prefix") << "0x"
                               << "0";
    // Seven digits give 0x2000000, which is in range. The eighth would make 0x20000000, above
    // 0x1FFFFFFF, so that key is refused although eight digits are allowed.
    QTest::newRow("at most the largest extended identifier") << "20000000"
                                                             << "2000000";
    // 0x12345678 lies below the limit, so here it is the length that stops the 9 and the 0.
    QTest::newRow("at most 8 digits") << "1234567890"
                                      << "12345678";
}

void TestUiNameSetting::identifierEditorTakesHexDigitsOnly()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Dialog d;
    d.dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d.dlg));
    d.click("m_btnAdd");
    d.table()->setCurrentCell(0, 0);
    d.table()->editItem(d.table()->item(0, 0));
    auto *edit = d.table()->findChild<QLineEdit *>();
    QVERIFY(edit);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), kept);
    // In every row that loses characters the last key typed is a refused one, so the mark must
    // still be showing at this point.
    QCOMPARE(FieldCheck::isMarked(edit), typed != kept);
    QVERIFY(edit->toolTip().contains(QStringLiteral("1FFFFFFF")));
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE(d.table()->item(0, 0)->text(), kept);
}

void TestUiNameSetting::mainWindowRunsIt()
{
    Trellmon window;
    // The callback has to be registered before toolNameSetting(), which returns only after the
    // dialog has ended; the stored name is read right after it.
    onNextModal([](QDialog *d) {
        auto *table = d->findChild<QTableWidget *>("tableWidget");
        d->findChild<QPushButton *>("m_btnAdd")->click();
        // init() emptied the mapping, so the row just added is row 0.
        table->item(0, 0)->setText("123");
        table->item(0, 1)->setText("Throttle");
        d->findChild<QPushButton *>("m_btnOk")->click();
    });
    window.toolNameSetting();
    QCOMPARE(UlNameMapping::getSingleton()->find(0x123), QStringLiteral("Throttle"));
}

TRELLMON_TEST_MAIN(TestUiNameSetting)
#include "tst_uinamesetting.moc"
