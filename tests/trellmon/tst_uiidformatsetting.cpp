// The identifier format: shown from the global setting, kept in "IDFORMAT" between runs.

#include "settings/uiidformatsetting.h"
#include "ulglobalset.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestUiIdFormatSetting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void okWithLeftPersists();
    void okWithRightPersists();
    void cancelChangesNothing();

private:
    static int stored()
    {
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
    // The next start reads it back and shows it.
    UlGlobalSet::instance().idFormat = 0;
    UlGlobalSet::instance().loadIdFormat();
    UiIdFormatSetting again;
    QVERIFY(again.findChild<QRadioButton *>("m_radioLeft")->isChecked());
}

void TestUiIdFormatSetting::okWithRightPersists()
{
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

int main(int argc, char **argv)
{
    // Settings go to a folder of the test's own, never to the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    TestUiIdFormatSetting test;
    const int rc = QTest::qExec(&test, argc, argv);
    if (!QFile::exists(config.filePath("QuorSoft/INIT.conf"))) {
        qWarning("the setting was not written below XDG_CONFIG_HOME");
        return 1;
    }
    return rc;
}

#include "tst_uiidformatsetting.moc"
