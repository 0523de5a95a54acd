// The buffer setting: one size and refresh cycle for the buffers of all four channels.

#include "common/fieldcheck.h"
#include "settings/uibuffersetting.h"
#include "ulbuffer.h"

#include "testsupport.h"
#include "trellmon.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// Each test sets the dialog's fields, found by object name, and then reads the four channel
// buffers to see what was applied. Those buffers are shared by the whole process, so init() brings
// them back to known values before every test.
class TestUiBufferSetting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void showsChannelZero();
    void okAppliesToAllChannels();
    void unchangedSizeKeepsFrames();
    void cancelChangesNothing();
    void refusesWhatTheFieldDoesNotTake_data();
    void refusesWhatTheFieldDoesNotTake();

    void mainWindowRunsIt();

private:
    static void addFrame(int channel)
    {
        // One received frame is enough: count() becomes 1, and a test can tell an emptied buffer
        // from one left alone.
        VCI_CAN_OBJ f{};
        f.ID = 1;
        f.TimeStamp = 1;
        UlBuffer::instance(channel).addFrame(&f, 1, false);
    }
};

void TestUiBufferSetting::init()
{
    for (int c = 0; c < 4; ++c) {
        UlBuffer::instance(c).setMaxCount(UlBuffer::kDefaultMaxCount);
        // 500 is the baseline that cancelChangesNothing compares with. The tests use other cycles,
        // such as 250, 100 and 321, so a value that was not applied shows up.
        UlBuffer::instance(c).setRefreshCycle(500);
        UlBuffer::instance(c).reset();
    }
}

void TestUiBufferSetting::showsChannelZero()
{
    // Set before the dialog is made, and different from what init() stored, so the fields can only
    // show these numbers by reading channel 0.
    UlBuffer::instance(0).setMaxCount(12345);
    UlBuffer::instance(0).setRefreshCycle(250);
    UiBufferSetting dlg;
    auto *size = dlg.findChild<QSpinBox *>("m_ctrlBufferSize");
    auto *cycle = dlg.findChild<QSpinBox *>("m_ctrlRefreshCycle");
    QVERIFY(size && cycle);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Data List Setting"));
    QCOMPARE(size->value(), 12345);
    QCOMPARE(cycle->value(), 250);
    QCOMPARE(size->minimum(), 1);
    QCOMPARE(size->maximum(), 10000000);
    QCOMPARE(size->singleStep(), 1000);
    QCOMPARE(cycle->minimum(), 1);
    QCOMPARE(cycle->maximum(), 100000);
}

void TestUiBufferSetting::okAppliesToAllChannels()
{
    // Each channel gets a frame first. Otherwise the count of 0 checked at the end would hold even
    // if the new size had reached channel 0 alone.
    for (int c = 0; c < 4; ++c)
        addFrame(c);
    UiBufferSetting dlg;
    dlg.findChild<QSpinBox *>("m_ctrlBufferSize")->setValue(5000);
    dlg.findChild<QSpinBox *>("m_ctrlRefreshCycle")->setValue(100);
    QTest::mouseClick(dlg.findChild<QPushButton *>("m_btnOk"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(UlBuffer::instance(c).getMaxCount(), 5000);
        QCOMPARE(UlBuffer::instance(c).getRefreshCycle(), 100);
        QCOMPARE(UlBuffer::instance(c).count(), 0); // a new size empties the buffer
    }
}

void TestUiBufferSetting::unchangedSizeKeepsFrames()
{
    // Channel 2 is not the one the dialog shows. The size field still holds the default from
    // init(), so accepting applies an equal size, which must not empty the buffer.
    addFrame(2);
    UiBufferSetting dlg;
    dlg.findChild<QSpinBox *>("m_ctrlRefreshCycle")->setValue(1000);
    dlg.accept();
    QCOMPARE(UlBuffer::instance(2).count(), 1);
    QCOMPARE(UlBuffer::instance(2).getRefreshCycle(), 1000);
}

void TestUiBufferSetting::cancelChangesNothing()
{
    addFrame(1);
    UiBufferSetting dlg;
    // 7 lies inside both ranges, so only Cancel keeps it from being stored.
    dlg.findChild<QSpinBox *>("m_ctrlBufferSize")->setValue(7);
    dlg.findChild<QSpinBox *>("m_ctrlRefreshCycle")->setValue(7);
    QTest::mouseClick(dlg.findChild<QPushButton *>("m_btnCancel"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(UlBuffer::instance(1).getMaxCount(), UlBuffer::kDefaultMaxCount);
    QCOMPARE(UlBuffer::instance(1).getRefreshCycle(), 500);
    QCOMPARE(UlBuffer::instance(1).count(), 1);
}

void TestUiBufferSetting::refusesWhatTheFieldDoesNotTake_data()
{
    // typed: its last key is refused; then more is typed, which the field takes.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("more");
    QTest::addColumn<int>("stored");
    // 0 is below the minimum of 1, so the key is refused and the field stays empty. Typing 8000
    // afterwards is taken as usual.
    QTest::newRow("size 0") << "m_ctrlBufferSize"
                            << "0"
                            << ""
                            << "8000" << 8000;
    QTest::newRow("size 0, left as it is") << "m_ctrlBufferSize"
                                           << "0"
                                           << ""
                                           << "" << UlBuffer::kDefaultMaxCount;
    // The first seven digits give 2000000, which is within 10000000. The eighth would make it
    // 20000000, so that key is refused and 2000000 is stored.
    QTest::newRow("size above the maximum") << "m_ctrlBufferSize"
                                            << "20000000"
                                            << "2000000"
                                            << "" << 2000000;
    // The x is dropped and the 5 stays, so the 0 typed next makes 50.
    QTest::newRow("size not a number") << "m_ctrlBufferSize"
                                       << "5x"
                                       << "5"
                                       << "0" << 50;
    QTest::newRow("cycle 0") << "m_ctrlRefreshCycle"
                             << "0"
                             << ""
                             << "20" << 20;
    // 10000 is taken; the sixth key would make 100001, one above the maximum.
    QTest::newRow("cycle above the maximum") << "m_ctrlRefreshCycle"
                                             << "100001"
                                             << "10000"
                                             << "" << 10000;
}

void TestUiBufferSetting::refusesWhatTheFieldDoesNotTake()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, more);
    QFETCH(int, stored);
    UiBufferSetting dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *box = dlg.findChild<QSpinBox *>(field);
    auto *edit = box->findChild<QLineEdit *>();
    box->setFocus();
    // Selecting and deleting empties the field before typing. The empty field alone carries no
    // mark; the mark checked further down comes from the refused key.
    box->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QVERIFY(!FieldCheck::isMarked(box));
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), kept);
    QVERIFY(FieldCheck::isMarked(box));
    const QString range = field.endsWith(QLatin1String("Size")) ? QStringLiteral("1 to 10000000")
                                                                : QStringLiteral("1 to 100000");
    QVERIFY2(box->toolTip().contains(range), qPrintable(box->toolTip()));
    if (!more.isEmpty()) {
        QTest::keyClicks(edit, more);
        QVERIFY(!FieldCheck::isMarked(box));
    }
    // OK closes the dialog even when the field is still marked or empty. An emptied field gives
    // back the value it had before, as the row "size 0, left as it is" expects.
    QTest::mouseClick(dlg.findChild<QPushButton *>("m_btnOk"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    if (field.endsWith(QLatin1String("Size")))
        QCOMPARE(UlBuffer::instance(0).getMaxCount(), stored);
    else
        QCOMPARE(UlBuffer::instance(0).getRefreshCycle(), stored);
}

void TestUiBufferSetting::mainWindowRunsIt()
{
    Trellmon window;
    // Registered before devBufferSetting(), which blocks while its dialog is open.
    onNextModal([](QDialog *d) {
        d->findChild<QSpinBox *>("m_ctrlRefreshCycle")->setValue(321);
        d->findChild<QPushButton *>("m_btnOk")->click();
    });
    window.devBufferSetting();
    for (int c = 0; c < 4; ++c)
        QCOMPARE(UlBuffer::instance(c).getRefreshCycle(), 321);
}

TRELLMON_TEST_MAIN(TestUiBufferSetting)
#include "tst_uibuffersetting.moc"
