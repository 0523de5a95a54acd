// The identifier format: shown from the global setting, kept in "IDFORMAT" between runs.

#include "settings/uiidformatsetting.h"
#include "ulglobalset.h"

#include "testsupport.h"
#include "trellmon.h"
#include <QSignalSpy>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Drives the format dialog through its named child widgets and checks that OK changes both the
// shared UlGlobalSet value and the "IDFORMAT" entry, while Cancel leaves both as they were. init()
// writes right alignment (0) before each test, so a change to left (1) shows up. stored() opens
// the settings afresh and does not ask UlGlobalSet, so a value kept only in memory would not pass.
// The last test takes the path through the main window and counts its change signal.
class TestUiIdFormatSetting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void okWithLeftPersists();
    void okWithRightPersists();
    void cancelChangesNothing();

    void mainWindowAnnouncesAcceptedChanges();

private:
    static int stored()
    {
        // A missing entry reads as -1, which is neither right (0) nor left (1), so an unwritten
        // setting cannot pass for one of them.
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, "QuorSoft", "INIT")
            .value("IDFORMAT", -1)
            .toInt();
    }
};

void TestUiIdFormatSetting::init()
{
    UlGlobalSet::instance().writeIdFormat(UlGlobalSet::IdAlignRight);
}

void TestUiIdFormatSetting::okWithLeftPersists()
{
    {
        UiIdFormatSetting dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("ID Format Setting"));
        QVERIFY(dlg.findChild<QRadioButton *>("m_radioRight")->isChecked());
        dlg.findChild<QRadioButton *>("m_radioLeft")->setChecked(true);
        QTest::mouseClick(dlg.findChild<QPushButton *>("m_btnOk"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    QCOMPARE(UlGlobalSet::instance().idFormat.load(), 1);
    QCOMPARE(stored(), 1);
    // Written below the test's own settings folder, never the user's.
    QVERIFY(QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + "/QuorSoft/INIT.conf"));
    // The next start reads it back and shows it.
    UlGlobalSet::instance().idFormat = 0;
    // Memory was just set to 0, so the left button below can only be checked if this call brings
    // the 1 back from the settings.
    UlGlobalSet::instance().loadIdFormat();
    UiIdFormatSetting again;
    QVERIFY(again.findChild<QRadioButton *>("m_radioLeft")->isChecked());
}

void TestUiIdFormatSetting::okWithRightPersists()
{
    // init() left right alignment in force; starting from left makes the 0 expected below a real
    // change.
    UlGlobalSet::instance().writeIdFormat(UlGlobalSet::IdAlignLeft);
    UiIdFormatSetting dlg;
    QVERIFY(dlg.findChild<QRadioButton *>("m_radioLeft")->isChecked());
    dlg.findChild<QRadioButton *>("m_radioRight")->setChecked(true);
    dlg.accept();
    QCOMPARE(UlGlobalSet::instance().idFormat.load(), 0);
    QCOMPARE(stored(), 0);
}

void TestUiIdFormatSetting::cancelChangesNothing()
{
    UiIdFormatSetting dlg;
    dlg.findChild<QRadioButton *>("m_radioLeft")->setChecked(true);
    QTest::mouseClick(dlg.findChild<QPushButton *>("m_btnCancel"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(UlGlobalSet::instance().idFormat.load(), 0);
    QCOMPARE(stored(), 0);
}

void TestUiIdFormatSetting::mainWindowAnnouncesAcceptedChanges()
{
    Trellmon window;
    QSignalSpy changed(&window, &Trellmon::idFormatChanged);
    // The answer has to be arranged first, because devIdFormatSetting() returns only after the
    // dialog is closed.
    onNextModal([](QDialog *d) {
        d->findChild<QRadioButton *>("m_radioLeft")->setChecked(true);
        d->findChild<QPushButton *>("m_btnOk")->click();
    });
    window.devIdFormatSetting();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(UlGlobalSet::instance().idFormat.load(), 1);

    onNextModal([](QDialog *d) { d->findChild<QPushButton *>("m_btnCancel")->click(); });
    window.devIdFormatSetting();
    // Still the one signal from the accepted dialog: a cancelled one adds none.
    QCOMPARE(changed.count(), 1);
}

TRELLMON_TEST_MAIN(TestUiIdFormatSetting)
#include "tst_uiidformatsetting.moc"
