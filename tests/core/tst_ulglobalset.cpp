// Global settings, the persisted identifier format, and the identifier name table.
#include "ulglobalset.h"
#include "ulnamemapping.h"
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

static QSettings initSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "QuorSoft", "INIT");
}

class TstUlGlobalSet : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;
private slots:
    void initTestCase()
    {
        // Never the user's settings: the test's config home lies under the build tree (set by
        // the test run), or in a folder of its own when the test is started by hand. Qt's test
        // mode for standard paths would put them under the home folder.
        if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) {
            QVERIFY(m_config.isValid());
            qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        }
        const QString home = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).absolutePath() + '/';
        QVERIFY2(initSettings().fileName().startsWith(home), qPrintable(initSettings().fileName()));
        initSettings().remove("IDFORMAT");
    }

    void defaults()
    {
        UlGlobalSet &g = UlGlobalSet::instance();
        QCOMPARE(&g, &UlGlobalSet::instance());
        QCOMPARE(g.idFormat.load(), 0); // absent key
        QVERIFY(!g.isWatch());
        for (const UlChannelOptions &c : g.channel) {
            QCOMPARE(c.timeMode.load(), 2);
            QCOMPARE(c.numberBase.load(), 1);
            QCOMPARE(c.sendStrategy.load(), 0);
            QVERIFY(!c.taskRunning.load());
        }
    }

    void watchToggles()
    {
        UlGlobalSet &g = UlGlobalSet::instance();
        g.onWatch();
        QVERIFY(g.isWatch());
        g.onWatch();
        QVERIFY(!g.isWatch());
    }

    void idFormatPersists_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("format");
        QTest::newRow("left") << QVariant(1) << 1;
        QTest::newRow("right") << QVariant(0) << 0;
        QTest::newRow("text number") << QVariant("1") << 1;
        QTest::newRow("not a number") << QVariant("left") << 0;
    }
    void idFormatPersists()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, format);
        {
            QSettings s = initSettings();
            s.setValue("IDFORMAT", stored);
        }
        UlGlobalSet::instance().loadIdFormat();
        QCOMPARE(UlGlobalSet::instance().idFormat.load(), format);
    }

    void writeIdFormat()
    {
        UlGlobalSet::instance().writeIdFormat(1);
        QCOMPARE(initSettings().value("IDFORMAT").toInt(), 1);
        UlGlobalSet::instance().writeIdFormat(0);
        QCOMPARE(initSettings().value("IDFORMAT").toInt(), 0);
    }

    void nameMapping()
    {
        UlNameMapping *m = UlNameMapping::getSingleton();
        QCOMPARE(m, UlNameMapping::getSingleton());
        QVERIFY(m->find(0x123).isEmpty());
        m->add(0x300, "brake");
        m->add(0x100, "engine");
        m->add(0x300, "brakes"); // replaces
        const QList<QPair<unsigned, QString>> list = m->getList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].first, 0x100u);
        QCOMPARE(list[1].second, QString("brakes"));
        QCOMPARE(m->find(0x300), QString("brakes"));
        m->clear();
        QVERIFY(m->getList().isEmpty());

        // Deleting the table (as the main window does) lets the next use create a new one.
        m->add(1, "x");
        delete m;
        UlNameMapping *again = UlNameMapping::getSingleton();
        QVERIFY(again->find(1).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstUlGlobalSet)
#include "tst_ulglobalset.moc"
