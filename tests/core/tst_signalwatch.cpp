// Signal statistics fed with frames as the buffer stores them.
#include <QTest>

#include <cstring>
#include <vector>

#include "signalwatch.h"
#include "ulbuffer.h"

namespace {

dbc::Signal sig(const char *name, int start, int length, double factor = 1, double offset = 0,
                bool isSigned = false)
{
    dbc::Signal s;
    s.name = name;
    s.startBit = start;
    s.length = length;
    s.factor = factor;
    s.offset = offset;
    s.type = isSigned ? dbc::ValueType::Signed : dbc::ValueType::Unsigned;
    return s;
}

// ENGINE 0x100 (10 ms): Counter 4 bits, Temp signed byte * 0.5 - 10.
// MUXED 0x200: Mux selects A (0) or B (1), both in bytes 1..2.
// NOCYCLE 0x300: one byte, no cycle time.
// EEC1: J1939 PGN 0xF004, Speed bytes 3..4 * 0.125.
std::shared_ptr<const dbc::DatabaseSet> databases()
{
    auto db = std::make_shared<dbc::Database>();
    dbc::Message engine;
    engine.id = 0x100;
    engine.name = "ENGINE";
    engine.length = 8;
    engine.cycleTimeMs = 10;
    engine.signalList() = {sig("Counter", 0, 4), sig("Temp", 8, 8, 0.5, -10, true)};
    dbc::Message muxed;
    muxed.id = 0x200;
    muxed.name = "MUXED";
    muxed.length = 8;
    muxed.signalList() = {sig("Mux", 0, 8), sig("A", 8, 16), sig("B", 8, 16)};
    muxed.signalList()[0].isMultiplexer = true;
    muxed.signalList()[1].muxParent = 0;
    muxed.signalList()[1].muxRanges = {{0, 0}};
    muxed.signalList()[2].muxParent = 0;
    muxed.signalList()[2].muxRanges = {{1, 1}};
    dbc::Message plain;
    plain.id = 0x300;
    plain.name = "NOCYCLE";
    plain.length = 1;
    plain.signalList() = {sig("X", 0, 8)};
    dbc::Message eec1;
    eec1.id = 0x0CF00400;
    eec1.extended = true;
    eec1.j1939 = true;
    eec1.name = "EEC1";
    eec1.length = 8;
    eec1.signalList() = {sig("Speed", 24, 16, 0.125)};
    db->messages = {engine, muxed, plain, eec1};
    db->index();
    auto set = std::make_shared<dbc::DatabaseSet>();
    set->add(db);
    return set;
}

// A received frame stored at ms of the day msecs with adapter stamp (0.1 ms).
UlCanObj frame(uint32_t id, std::vector<uint8_t> data, uint32_t msecs = 0, uint32_t stamp = 1,
               bool extended = false)
{
    VCI_CAN_OBJ f{};
    f.ID = id;
    f.ExternFlag = extended;
    f.DataLen = uint8_t(data.size());
    if (!data.empty()) std::memcpy(f.Data, data.data(), data.size());
    f.TimeStamp = stamp;
    UlCanObj o{};
    o.set(f, false, msecs);
    return o;
}

const SignalWatch::MessageSlot *find(const SignalWatch &w, const char *name)
{
    for (const SignalWatch::MessageSlot &m : w.messages())
        if (m.message->name == name) return &m;
    return nullptr;
}

} // namespace

class TestSignalWatch : public QObject
{
    Q_OBJECT

private slots:
    // Min and max cover every frame of a batch, not only the last one; values are physical.
    void minMaxOverEveryFrame()
    {
        SignalWatch w;
        w.setDatabases(databases());
        w.beginBatch();
        const std::vector<UlCanObj> batch = {frame(0x100, {1, 20}), frame(0x100, {2, 0xF6}), // -10 raw
                                             frame(0x100, {3, 100}), frame(0x100, {4, 40})};
        w.feed(batch.data(), int(batch.size()));
        const auto *m = find(w, "ENGINE");
        QVERIFY(m);
        QCOMPARE(m->count, 4u);
        const SignalWatch::SignalSlot &temp = m->signalSlots[1];
        QCOMPARE(temp.value, 10.0);
        QCOMPARE(temp.min, -15.0);
        QCOMPARE(temp.max, 40.0);
        QCOMPARE(temp.raw, 40);
        QCOMPARE(m->signalSlots[0].min, 1.0);
        QCOMPARE(m->signalSlots[0].max, 4.0);
        // The next batch keeps them.
        w.beginBatch();
        const UlCanObj one = frame(0x100, {5, 30});
        w.feed(&one, 1);
        QCOMPARE(m->signalSlots[1].min, -15.0);
        QCOMPARE(m->signalSlots[1].max, 40.0);
        QCOMPARE(m->signalSlots[1].value, 5.0);
    }

    // A signal is marked when its value changed in the latest batch, even if it came back.
    void changedMarks_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("batch");
        QTest::addColumn<bool>("changed");
        QTest::newRow("same value") << QList<int>{5} << QList<int>{5, 5} << false;
        QTest::newRow("new value") << QList<int>{5} << QList<int>{6} << true;
        QTest::newRow("changed and back") << QList<int>{5} << QList<int>{6, 5} << true;
        QTest::newRow("changed in an earlier batch only") << QList<int>{5, 6} << QList<int>{6} << false;
        QTest::newRow("no frame in the batch") << QList<int>{5, 6} << QList<int>{} << false;
        QTest::newRow("first frame ever") << QList<int>{} << QList<int>{5} << false;
    }
    void changedMarks()
    {
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, batch);
        QFETCH(bool, changed);
        SignalWatch w;
        w.setDatabases(databases());
        for (const QList<int> &values : {before, batch}) {
            w.beginBatch();
            for (int v : values) {
                const UlCanObj f = frame(0x300, {uint8_t(v)});
                w.feed(&f, 1);
            }
        }
        const auto *m = find(w, "NOCYCLE");
        QVERIFY(m);
        QCOMPARE(m->signalSlots[0].changed, changed);
        QCOMPARE(m->changed, changed);
    }

    // Late: not seen for more than three cycle times, or three measured mean periods when the
    // file gives no cycle time.
    void late_data()
    {
        QTest::addColumn<uint>("id");
        QTest::addColumn<uint>("now");
        QTest::addColumn<bool>("late");
        // ENGINE: 10 ms cycle; last frame at 1000 ms.
        QTest::newRow("cycle: within 3x") << 0x100u << 1030u << false;
        QTest::newRow("cycle: past 3x") << 0x100u << 1031u << true;
        // NOCYCLE: frames 20 ms apart by the adapter's stamps; last at 1000 ms.
        QTest::newRow("mean period: within 3x") << 0x300u << 1060u << false;
        QTest::newRow("mean period: past 3x") << 0x300u << 1061u << true;
        QTest::newRow("frame newer than now") << 0x100u << 999u << false;
    }
    void late()
    {
        QFETCH(uint, id);
        QFETCH(uint, now);
        QFETCH(bool, late);
        SignalWatch w;
        w.setDatabases(databases());
        // The PC times say 1 ms apart: the mean period comes from the stamps.
        const std::vector<UlCanObj> frames = {frame(id, {0, 0}, 998, 100), frame(id, {0, 0}, 999, 300),
                                              frame(id, {0, 0}, 1000, 500)};
        w.feed(frames.data(), int(frames.size()));
        QCOMPARE(w.messages().size(), size_t(1));
        const SignalWatch::MessageSlot &m = w.messages().front();
        QCOMPARE(SignalWatch::meanPeriodMs(m), 20.0);
        QCOMPARE(SignalWatch::late(m, now), late);
    }

    // Across midnight the PC clock starts again from 0.
    void lateAcrossMidnight()
    {
        SignalWatch w;
        w.setDatabases(databases());
        const UlCanObj f = frame(0x100, {0, 0}, 24 * 3600 * 1000 - 5);
        w.feed(&f, 1);
        QVERIFY(!SignalWatch::late(w.messages().front(), 20));
        QVERIFY(SignalWatch::late(w.messages().front(), 30));
    }

    // A multiplexed signal counts, and sets min/max, only in frames whose multiplexer selects it.
    void multiplexedOnlyWhenPresent()
    {
        SignalWatch w;
        w.setDatabases(databases());
        const std::vector<UlCanObj> frames = {frame(0x200, {0, 10, 0}), frame(0x200, {1, 200, 0}),
                                              frame(0x200, {0, 30, 0}), frame(0x200, {0, 20, 0})};
        w.feed(frames.data(), int(frames.size()));
        const auto *m = find(w, "MUXED");
        QVERIFY(m);
        const SignalWatch::SignalSlot &a = m->signalSlots[1], &b = m->signalSlots[2];
        QCOMPARE(m->signalSlots[0].count, 4u);
        QCOMPARE(a.count, 3u);
        QCOMPARE(a.min, 10.0);
        QCOMPARE(a.max, 30.0);
        QCOMPARE(a.value, 20.0);
        QCOMPARE(b.count, 1u);
        QCOMPARE(b.min, 200.0);
        QCOMPARE(b.max, 200.0);
        // B's only frame was long ago: a mux 0 frame does not make it "changed".
        w.beginBatch();
        const UlCanObj f = frame(0x200, {0, 20, 0});
        w.feed(&f, 1);
        QVERIFY(!b.changed);
    }

    // J1939: one slot per source address; priority and the rest of the identifier do not split
    // it. Frames of other identifiers and remote frames decode nothing.
    void j1939SourcesAndUnknownFrames()
    {
        SignalWatch w;
        w.setDatabases(databases());
        std::vector<UlCanObj> frames = {frame(0x0CF00400, {0, 0, 0, 0x40, 0x1F}, 0, 1, true),
                                        frame(0x18F00400, {0, 0, 0, 0x80, 0x0C}, 0, 1, true), // priority 6
                                        frame(0x0CF00417, {0, 0, 0, 0x00, 0x10}, 0, 1, true),
                                        frame(0x123, {1, 2}), frame(0x100, {}, 0, 1)};
        frames.back().frame.RemoteFlag = 1;
        w.feed(frames.data(), int(frames.size()));
        QCOMPARE(w.unknown(), 1LL);
        QCOMPARE(w.decoded(), 4LL);
        std::vector<const SignalWatch::MessageSlot *> eec1;
        for (const auto &m : w.messages())
            if (m.message->name == "EEC1") eec1.push_back(&m);
        QCOMPARE(eec1.size(), size_t(2));
        QCOMPARE(eec1[0]->count, 2u);
        QCOMPARE(eec1[0]->id, 0x18F00400u); // the latest frame's identifier
        QCOMPARE(eec1[0]->signalSlots[0].min, 0x0C80 * 0.125);
        QCOMPARE(eec1[0]->signalSlots[0].max, 0x1F40 * 0.125);
        QCOMPARE(eec1[1]->count, 1u);
        QCOMPARE(dbc::j1939Source(eec1[1]->id), uint8_t(0x17));
        const auto *engine = find(w, "ENGINE");
        QVERIFY(engine);
        QCOMPARE(engine->count, 1u);
        QVERIFY(!engine->signalSlots[0].seen);
        // New databases start over.
        w.addMissed(5);
        w.setDatabases(databases());
        QVERIFY(w.messages().empty());
        QCOMPARE(w.missed(), 0LL);
    }
};

QTEST_GUILESS_MAIN(TestSignalWatch)
#include "tst_signalwatch.moc"
