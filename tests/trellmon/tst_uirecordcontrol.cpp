// Record and Save as in the log formats, on an emulated adapter: what the tool bar shows,
// the files as outside readers see them, and a recording whose writes start failing.
#include <QLabel>
#include <QtTest>
#include <signal.h>
#include <sys/resource.h>

#include "channel/uimdichildcangen.h"
#include "channel/uimdichildtools.h"
#include "channelrecorder.h"
#include "common/uifiledialog.h"
#include "devcan.h"
#include "hostlinksim/simulator.h"
#include "outsidereaders.h"
#include "record/uirecordcontrol.h"
#include "testsupport.h"
#include "ulbuffer.h"

using hostlinksim::Adapter;
using hostlinksim::AdapterConfig;
using hostlinksim::BusFrame;
using hostlinksim::Simulator;

// Each test drives a real channel window against a simulated adapter and then reads the written
// file back with tshark or python-can, so writer and checker share no code. Init plugs in the
// adapter, opens the device and empties channel 0's buffer; a test sets answer, which the file
// dialog's responder returns, and triggers the tool bar action. Frames then go from the adapter
// through the device into the buffer and the recorder. The buffer is a per-channel singleton that
// outlives each test, so tests that depend on its size set it themselves.
class TestUiRecordControl : public QObject
{
    Q_OBJECT

    Simulator *sim = nullptr;
    Adapter *adapter = nullptr;
    // One folder serves every test and data row, so file names must differ between tests.
    QTemporaryDir dir;
    QString answer;

    // Reads the counter that paced frames carry in their first four data bytes, low byte first: 01
    // 02 00 00 gives 1 + 512 = 513. The top byte is widened before its shift, because 0x80 << 24
    // would turn negative in an int. Frames need at least four data bytes.
    static qint64 sequence(const outside::Frame &f)
    {
        return quint8(f.data[0]) | quint8(f.data[1]) << 8 | quint8(f.data[2]) << 16 |
               qint64(quint8(f.data[3])) << 24;
    }
    // Every frame of the paced bus, in order, none missing.
    static void checkSequence(const QList<outside::Frame> &frames)
    {
        // Only neighbours are compared, so the first frame may carry any number and an empty list
        // passes; callers check the size themselves. A failing QCOMPARE leaves just this helper,
        // and the calling test runs on, though it is marked as failed.
        for (int i = 1; i < frames.size(); ++i)
            QCOMPARE(sequence(frames[i]), sequence(frames[i - 1]) + 1);
    }
    // Finds the action by its object name; renaming it in the tool bar makes this return null and
    // the tests crash.
    static QAction *recordAction(UiMdiChildCanGen &w)
    {
        return w.tools()->findChild<QAction *>(QStringLiteral("actRecord"));
    }
    static QLabel *statusLabel(UiMdiChildCanGen &w)
    {
        return w.tools()->findChild<QLabel *>(QStringLiteral("recordStatus"));
    }

private slots:
    // Qt Test runs this before every test function and again for each data row.
    void init()
    {
        sim = new Simulator;
        AdapterConfig config;
        config.sharedBus = false;
        adapter = &sim->plug(config);
        DevCan &dev = DevCan::instance();
        QCOMPARE(dev.openDevice(VCI_DEV_USB2, 0, 0), 1ul);
        VCI_INIT_CONFIG init{};
        init.MaskCode = 0xFFFFFFFF;
        init.Filter = 1;
        init.BTR0 = 0x00;
        init.BTR1 = 0x14; // 1 Mbit/s
        QCOMPARE(dev.initCAN(0, &init), 1ul);
        QCOMPARE(dev.initCAN(1, &init), 1ul);
        UlBuffer::instance(0).reset();
        // The lambda reads answer when the dialog is asked for, not now, so a test must set answer
        // before it triggers Record or Save.
        UiFileDialog::setResponder([this](UiFileDialog::Kind, QWidget *, const QString &, const QString &,
                                          const QString &) { return answer; });
    }

    void cleanup()
    {
        UiFileDialog::setResponder(nullptr);
        // The device is closed while the simulator behind it still exists.
        DevCan::instance().closeDevice();
        delete sim;
        sim = nullptr;
    }

    // Two hundred times the buffer's size goes to the file, every frame in order.
    void recordsBeyondTheBufferAndShowsProgress_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("candump") << "rec.log";
        QTest::newRow("asc") << "rec.asc";
        QTest::newRow("blf") << "rec.blf";
        QTest::newRow("pcapng") << "rec.pcapng";
    }
    void recordsBeyondTheBufferAndShowsProgress()
    {
        QFETCH(QString, name);
        // A buffer of 20 frames against the 4000 awaited below shows that recording does not
        // depend on what the buffer still holds.
        UlBuffer::instance(0).setMaxCount(20);
        UiMdiChildCanGen window(nullptr, 0);
        window.show();
        answer = dir.filePath(name);
        recordAction(window)->trigger();
        QVERIFY(window.recordControl()->isRecording());
        QVERIFY(recordAction(window)->isChecked());
        adapter->setProfile(hostlinksim::Profile::Paced, 100.0);
        ChannelRecorder *recorder = window.recordControl()->recorder();
        QTRY_VERIFY_WITH_TIMEOUT(recorder->framesWritten() >= 4000, 30000);
        // The label may lag behind the recorder's counter, so its first check polls; the two after
        // it look at text already known to be a progress line.
        QTRY_VERIFY(statusLabel(window)->text().startsWith(QStringLiteral("Recording %1: ").arg(name)));
        QVERIFY(statusLabel(window)->text().contains(QLatin1String(" frames, ")));
        QVERIFY(statusLabel(window)->text().contains(QRegularExpression(QStringLiteral(" [KM]B$"))));
        recordAction(window)->trigger();
        QVERIFY(!window.recordControl()->isRecording());
        adapter->setProfile(hostlinksim::Profile::Quiet);
        // Read after the stop, when the count is final. The recorder pointer was fetched while
        // recording, so the recorder must outlive the stop.
        const qint64 written = recorder->framesWritten();
        QCOMPARE(recorder->dropped(), 0);
        // The size part of the expected text is copied from the label itself, so this checks only
        // the name and the frame count. The next line checks the byte count against the file.
        QCOMPARE(statusLabel(window)->text(),
                 QStringLiteral("Recorded %1: %2 frames, ").arg(name).arg(written) +
                     statusLabel(window)->text().section(QLatin1String(" frames, "), 1));
        QCOMPARE(QFileInfo(answer).size(), recorder->bytesWritten());

        const outside::Result r =
            name.endsWith(".pcapng") ? outside::tshark(answer) : outside::pythonCan(answer);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.frames.size(), written);
        checkSequence(r.frames);
        // The adapter's 0.1 ms time stamps keep their intervals; absolute times are now.
        const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        QVERIFY(qAbs(r.frames.last().time - now) < 60);
        // Equal times are allowed, since two frames can fall within one 0.1 ms tick.
        for (int i = 1; i < r.frames.size(); ++i)
            QVERIFY(r.frames[i].time >= r.frames[i - 1].time);
    }

    // A recording that goes on across a Stop and a Start longer than the clock's patience, with
    // a frame from before the Stop still in the module: the file never goes back in time, and
    // holds no time later than its end.
    void recordingAcrossStopAndStartKeepsTimeOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("candump") << "stopstart.log";
        QTest::newRow("pcapng") << "stopstart.pcapng";
    }
    void recordingAcrossStopAndStartKeepsTimeOrder()
    {
        QFETCH(QString, name);
        UiMdiChildCanGen window(nullptr, 0);
        answer = dir.filePath(name);
        recordAction(window)->trigger();
        QVERIFY(window.recordControl()->isRecording());
        BusFrame f;
        f.dataLen = 1;
        for (int i = 0; i < 3; ++i) {
            f.id = 0x100u + uint32_t(i);
            adapter->busFrame(0, f);
        }
        // Waits until the frames have been read, so that the newest stamp is known before Stop.
        QTRY_COMPARE(UlBuffer::instance(0).count(), 3);
        UlCanObj newest;
        QVERIFY(UlBuffer::instance(0).getObj(2, newest));
        window.tools()->findChild<QAction *>(QStringLiteral("actStop"))->trigger();
        // Five ticks of 0.1 ms, so the leftover frame is stamped 0.5 ms after the last one
        // recorded.
        const uint32_t stamp = newest.frame.TimeStamp + 5;
        // The 11-bit identifier sits in the upper bits of a 16-bit field: 0x7EE << 5 is 0xFDC0,
        // sent below as C0 then FD. The stamp also goes low byte first.
        const uint32_t id = 0x7EEu << 5;
        adapter->injectRecord({uint8_t(stamp), uint8_t(stamp >> 8), uint8_t(stamp >> 16),
                               uint8_t(stamp >> 24), 0, 0, 0x01, uint8_t(id), uint8_t(id >> 8), 0, 0, 0x55});
        // After Stop nothing fetches the frame, so it stays queued in the device until Start.
        QTRY_COMPARE(DevCan::instance().getReceiveNum(0), 1ul);
        QTest::qWait(2600);
        window.tools()->findChild<QAction *>(QStringLiteral("actStart"))->trigger();
        for (int i = 0; i < 3; ++i) {
            f.id = 0x200u + uint32_t(i);
            adapter->busFrame(0, f);
        }
        // Three frames from before the Stop plus three after: Start keeps the earlier content.
        QTRY_COMPARE(UlBuffer::instance(0).count(), 6);
        recordAction(window)->trigger();
        const double end = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;

        const outside::Result r =
            name.endsWith(".pcapng") ? outside::tshark(answer) : outside::pythonCan(answer);
        QVERIFY2(r.ok, qPrintable(r.error));
        QList<quint32> ids;
        for (const outside::Frame &fr : r.frames)
            ids << fr.id;
        // The leftover 0x7EE must not be in the file. This also fixes the frame count at six,
        // which the indexes 2 and 3 below rely on.
        QCOMPARE(ids, (QList<quint32>{0x100, 0x101, 0x102, 0x200, 0x201, 0x202}));
        for (int i = 1; i < r.frames.size(); ++i)
            QVERIFY(r.frames[i].time >= r.frames[i - 1].time);
        // end is cut to whole milliseconds while file times can be finer, hence the 1 ms
        // allowance.
        QVERIFY(r.frames.last().time <= end + 0.001);
        // The Stop's gap is in the file, as long as it was.
        const double gap = r.frames[3].time - r.frames[2].time;
        // The wait alone gives 2.6 s; the upper bound leaves about 0.9 s for the polling around
        // it.
        QVERIFY2(gap > 2.5 && gap < 3.5, qPrintable(QString::number(gap)));
    }

    // The file runs into a size limit partway: recording stops with a message and the file
    // holds every frame up to its last complete block.
    void failingWriteStopsWithAMessage()
    {
        MessageLog boxes;
        UiMdiChildCanGen window(nullptr, 0);
        answer = dir.filePath("full.blf");
        struct rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
        // without privileges.
        small.rlim_cur = 200001;
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // an error that the recorder can report.
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        recordAction(window)->trigger();
        adapter->setProfile(hostlinksim::Profile::Paced, 100.0);
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.entries.isEmpty(), 60000);
        // The limit covers every file this process writes, and child processes inherit it along
        // with the ignored signal, so both are restored before the outside reader runs.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        adapter->setProfile(hostlinksim::Profile::Quiet);

        QVERIFY(!window.recordControl()->isRecording());
        QVERIFY(!recordAction(window)->isChecked());
        const MessageLog::Entry box = boxes.entries.first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        const qint64 written = window.recordControl()->recorder()->framesWritten();
        // Makes sure that the failure came partway, after a good number of frames, and not at the
        // start.
        QVERIFY(written > 1000);
        QVERIFY2(box.text.startsWith(QStringLiteral("Recording to %1 stopped: ").arg(answer)),
                 qPrintable(box.text));
        QVERIFY(box.text.contains(QStringLiteral("The %1 frames written before stay readable").arg(written)));
        QVERIFY(statusLabel(window)->text().startsWith(QLatin1String("Recording stopped: ")));

        const outside::Result r = outside::pythonCan(answer);
        QVERIFY2(r.ok, qPrintable(r.error));
        // The count in the message must be what a reader really finds, so frames lost with the
        // failed write may not be included in it.
        QCOMPARE(r.frames.size(), written);
        checkSequence(r.frames);
    }

    void unwritableFileWarnsAndDoesNotRecord()
    {
        MessageLog boxes;
        UiMdiChildCanGen window(nullptr, 0);
        // The parent folders do not exist, so the file cannot be created.
        answer = dir.filePath("no/such/folder/x.log");
        recordAction(window)->trigger();
        QVERIFY(!window.recordControl()->isRecording());
        QVERIFY(!recordAction(window)->isChecked());
        QCOMPARE(boxes.entries.size(), 1);
        QVERIFY(boxes.entries.first().text.startsWith(QStringLiteral("Cannot write file %1,\n").arg(answer)));
    }

    // Save as: the buffer in each log format, frames and sent ones marked, read back outside.
    void saveAsWritesTheLogFormats_data() { recordsBeyondTheBufferAndShowsProgress_data(); }
    void saveAsWritesTheLogFormats()
    {
        QFETCH(QString, name);
        UlBuffer &buffer = UlBuffer::instance(0);
        // The recording test sets the size to 20, too few for the 50 frames saved here.
        buffer.setMaxCount(30000);
        buffer.reset();
        QVector<VCI_CAN_OBJ> frames(50);
        for (int i = 0; i < frames.size(); ++i) {
            VCI_CAN_OBJ &f = frames[i];
            f = VCI_CAN_OBJ{};
            // Every third frame is extended, every seventh remote, so frames 0, 21 and 42 are
            // both; 42 is also a sent one. The standard identifiers end at 0x131, well within 11
            // bits.
            f.ID = i % 3 == 0 ? 0x1ABCDE00u + quint32(i) : 0x100u + quint32(i);
            f.ExternFlag = i % 3 == 0;
            f.RemoteFlag = i % 7 == 0;
            // Lengths run from 0 to 8 and start over, so empty and full frames both occur.
            f.DataLen = quint8(i % 9);
            for (int k = 0; k < 8; ++k)
                f.Data[k] = quint8(i + k);
            f.TimeStamp = 50000 + quint32(i) * 37; // 3.7 ms apart
        }
        buffer.addFrame(frames.data(), 40, false);
        // Sent frames: no stamp.
        for (int i = 40; i < 50; ++i)
            frames[i].TimeStamp = 0;
        buffer.addFrame(frames.data() + 40, 10, true);

        // The prefix keeps these files apart from the recordings, which use the same data rows.
        answer = dir.filePath("saved-" + name);
        UiMdiChildCanGen window(nullptr, 0);
        MessageLog boxes;
        window.onSave();
        QVERIFY(boxes.entries.isEmpty());
        const outside::Result r =
            name.endsWith(".pcapng") ? outside::tshark(answer) : outside::pythonCan(answer);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.frames.size(), 50);
        // Intervals are checked for frames 1 to 39 only: frame 0 has no predecessor and the sent
        // ones carry no stamp. The 2 µs tolerance absorbs rounding, as a double holding seconds
        // since 1970 resolves only about 0.24 µs.
        for (int i = 0; i < 50; ++i) {
            const outside::Frame &g = r.frames[i];
            const VCI_CAN_OBJ &f = frames[i];
            QCOMPARE(g.id, f.ID);
            QCOMPARE(g.extended, f.ExternFlag == 1);
            QCOMPARE(g.remote, f.RemoteFlag == 1);
            QCOMPARE(g.len, int(f.DataLen));
            QCOMPARE(g.tx, i >= 40);
            QCOMPARE(g.channel, 0);
            // A remote frame has a length but carries no data bytes, so only its length is
            // compared.
            if (!g.remote) QCOMPARE(g.data, QByteArray(reinterpret_cast<const char *>(f.Data), f.DataLen));
            // Received frames keep the adapter's intervals exactly.
            if (i > 0 && i < 40) QVERIFY(qAbs(g.time - r.frames[i - 1].time - 0.0037) < 2e-6);
        }
    }
};

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included after the class.
TRELLMON_TEST_MAIN(TestUiRecordControl)
#include "tst_uirecordcontrol.moc"
