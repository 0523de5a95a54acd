// The open-device dialog's Qt SerialBus model: its pages follow canbus.ini for the chosen
// index, say which plugin and interface each channel is, and open the device through the
// module on Qt's virtual CAN bus.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include "channel/uimdichildcangen.h"
#include "devcan.h"
#include "opendevice/uidevpagecanbus.h"
#include "opendevice/uiopendevice.h"
#include "testsupport.h"

// The tests work on one canbus.ini and on the shared DevCan instance, so a test that opens the
// device closes it again before the next one runs. Each starts with a new dialog, picks the
// SerialBus entry in the device list, then an index, and reads the pages or calls accept().
class TestDevPageCanbus : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // m_bus0 and m_bus1 are the channels of DEVICE0; m_served is channel 0 of DEVICE3, whose
    // server the last test starts and kills.
    QString m_bus0, m_bus1, m_served;

    // Searches the whole tree below parent by object name. A missing widget ends the run with its
    // name, so callers can dereference the result unchecked.
    template <class T> static T *child(QWidget *parent, const char *name)
    {
        T *w = parent->findChild<T *>(QLatin1String(name));
        if (!w) qFatal("no widget %s", name);
        return w;
    }
    // Sets the index as a user's choice would, so the dialog's change handling runs. A text that
    // is not in the list gives index -1, which clears the selection.
    static void select(UiOpenDevice &dialog, const char *list, const QString &text)
    {
        auto *c = child<QComboBox>(&dialog, list);
        c->setCurrentIndex(c->findText(text));
    }

private slots:
    void initTestCase()
    {
        // listen() without a port lets the system pick a free one. The number is read while the
        // probe still listens, then the probe is closed so that the virtual bus can bind to it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        m_bus0 = QStringLiteral("tcp://127.0.0.1:%1/can0").arg(port);
        m_bus1 = QStringLiteral("tcp://127.0.0.1:%1/can1").arg(port);
        QFile ini(m_dir.filePath(QStringLiteral("canbus.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // DEVICE3: a bus served by another process, which a test ends.
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost));
        m_served = QStringLiteral("tcp://127.0.0.1:%1/can0").arg(other.serverPort());
        other.close();
        // DEVICE1 is left out and DEVICE2 names a plugin that does not exist, for the two error
        // pages. The second served channel is made from a copy of m_served, because replace()
        // changes the string it is called on.
        ini.write(QStringLiteral("[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=%1\nCHANNEL1=%2\n"
                                 "[DEVICE2]\nPLUGIN=nosuchplugin\nCHANNEL0=x\n"
                                 "[DEVICE3]\nPLUGIN=virtualcan\nCHANNEL0=%3\nCHANNEL1=%4\n")
                      .arg(m_bus0, m_bus1, m_served, QString(m_served).replace("/can0", "/can1"))
                      .toUtf8());
        // Closing flushes the text to disk before a dialog reads the file.
        ini.close();
        qputenv("TRELLMON_CANBUS_INI", ini.fileName().toLocal8Bit());
    }

    void pagesFollowTheChosenIndex()
    {
        UiOpenDevice dialog;
        select(dialog, "m_ctrlDevSelect", QStringLiteral("SocketCAN / Qt SerialBus"));
        QCOMPARE(dialog.deviceType(), 22);
        auto *tabs = child<QTabWidget>(&dialog, "m_tabWidget");
        // The dialog starts at index 0, and DEVICE0 has two CHANNEL entries, hence two tabs.
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), QStringLiteral("CAN1"));
        QVERIFY(qobject_cast<UiDevPageCanbus *>(tabs->widget(0)));
        QCOMPARE(child<QLabel>(tabs->widget(1), "m_lblInterface")->text(),
                 QStringLiteral("Plugin: virtualcan    Interface: %1").arg(m_bus1));
        // The controller fields of the other adapters, with their defaults.
        QCOMPARE(child<QComboBox>(tabs->widget(0), "m_ctrlBaudrate")->currentText(),
                 QStringLiteral("125kbps"));
        QCOMPARE(child<QLineEdit>(tabs->widget(0), "m_ctrlMaskCode")->text(), QStringLiteral("FFFFFFFF"));

        // An index without a section, and one whose plugin is missing: one page that says why.
        select(dialog, "m_ctrlDevIndex", QStringLiteral("1"));
        QCOMPARE(tabs->count(), 1);
        QVERIFY(
            child<QLabel>(tabs->widget(0), "m_lblInterface")->text().contains(QLatin1String("no [DEVICE1]")));
        select(dialog, "m_ctrlDevIndex", QStringLiteral("2"));
        QVERIFY(
            child<QLabel>(tabs->widget(0), "m_lblInterface")->text().contains(QLatin1String("nosuchplugin")));
        // And a failed open says so, as for any adapter, naming the plugin.
        dialog.accept();
        // A failed open has its own result code, distinct from Accepted, and leaves the reason in
        // failureText().
        QCOMPARE(dialog.result(), UiOpenDevice::kFailed);
        QVERIFY(!DevCan::instance().isOpen());
        QVERIFY2(dialog.failureText().contains(QLatin1String("nosuchplugin")),
                 qPrintable(dialog.failureText()));
    }

    void acceptOpensEveryChannel()
    {
        UiOpenDevice dialog;
        select(dialog, "m_ctrlDevSelect", QStringLiteral("SocketCAN / Qt SerialBus"));
        auto *tabs = child<QTabWidget>(&dialog, "m_tabWidget");
        select(dialog, "m_ctrlDevIndex", QStringLiteral("0"));
        // Changes the second page and leaves the first at its default, so the checks on channel 1
        // show that each page's own setting is used.
        child<QComboBox>(tabs->widget(1), "m_ctrlBaudrate")->setCurrentIndex(12); // 500kbps
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        DevCan &dev = DevCan::instance();
        QVERIFY(dev.isOpen());
        QCOMPARE(dev.getChannels(), 2ul);
        QVERIFY(dev.isInited(0));
        QVERIFY(dev.isInited(1));
        // 500 kbit/s is 500000 / 8 = 62500 bytes per second.
        QCOMPARE(dev.maxBaudrate(1), 62500);
        QCOMPARE(dev.StartCAN(1), 1ul);
        dev.ResetCAN(1);
        // Frees the shared device, which the next test opens with another index.
        dev.closeDevice();

        // The choice is remembered.
        UiOpenDevice again;
        QCOMPARE(child<QComboBox>(&again, "m_ctrlDevSelect")->currentText(),
                 QStringLiteral("SocketCAN / Qt SerialBus"));
        QCOMPARE(child<QComboBox>(again.pages().at(1), "m_ctrlBaudrate")->currentText(),
                 QStringLiteral("500kbps"));
    }

    // The virtual bus's server ends: both channel windows say the interface went away, within
    // 3 s, and show their channels as stopped.
    void aBusThatGoesAwayIsTold()
    {
        // Qt's virtual CAN starts a server inside the process when the local port is free. Here it
        // has to live in a process of its own, so that killing it cuts the connection.
        QProcess server;
        server.start(QStringLiteral(CANBUSUTIL), {"-l", "virtualcan", m_served});
        QVERIFY(server.waitForStarted());
        const quint16 port = quint16(QUrl(m_served).port());
        // A started process need not be listening yet. The lambda is called anew on each retry
        // with a fresh socket until a connection succeeds; opening the dialog earlier could put
        // the server into this process.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, port);
                return s.waitForConnected(200);
            }(),
            10000);
        UiOpenDevice dialog;
        select(dialog, "m_ctrlDevSelect", QStringLiteral("SocketCAN / Qt SerialBus"));
        select(dialog, "m_ctrlDevIndex", QStringLiteral("3"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The windows are made after the device is open, one for each channel of DEVICE3, and each
        // starts its own channel.
        UiMdiChildCanGen window0(nullptr, 0), window1(nullptr, 1);
        window0.onStart();
        window1.onStart();
        QVERIFY(DevCan::instance().isStarted(0) && DevCan::instance().isStarted(1));

        // Started before the kill, so the measured time includes the end of the process and can
        // only be too long, not too short.
        QElapsedTimer sinceGone;
        sinceGone.start();
        server.kill();
        server.waitForFinished();
        // The windows are never shown, so isVisible() would stay false; isVisibleTo() asks whether
        // the note would appear if its window did. The wait is longer than the 3 s limit so that a
        // late note fails below with its measured time.
        QTRY_VERIFY_WITH_TIMEOUT(window0.deviceGoneNote()->isVisibleTo(&window0) &&
                                     window1.deviceGoneNote()->isVisibleTo(&window1),
                                 10000);
        QVERIFY2(sinceGone.elapsed() < 3000, qPrintable(QString::number(sinceGone.elapsed())));
        QCOMPARE(window0.deviceGoneNote()->text(), UiMdiChildCanGen::deviceGoneText());
        QVERIFY(!DevCan::instance().isStarted(0) && !DevCan::instance().isStarted(1));
        DevCan::instance().closeDevice();
    }
};

TRELLMON_TEST_MAIN(TestDevPageCanbus)
#include "tst_uidevpagecanbus.moc"
