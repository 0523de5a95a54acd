// The signals under the frame table: the selected frame's signals, and in watch mode the tree of
// watched messages with their statistics; through the real chain with the demo traffic.
#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstring>

#include "channel/uimdichildcangen.h"
#include "channel/uimdichildtools.h"
#include "dbclist.h"
#include "devcan.h"
#include "framelist/uicanobjlistwidget.h"
#include "signals/uisignalframetable.h"
#include "signals/uisignalpanel.h"
#include "signals/uisignalwatchmodel.h"
#include "testsupport.h"
#include "ulbuffer.h"
#include "ulglobalset.h"
#ifdef TRELLMON_HAVE_SIM
#include "hostlinksim/simulator.h"
#endif

namespace {

const char kDbc[] = R"(VERSION ""
BU_: ECU
BO_ 256 ENGINE: 8 ECU
 SG_ Counter : 0|4@1+ (1,0) [0|15] "" ECU
 SG_ Temp : 8|8@1- (0.5,-10) [-74|53.5] "degC" ECU
 SG_ Gear : 16|8@1+ (1,0) [0|7] "" ECU
 SG_ Pressure : 31|16@0+ (0.1,0) [0|6553.5] "kPa" ECU
BO_ 512 MUXED: 8 ECU
 SG_ Mux M : 0|8@1+ (1,0) [0|255] "" ECU
 SG_ A m0 : 8|16@1+ (1,0) [0|65535] "" ECU
 SG_ B m1 : 8|16@1+ (1,0) [0|65535] "V" ECU
BO_ 2364540158 EEC1: 8 ECU
 SG_ Speed : 24|16@1+ (0.125,0) [0|8031.875] "rpm" ECU
BA_DEF_ BO_ "GenMsgCycleTime" INT 0 65535;
BA_DEF_ BO_ "VFrameFormat" ENUM "StandardCAN","ExtendedCAN","reserved","J1939PG";
BA_ "GenMsgCycleTime" BO_ 256 10;
BA_ "VFrameFormat" BO_ 2364540158 3;
VAL_ 256 Gear 0 "Neutral" 1 "First" 2 "Second" ;
)";

VCI_CAN_OBJ canFrame(uint32_t id, std::vector<uint8_t> data, bool extended = false, uint32_t stamp = 1)
{
    VCI_CAN_OBJ f{};
    f.ID = id;
    f.ExternFlag = extended;
    f.DataLen = uint8_t(data.size());
    std::memcpy(f.Data, data.data(), data.size());
    f.TimeStamp = stamp;
    return f;
}

QStringList rowTexts(QTableWidget *t, int row)
{
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << (t->item(row, c) ? t->item(row, c)->text() : QString());
    return out;
}

// A frame table over a buffer of its own with the panel under it, as a log window has them.
struct Bench
{
    QTemporaryDir dir;
    UlBuffer buffer;
    UlChannelOptions options;
    DbcList list;
    QWidget host;
    UiCanObjListWidget *table;
    UiSignalPanel *panel;

    explicit Bench(bool withDbc = true)
    {
        if (withDbc) {
            const QString path = dir.filePath(QStringLiteral("test.dbc"));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(kDbc);
            f.close();
            list.setFiles({path});
        }
        auto *layout = new QVBoxLayout(&host);
        table = new UiCanObjListWidget(&host, &buffer, &options);
        layout->addWidget(table, 1);
        panel = new UiSignalPanel(&list, table, UiSignalPanel::Live, &host);
        layout->addWidget(panel, 1);
        host.resize(1100, 800);
        host.show();
    }
    void add(const std::vector<VCI_CAN_OBJ> &frames)
    {
        buffer.addFrame(frames.data(), int(frames.size()), false);
    }
    // Selects the table row that shows buffer position p.
    void select(int p)
    {
        table->updateList();
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, 0)->data(Qt::UserRole).toString().toInt() == p) {
                table->selectRow(r);
                return;
            }
        }
        QFAIL("no row shows the frame");
    }
    QString cell(int messageRow, int signalRow, int column)
    {
        UiSignalWatchModel *m = panel->watchModel();
        const QModelIndex parent = signalRow < 0 ? QModelIndex() : m->index(messageRow, 0);
        const QModelIndex at =
            signalRow < 0 ? m->index(messageRow, column) : m->index(signalRow, column, parent);
        // What the tree paints: the cell must be on screen.
        if (!panel->watchView()->visualRect(at).isValid()) return QStringLiteral("<not shown>");
        return m->data(at).toString();
    }
    int messageRow(const QString &name)
    {
        for (int r = 0; r < panel->watchModel()->rowCount(); ++r)
            if (panel->watchModel()->index(r, 0).data().toString() == name) return r;
        return -1;
    }
};

struct WatchOn
{
    WatchOn()
    {
        if (!UlGlobalSet::instance().isWatch()) UlGlobalSet::instance().onWatch();
    }
    ~WatchOn()
    {
        if (UlGlobalSet::instance().isWatch()) UlGlobalSet::instance().onWatch();
    }
};

} // namespace

class TestSignalPanel : public QObject
{
    Q_OBJECT

private slots:
    // The selected frame's signals, as the panel shows them.
    void selectedFrameRows_data()
    {
        QTest::addColumn<uint>("id");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("rows"); // "name|value|unit|raw|text"
        QTest::newRow("plain, big-endian, value table")
            << 0x100u << false << QByteArray("\x07\xEC\x01\x03\xE8\x00\x00\x00", 8)
            << QStringLiteral("Message ENGINE (0x100)")
            << QStringList{QStringLiteral("Counter|7||7|"), QStringLiteral("Temp|-20.0|degC|-20|"),
                           QStringLiteral("Gear|1||1|First"), QStringLiteral("Pressure|100.0|kPa|1000|")};
        QTest::newRow("multiplexed: only the selected signal")
            << 0x200u << false << QByteArray("\x01\x10\x00\x00\x00\x00\x00\x00", 8)
            << QStringLiteral("Message MUXED (0x200)")
            << QStringList{QStringLiteral("Mux|1||1|"), QStringLiteral("B|16|V|16|")};
        QTest::newRow("J1939: source address")
            << 0x18F00417u << true << QByteArray("\x00\x00\x00\x40\x1F\x00\x00\x00", 8)
            << QStringLiteral("Message EEC1 (PGN 0xF004), source address 0x17")
            << QStringList{QStringLiteral("Speed|1000.000|rpm|8000|")};
        QTest::newRow("identifier not in the files")
            << 0x555u << false << QByteArray("\x01", 1)
            << QStringLiteral("No message for identifier 0x555 in the DBC files.") << QStringList{};
    }
    void selectedFrameRows()
    {
        QFETCH(uint, id);
        QFETCH(bool, extended);
        QFETCH(QByteArray, data);
        QFETCH(QString, title);
        QFETCH(QStringList, rows);
        Bench b;
        QVERIFY(b.panel->isVisible()); // a DBC file: shown by default
        QCOMPARE(b.panel->titleLine()->text(), QStringLiteral("Select a frame to see its signals."));
        b.add({canFrame(0x7FF, {1}), canFrame(id, std::vector<uint8_t>(data.begin(), data.end()), extended),
               canFrame(0x7FF, {2})});
        b.select(1);
        QCOMPARE(b.panel->titleLine()->text(), title);
        UiSignalFrameTable *t = b.panel->frameSignals();
        QVERIFY(t->isVisible());
        QStringList shown;
        for (int r = 0; r < t->rowCount(); ++r)
            shown << rowTexts(t, r).join(QLatin1Char('|'));
        QCOMPARE(shown, rows);
    }

    // While new frames scroll through the rows, the panel stays on the frame picked; in a full
    // buffer, a row picked after frames left the front still gives the frame it shows.
    void staysOnTheSelectedFrame()
    {
        Bench b;
        b.buffer.setMaxCount(40);
        std::vector<VCI_CAN_OBJ> frames;
        for (int i = 0; i < 40; ++i)
            frames.push_back(canFrame(0x100, {uint8_t(i & 15), 0, 0, 0, uint8_t(i)}));
        b.add(frames);
        b.table->onManualScroll();
        b.table->gotoLine(0, false);
        b.table->updateList();
        QCOMPARE(b.table->item(15, 0)->data(Qt::UserRole).toString(), QStringLiteral("15"));
        // Ten more frames push ten out before the table is drawn again: the row still shows
        // frame 15, which is now at position 5.
        frames.clear();
        for (int i = 40; i < 50; ++i)
            frames.push_back(canFrame(0x100, {uint8_t(i & 15), 0, 0, 0, uint8_t(i)}));
        b.add(frames);
        const QString before = b.table->item(15, 8)->text();
        b.table->selectRow(15);
        // Pressure: bytes 3..4 big-endian, the frame's number * 0.1.
        UiSignalFrameTable *t = b.panel->frameSignals();
        QCOMPARE(t->item(3, UiSignalFrameTable::ColValue)->text(), QStringLiteral("1.5"));
        // The table moves on; the panel does not.
        b.table->onAutoScroll();
        b.table->updateList();
        QVERIFY(b.table->item(15, 8)->text() != before);
        b.panel->refresh();
        QCOMPARE(t->item(3, UiSignalFrameTable::ColValue)->text(), QStringLiteral("1.5"));
        // A key moves the selection: the panel follows.
        b.table->setFocus();
        QTest::keyClick(b.table, Qt::Key_Up);
        QTest::qWait(20);
        const int row = b.table->currentRow();
        const QString shown = b.table->item(row, 0)->data(Qt::UserRole).toString();
        UlCanObj o;
        QVERIFY(b.buffer.getObj(shown.toInt(), o));
        QCOMPARE(t->item(3, UiSignalFrameTable::ColValue)->text(),
                 QString::number(o.frame.Data[4] / 10.0, 'f', 1));
    }

    // No DBC file: hidden until asked for, then one line says why there is nothing; the user's
    // choice holds when the list changes.
    void noDatabasesAndTheToggle()
    {
        Bench b(false);
        QVERIFY(!b.panel->isVisible());
        QVERIFY(!b.panel->toggleAction()->isChecked());
        b.panel->toggleAction()->trigger();
        QVERIFY(b.panel->isVisible());
        QCOMPARE(b.panel->titleLine()->text(),
                 QStringLiteral("No DBC files for this window: signals are not decoded."));
        b.add({canFrame(0x100, {1})});
        b.select(0);
        QCOMPARE(b.panel->frameSignals()->rowCount(), 0);
        b.panel->toggleAction()->trigger();
        QVERIFY(!b.panel->isVisible());
        const QString path = b.dir.filePath(QStringLiteral("late.dbc"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kDbc);
        f.close();
        b.list.setFiles({path});
        QVERIFY(!b.panel->isVisible()); // hidden by the user: stays hidden
    }

    // The watch tree: every frame between refreshes counts for min and max, a changed value is
    // painted red as a changed data byte is, a message not seen for 3 cycle times is "late",
    // a frame that left the buffer unread is counted and said.
    void watchTree()
    {
        WatchOn on;
        Bench b;
        b.panel->refresh(); // the statistics start here
        QVERIFY(b.panel->watchView()->isVisible());
        b.add({canFrame(0x100, {1, 20, 0, 0, 10}, false, 100),
               canFrame(0x100, {2, 100, 2, 0, 50}, false, 200),
               canFrame(0x100, {3, 40, 1, 0, 20}, false, 300), canFrame(0x200, {1, 5, 0}),
               canFrame(0x18F00417, {0, 0, 0, 0x40, 0x1F}, true)});
        b.panel->refresh();
        QCOMPARE(b.panel->titleLine()->text(), QStringLiteral("Watched messages the DBC files define: 3"));
        const int engine = b.messageRow(QStringLiteral("ENGINE"));
        QVERIFY(engine >= 0);
        using M = UiSignalWatchModel;
        QCOMPARE(b.cell(engine, -1, M::ColId), QStringLiteral("0x100"));
        QCOMPARE(b.cell(engine, -1, M::ColCount), QStringLiteral("3"));
        QCOMPARE(b.cell(engine, -1, M::ColPeriod), QStringLiteral("10.0"));
        QCOMPARE(b.cell(engine, -1, M::ColValue), QString()); // not late
        // Temp: 0, 40, 10 degC; last 10.
        QCOMPARE(b.cell(engine, 1, M::ColName), QStringLiteral("Temp"));
        QCOMPARE(b.cell(engine, 1, M::ColValue), QStringLiteral("10.0"));
        QCOMPARE(b.cell(engine, 1, M::ColMin), QStringLiteral("0.0"));
        QCOMPARE(b.cell(engine, 1, M::ColMax), QStringLiteral("40.0"));
        QCOMPARE(b.cell(engine, 1, M::ColUnit), QStringLiteral("degC"));
        QCOMPARE(b.cell(engine, 2, M::ColText), QStringLiteral("First"));
        QCOMPARE(b.cell(engine, 3, M::ColValue), QStringLiteral("2.0")); // big-endian 0x0014 * 0.1
        // Changed within this refresh: red, as a changed data byte.
        const QModelIndex temp =
            b.panel->watchModel()->index(1, M::ColValue, b.panel->watchModel()->index(engine, 0));
        QCOMPARE(temp.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
        // The multiplexed message shows B only.
        const int muxed = b.messageRow(QStringLiteral("MUXED"));
        QCOMPARE(b.cell(muxed, 1, M::ColValue), QString());
        QCOMPARE(b.cell(muxed, 2, M::ColValue), QStringLiteral("5"));
        QVERIFY(b.messageRow(QStringLiteral("EEC1 (SA 0x17)")) >= 0);

        // The same value again: no longer marked.
        b.add({canFrame(0x100, {4, 40, 1, 0, 20}, false, 400)});
        b.panel->refresh();
        QVERIFY(!temp.data(Qt::ForegroundRole).isValid());
        QCOMPARE(b.cell(engine, 0, M::ColValue), QStringLiteral("4"));
        QVERIFY(temp.data(Qt::ForegroundRole) !=
                b.panel->watchModel()->index(0, M::ColValue, temp.parent()).data(Qt::ForegroundRole));

        // 10 ms cycle: 30 ms without a frame is late.
        QTest::qWait(80);
        b.panel->refresh();
        QCOMPARE(b.cell(engine, -1, M::ColValue), QStringLiteral("late"));
        QVERIFY(!b.panel->noteLine()->isVisible());

        // More frames than the buffer holds between two refreshes: the rest are counted.
        b.buffer.setMaxCount(10);
        b.panel->restartWatch();
        std::vector<VCI_CAN_OBJ> many(30, canFrame(0x100, {1, 2}));
        b.add(many);
        b.panel->refresh();
        QVERIFY(b.panel->noteLine()->isVisible());
        QCOMPARE(b.panel->noteLine()->text(), QStringLiteral("20 frames not decoded (buffer overrun)"));
        QCOMPARE(b.cell(b.messageRow(QStringLiteral("ENGINE")), -1, M::ColCount), QStringLiteral("10"));
    }

    // The emulator's demo traffic through BusGate and hostlink into a channel window with the
    // demo DBC: the watch tree's counters agree with every frame received, and an outside reader
    // (canmatrix) reads our DBC file as we do.
    void demoTrafficInTheWatchView()
    {
#ifndef TRELLMON_HAVE_SIM
        QSKIP("built without the adapter emulator");
#else
        hostlinksim::Simulator sim;
        hostlinksim::AdapterConfig config;
        config.hardwareType = "HOSTLINK-2I";
        hostlinksim::Adapter &adapter = sim.plug(config);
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
        DbcList::channel(0)->setFiles({QStringLiteral(TRELLMON_DEMO_DBC)});
        QVERIFY2(DbcList::channel(0)->problems().isEmpty(),
                 qPrintable(DbcList::channel(0)->problems().join('\n')));
        WatchOn on;
        {
            UiMdiChildCanGen window(nullptr, 0);
            window.show();
            window.resize(1100, 800);
            UiSignalPanel *panel = window.signalPanel();
            QVERIFY(panel->isVisible());
            QVERIFY(window.tools()->actions().contains(panel->toggleAction()));
            // Under the table, in its splitter.
            QCOMPARE(window.splitter()->indexOf(panel), window.splitter()->indexOf(window.frameTable()) + 1);
            QTest::qWait(600); // the first refresh starts the statistics
            adapter.setProfile(hostlinksim::Profile::Demo);
            QTest::qWait(3000);
            adapter.setProfile(hostlinksim::Profile::Quiet);
            QTest::qWait(1500);
            panel->refresh(); // "late" judged now

            // What channel 0 received, frame by frame.
            UlBuffer &buffer = UlBuffer::instance(0);
            QMap<quint32, int> counts;
            QMap<quint32, VCI_CAN_OBJ> last;
            int engineSpeedMin = 1 << 30, engineSpeedMax = -1;
            for (int i = 0; i < buffer.count(); ++i) {
                UlCanObj o;
                QVERIFY(buffer.getObj(i, o));
                if (o.isSend()) continue;
                ++counts[o.frame.ID];
                last[o.frame.ID] = o.frame;
                if (o.frame.ID == 0x0C0) {
                    const int rpm = o.frame.Data[0] << 8 | o.frame.Data[1];
                    engineSpeedMin = std::min(engineSpeedMin, rpm);
                    engineSpeedMax = std::max(engineSpeedMax, rpm);
                }
            }
            QVERIFY2(counts.value(0x0C0) > 200, qPrintable(QString::number(counts.value(0x0C0))));
            const SignalWatch &watch = panel->watch();
            QCOMPARE(watch.missed(), 0LL);
            QCOMPARE(watch.unknown(), 0LL);
            QCOMPARE(watch.decoded(), qint64(buffer.count()));

            UiSignalWatchModel *model = panel->watchModel();
            auto row = [&](const QString &name) {
                for (int r = 0; r < model->rowCount(); ++r)
                    if (model->index(r, 0).data().toString() == name) return r;
                return -1;
            };
            auto text = [&](int message, int signal, int column) {
                const QModelIndex at = signal < 0 ? model->index(message, column)
                                                  : model->index(signal, column, model->index(message, 0));
                return at.data().toString();
            };
            using M = UiSignalWatchModel;
            const int engine = row(QStringLiteral("ENGINE_DATA"));
            QVERIFY(engine >= 0);
            QCOMPARE(text(engine, -1, M::ColCount), QString::number(counts.value(0x0C0)));
            // The alive counter ran through all its values; the last one is the last frame's.
            QCOMPARE(text(engine, 3, M::ColName), QStringLiteral("AliveCounter"));
            QCOMPARE(text(engine, 3, M::ColMin), QStringLiteral("0"));
            QCOMPARE(text(engine, 3, M::ColMax), QStringLiteral("15"));
            QCOMPARE(text(engine, 3, M::ColValue), QString::number(last[0x0C0].Data[6] & 0x0F));
            QCOMPARE(text(engine, 0, M::ColMin), QString::number(engineSpeedMin));
            QCOMPARE(text(engine, 0, M::ColMax), QString::number(engineSpeedMax));
            QCOMPARE(text(engine, 0, M::ColValue),
                     QString::number(last[0x0C0].Data[0] << 8 | last[0x0C0].Data[1]));
            QCOMPARE(text(engine, 0, M::ColUnit), QStringLiteral("rpm"));
            const int speed = row(QStringLiteral("VEHICLE_SPEED"));
            QCOMPARE(text(speed, -1, M::ColCount), QString::number(counts.value(0x1A0)));
            const int kmh = last[0x1A0].Data[0] << 8 | last[0x1A0].Data[1];
            QCOMPARE(text(speed, 0, M::ColValue), QString::number(kmh / 100.0, 'f', 2));
            QCOMPARE(text(speed, 1, M::ColValue), QString::number(last[0x1A0].Data[2]));
            const int body = row(QStringLiteral("BODY_STATUS"));
            QCOMPARE(text(body, 0, M::ColText), QStringLiteral("Front left open")); // the first 7 s
            QCOMPARE(text(body, 6, M::ColText), QStringLiteral("On"));              // position lights
            QVERIFY(row(QStringLiteral("BODY_ENVIRONMENT (SA 0x00)")) >= 0);
            // The traffic stopped 1.5 s ago: late after three cycle times (10 .. 250 ms),
            // but not the message of a 1 s cycle.
            for (int r = 0; r < model->rowCount(); ++r) {
                const bool slow =
                    model->index(r, 0).data().toString().startsWith(QLatin1String("BODY_ENVIRONMENT"));
                QCOMPARE(text(r, -1, M::ColValue), slow ? QString() : QStringLiteral("late"));
            }

            // canmatrix, none of our code, reads the same signals from the same frame.
            const VCI_CAN_OBJ &f = last[0x0C0];
            const QString script =
                QStringLiteral("import sys, canmatrix.formats\n"
                               "db = canmatrix.formats.loadp_flat(sys.argv[1])\n"
                               "fr = db.frame_by_id(canmatrix.ArbitrationId(0xC0))\n"
                               "d = fr.decode(bytes.fromhex(sys.argv[2]))\n"
                               "print(d['EngineSpeed'].raw_value, d['AliveCounter'].raw_value, "
                               "d['ThrottlePosition'].raw_value)\n");
            QProcess python;
            python.start(
                QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), script, QStringLiteral(TRELLMON_DEMO_DBC),
                 QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(f.Data), 8).toHex())});
            QVERIFY(python.waitForFinished(60000));
            const QStringList outside =
                QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
            if (python.exitCode() != 0 || outside.size() != 3)
                QSKIP(qPrintable(QStringLiteral("canmatrix not usable: ") +
                                 QString::fromUtf8(python.readAllStandardError())));
            QCOMPARE(outside, (QStringList{text(engine, 0, M::ColValue), text(engine, 3, M::ColValue),
                                           text(engine, 1, M::ColValue)}));
        }
        DbcList::channel(0)->setFiles({});
        dev.closeDevice();
#endif
    }
};

TRELLMON_TEST_MAIN(TestSignalPanel)
#include "tst_uisignalpanel.moc"
