// The analyser on a canbus device: DevCan learns the channel count from the module, and the
// receive thread stores what an outside Qt SerialBus client sends on the virtual bus.
#include "canreadthread.h"
#include "canwritethread.h"
#include "devcan.h"
#include "threadspy.h"
#include "ulbuffer.h"
#include "ulpipe.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TstCanbusReceive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    std::unique_ptr<QCanBusDevice> m_peer; // on can1, the bus of the analyser's channel 1
    quint16 m_lonePort = 0;

    QString url(int channel) const
    {
        return QStringLiteral("tcp://127.0.0.1:%1/can%2").arg(m_port).arg(channel);
    }
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }

private slots:
    void initTestCase()
    {
        m_port = freePort();
        m_lonePort = freePort();
        QFile ini(m_dir.filePath(QStringLiteral("canbus.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Device 1: a bus that another program serves, so that it can go away.
        ini.write(QStringLiteral("[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=%1\nCHANNEL1=%2\n"
                                 "[DEVICE1]\nPLUGIN=virtualcan\nCHANNEL0=tcp://127.0.0.1:%3/can0\n")
                      .arg(url(0), url(1))
                      .arg(m_lonePort)
                      .toUtf8());
        ini.close();
        qputenv("TRELLMON_CANBUS_INI", ini.fileName().toLocal8Bit());

        m_peer.reset(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), url(1)));
        QVERIFY(m_peer);
        QVERIFY(m_peer->connectDevice());
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->state(), QCanBusDevice::ConnectedState, 5000);

        DevCan &dev = DevCan::instance();
        QCOMPARE(dev.openDevice(VCI_DEV_CANBUS, 0, 0), 1ul);
        // No fixed count for this type: the module's board information gives it.
        QCOMPARE(dev.getChannels(), 2ul);
        for (unsigned long ch = 0; ch < 2; ++ch) {
            VCI_INIT_CONFIG c{};
            c.MaskCode = 0xFFFFFFFF;
            c.Filter = 1;
            c.BTR1 = 0x1C;
            QCOMPARE(dev.initCAN(ch, &c), 1ul);
            QCOMPARE(dev.StartCAN(ch), 1ul);
        }
        QCOMPARE(dev.maxBaudrate(0), 62500);
    }

    void cleanupTestCase()
    {
        DevCan::instance().closeDevice();
        m_peer.reset();
    }

    void receiveThreadStoresEveryFrameInOrder()
    {
        UlBuffer &rxBuf = UlBuffer::instance(1);
        rxBuf.reset();
        CanReadThread reader(1);
        reader.start();
        QTRY_VERIFY_WITH_TIMEOUT(reader.isRunning(), 5000);
        // Until the peer is known to be heard, one probe at a time.
        QTRY_VERIFY_WITH_TIMEOUT(
            (m_peer->writeFrame(QCanBusFrame(0x7E, QByteArray(1, '\xEE'))), rxBuf.count() > 0), 5000);
        QTest::qWait(100);
        rxBuf.reset();

        constexpr int kFrames = 2000;
        for (int i = 0; i < kFrames; ++i) {
            QCanBusFrame f(quint32(i & 0x7FF), QByteArray::number(i).leftJustified(4, '.'));
            if (i % 3 == 1) f.setExtendedFrameFormat(true);
            QVERIFY(m_peer->writeFrame(f));
            if (i % 200 == 0) QTest::qWait(5); // a paced source, not one burst
        }
        QTRY_COMPARE_WITH_TIMEOUT(rxBuf.count(), kFrames, 15000);
        for (int i = 0; i < kFrames; ++i) {
            UlCanObj o;
            QVERIFY(rxBuf.getObj(i, o));
            QCOMPARE(o.frame.ID, uint32_t(i & 0x7FF));
            QCOMPARE(int(o.frame.ExternFlag), i % 3 == 1 ? 1 : 0);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(o.frame.Data), o.frame.DataLen),
                     QByteArray::number(i).leftJustified(4, '.'));
            QVERIFY(!o.isSend());
        }
        QVERIFY(reader.stopAndWait(5000));
    }

    void writeThreadFramesReachThePeer()
    {
        std::unique_ptr<QCanBusDevice> peer0(
            QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), url(0)));
        QVERIFY(peer0->connectDevice());
        QTRY_COMPARE_WITH_TIMEOUT(peer0->state(), QCanBusDevice::ConnectedState, 5000);
        QTest::qWait(100); // the server has registered it
        CanWriteThread writer(0);
        writer.start();
        CanData entry;
        for (int i = 0; i < 10; ++i) {
            CanObj f;
            f.ID = uint32_t(0x100 + i);
            f.DataLen = 1;
            f.Data[0] = uint8_t(i);
            entry.push(f);
        }
        UlPipe::instance(0).push(entry);
        QList<QCanBusFrame> seen;
        QTRY_VERIFY_WITH_TIMEOUT((seen += peer0->readAllFrames(), seen.size() >= 10), 5000);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(seen[i].frameId(), quint32(0x100 + i));
            QCOMPARE(seen[i].payload(), QByteArray(1, char(i)));
        }
        QVERIFY(writer.stopAndWait(5000));
    }

    // Last: the interface goes away (the program serving the virtual bus ends). A send then
    // fails, and since the device never had the frames, none is shown or counted as sent.
    void sendOnAVanishedInterfaceShowsNothingSent()
    {
        DevCan &dev = DevCan::instance();
        dev.closeDevice();
        QProcess server;
        server.start(QStringLiteral(CANBUSUTIL), {QStringLiteral("-l"), QStringLiteral("virtualcan"),
                                                  QStringLiteral("tcp://127.0.0.1:%1/can0").arg(m_lonePort)});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, m_lonePort);
                return s.waitForConnected(200);
            }(),
            10000);
        QCOMPARE(dev.openDevice(VCI_DEV_CANBUS, 1, 0), 1ul);
        VCI_INIT_CONFIG c{};
        c.MaskCode = 0xFFFFFFFF;
        c.Filter = 1;
        c.BTR1 = 0x1C;
        QCOMPARE(dev.initCAN(0, &c), 1ul);
        QCOMPARE(dev.StartCAN(0), 1ul);
        server.kill();
        server.waitForFinished();

        UlBuffer::instance(0).reset();
        CanWriteThread writer(0);
        ThreadSpy sent(&writer, &CanWriteThread::sendSignal);
        ThreadSpy error(&writer, &CanWriteThread::errorSignal);
        writer.start();
        CanObj f;
        f.ID = 0x123;
        f.DataLen = 1;
        // The module learns of the loss from its socket; a send before that still goes out.
        QElapsedTimer t;
        t.start();
        int pushed = 0;
        while (error.count() == 0 && t.elapsed() < 10000) {
            CanData entry;
            entry.push(f);
            UlPipe::instance(0).push(entry);
            ++pushed;
            QTest::qWait(100);
        }
        QCOMPARE(error.count(), 1);
        QVERIFY(writer.wait(5000));
        // The frames before the loss show and count as sent; the failed one does neither.
        QCOMPARE(UlBuffer::instance(0).count(), pushed - 1);
        QCOMPARE(sent.count(), pushed - 1);
        UlPipe::instance(0).clear();
        dev.closeDevice();
    }
};

QTEST_GUILESS_MAIN(TstCanbusReceive)
#include "tst_canbusreceive.moc"
