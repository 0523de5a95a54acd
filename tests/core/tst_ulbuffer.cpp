// The frame buffer: storage bounds, counters, hiding, filtering, watch records, rendering.
#include "localclock.h"
#include "ulbuffer.h"
#include "ulglobalset.h"
#include "ulidfiltermannger.h"
#include "ulnamemapping.h"
#include <QtTest>

// Builds a received frame. The structure is plain C data, so it is zeroed first; otherwise the
// flags and the unused data bytes would be random, and the watch test compares all eight bytes.
static VCI_CAN_OBJ rx(uint32_t id, std::initializer_list<uint8_t> data = {}, uint32_t stamp = 0x100)
{
    VCI_CAN_OBJ f;
    memset(&f, 0, sizeof f);
    f.ID = id;
    f.TimeStamp = stamp;
    f.TimeFlag = 1;
    f.DataLen = uint8_t(data.size());
    int i = 0;
    for (uint8_t b : data)
        f.Data[i++] = b;
    return f;
}

// A frame as the analyser sends it: two data bytes and stamp 0. The buffer takes the direction
// from the last argument of addFrame and not from the stamp, so the two have to be passed to
// match.
static VCI_CAN_OBJ tx(uint32_t id)
{
    return rx(id, {1, 2}, 0);
}

// Each test works on a fresh buffer of its own, while the watch switch, the identifier filters and
// the names are process-wide singletons that a test has to leave as it found them.
class TstUlBuffer : public QObject
{
    Q_OBJECT

    UlBuffer *buf = nullptr;

private slots:
    // Runs before each test and each data row. Replacing channel 0's filter manager drops the
    // rules an earlier test added.
    void init()
    {
        buf = new UlBuffer;
        UlGlobalSet::instance().watch = false;
        UlIdFilterMannger::instance(0) = UlIdFilterMannger();
    }
    // Runs after a failed test too, so the watch mode never stays on for the next one.
    void cleanup()
    {
        delete buf;
        UlGlobalSet::instance().watch = false;
    }

    // One buffer for each channel, the same object on each call, with 30000 frames and a refresh
    // value of 500 as defaults.
    void fourBuffers()
    {
        QVERIFY(&UlBuffer::instance(0) != &UlBuffer::instance(1));
        QCOMPARE(&UlBuffer::instance(3), &UlBuffer::instance(3));
        QCOMPARE(UlBuffer::instance(2).getMaxCount(), 30000);
        QCOMPARE(UlBuffer::instance(2).getRefreshCycle(), 500);
    }

    // The size of a record decides what a full buffer costs: 30000 frames of at most 32 bytes stay
    // below 1 MB.
    void compactStorage() { QVERIFY(sizeof(UlCanObj) <= 32); }

    void evictsOldest()
    {
        QVERIFY(buf->setMaxCount(3));
        const VCI_CAN_OBJ f[4] = {rx(0xA), rx(0xB), rx(0xC), rx(0xD)};
        // All four frames are accepted although three fit: the return value counts what was
        // stored, not what is still held afterwards.
        QCOMPARE(buf->addFrame(f, 4, false), 4);
        QCOMPARE(buf->count(), 3);
        // frames() counts what has passed through and does not go down when a frame is evicted.
        QCOMPARE(buf->frames(), 4);
        QCOMPARE(buf->evicted(), 1LL);
        const CanObjStr first = buf->getFrame(0);
        QCOMPARE(first.id, QString("0000000b "));
        // The index is the row counted from the oldest frame still held, so it is 0 again once 0xA
        // is gone.
        QCOMPARE(first.index, QString("0"));
        QCOMPARE(buf->getFrame(2).id, QString("0000000d "));
        // A row outside the buffer, below or above, gives empty texts instead of an error.
        QVERIFY(buf->getFrame(3).id.isEmpty());
        QVERIFY(buf->getFrame(-1).index.isEmpty());
    }

    // A store filled from a file: every record kept as it is, past the live max count, with
    // no watch record and nothing counted as received; growing keeps the order, after the ring wrapped too.
    void appendStoredKeepsEveryRecord()
    {
        QVERIFY(buf->setMaxCount(5));
        // Seven frames into five places: 1 and 2 are evicted and the ring's start no longer lies
        // at its first slot, which is the harder case for growing.
        const VCI_CAN_OBJ live[7] = {rx(1), rx(2), rx(3), rx(4), rx(5), rx(6), rx(7)};
        buf->addFrame(live, 7, false); // wrapped: 3..7 kept
        const int framesBefore = buf->frames();
        const int bytesBefore = buf->size();
        UlGlobalSet::instance().watch = true;
        std::vector<UlCanObj> stored(20000);
        // Records with an even i are marked as sent, and i also serves as the clock time in
        // milliseconds, so each record can be recognised again below.
        for (int i = 0; i < int(stored.size()); ++i)
            stored[size_t(i)].set(tx(uint32_t(100 + i)), i % 2 == 0, uint32_t(i));
        // Added in two portions, so that the second has to grow a ring that has already grown.
        QCOMPARE(buf->appendStored(stored.data(), 12000), 12000);
        QCOMPARE(buf->appendStored(stored.data() + 12000, 8000), 8000);
        QCOMPARE(buf->count(), 20005);
        // Grown in whole chunks of the ring.
        QVERIFY(buf->getMaxCount() >= 20005 && buf->getMaxCount() < 20005 + UlRing<UlCanObj>::kChunkSize);
        // Still the two from the live frames: appending makes room instead of evicting.
        QCOMPARE(buf->evicted(), 2LL);
        QCOMPARE(buf->frames(), framesBefore);
        QCOMPARE(buf->size(), bytesBefore);
        // The watch mode is on, yet stored records leave no watch entries.
        QCOMPARE(buf->countW(), 0);
        UlCanObj o;
        for (int i = 0; i < 5; ++i) {
            QVERIFY(buf->getObj(i, o));
            QCOMPARE(o.frame.ID, uint32_t(3 + i));
        }
        // The step is odd, so the samples alternate between sent and received records.
        for (int i = 0; i < 20000; i += 997) {
            QVERIFY(buf->getObj(5 + i, o));
            QCOMPARE(o.frame.ID, uint32_t(100 + i));
            QCOMPARE(o.frame.TimeStamp, 0u);
            QCOMPARE(o.isSend(), i % 2 == 0);
            QCOMPARE(o.msecs(), i);
        }
        // 28 bytes a record, for no more than the records held and the rest of their last chunk.
        QVERIFY(buf->bytesAllocated() <= 3 * UlRing<UlCanObj>::kChunkSize * sizeof(UlCanObj) + 4096);
        // reserve() sets exactly the size asked for, where appending rounds up to whole chunks,
        // and keeps the records.
        buf->reserve(50000);
        QCOMPARE(buf->getMaxCount(), 50000);
        QCOMPARE(buf->count(), 20005);
        // Row 20004 is the last one: five live frames and then 20000 stored ones, ending with
        // identifier 100 + 19999.
        QVERIFY(buf->getObj(20004, o));
        QCOMPARE(o.frame.ID, uint32_t(100 + 19999));
    }

    void ringKeepsOrderOverManyWraps()
    {
        QVERIFY(buf->setMaxCount(10000));
        VCI_CAN_OBJ batch[100];
        // 250 batches of 100 are 25000 frames in a ring of 10000, so its start moves all the way
        // round and half way again.
        for (int b = 0; b < 250; ++b) {
            for (int i = 0; i < 100; ++i)
                batch[i] = rx(uint32_t(b * 100 + i));
            QCOMPARE(buf->addFrame(batch, 100, false), 100);
        }
        QCOMPARE(buf->count(), 10000);
        // 25000 less the 10000 held are 15000 evicted, and the oldest frame left therefore has
        // identifier 15000.
        QCOMPARE(buf->evicted(), 15000LL);
        UlCanObj o;
        for (int i = 0; i < 10000; i += 997) {
            QVERIFY(buf->getObj(i, o));
            QCOMPARE(o.frame.ID, uint32_t(15000 + i));
        }
        QVERIFY(!buf->getObj(10000, o));
    }

    // An estimate of the bytes a frame takes: its data length plus 6 for a standard identifier or
    // 8 for an extended one, so a standard frame with 8 bytes counts 14.
    void byteEstimate_data()
    {
        QTest::addColumn<int>("len");
        QTest::addColumn<int>("ext");
        QTest::addColumn<int>("bytes");
        QTest::newRow("standard 8") << 8 << 0 << 14;
        QTest::newRow("extended 0") << 0 << 1 << 8;
        QTest::newRow("extended 8") << 8 << 1 << 16;
        QTest::newRow("standard 0") << 0 << 0 << 6;
    }
    void byteEstimate()
    {
        QFETCH(int, len);
        QFETCH(int, ext);
        QFETCH(int, bytes);
        VCI_CAN_OBJ f = rx(1);
        f.DataLen = uint8_t(len);
        f.ExternFlag = uint8_t(ext);
        QCOMPARE(UlBuffer::getFramesBytes(&f), bytes);
        buf->addFrame(&f, 1, false);
        // The buffer's own byte counter must agree with the static function after one frame.
        QCOMPARE(buf->size(), bytes);
        QCOMPARE(UlBuffer::getFramesBytes(nullptr), 0);
    }

    void hiddenSentFramesCountedNotStored()
    {
        buf->setHideSendFrame(true);
        VCI_CAN_OBJ f[10];
        for (auto &x : f)
            x = tx(0x10);
        // The return value counts stored frames, so hidden ones give 0, while the frame and byte
        // counters go on.
        QCOMPARE(buf->addFrame(f, 10, true), 0);
        QCOMPARE(buf->count(), 0);
        QCOMPARE(buf->frames(), 10);
        // Each frame is standard with two data bytes: 6 + 2 is 8 bytes.
        QCOMPARE(buf->size(), 10 * 8);
        // Switching the hiding off works for the frames that follow; those hidden before are not
        // brought back.
        buf->setHideSendFrame(false);
        QCOMPARE(buf->addFrame(f, 10, true), 10);
        QCOMPARE(buf->getFrame(0).direction, QString("Tx"));
        // A sent frame has no adapter stamp and shows the text NULL in its place, the same text
        // gSettleTime passes through.
        QCOMPARE(buf->getFrame(0).timeStamp, QString("NULL"));
    }

    void filteredCountedNotStoredSentKept()
    {
        UlIdFilterMannger &flt = UlIdFilterMannger::instance(0);
        flt.setFilterMode(UlIdFilterMannger::NotReceive);
        flt.addNotReceive(UlIdFilter(0x200, 0x2FF));
        // The channel tells the buffer whose filter to ask; the rule above was added for channel
        // 0.
        buf->setChannel(0);
        // A received frame stamped 0 is a received frame like any other: filtered.
        const VCI_CAN_OBJ f[3] = {rx(0x250, {1}), rx(0x250, {1, 2}, 0), rx(0x300, {1})};
        // Both frames with 0x250 fall into the excluded range 0x200 to 0x2FF, so only 0x300 is
        // stored.
        QCOMPARE(buf->addFrame(f, 3, false), 1);
        const VCI_CAN_OBJ sent = tx(0x250);
        QCOMPARE(buf->addFrame(&sent, 1, true), 1);
        QCOMPARE(buf->frames(), 4);
        // The counters include the filtered frames: 6 + 1, 6 + 2 and 6 + 1 for the received ones
        // and 6 + 2 for the sent one, 30 bytes in all.
        QCOMPARE(buf->size(), 7 + 8 + 7 + 8);
        QCOMPARE(buf->getFrame(0).id, QString("00000300 "));
        QCOMPARE(buf->getFrame(1).length, QString("02")); // sent frames are never filtered
        QCOMPARE(buf->getFrame(1).direction, QString("Tx"));

        // The filter of the buffer's channel applies, not channel 0's.
        buf->setChannel(1);
        // The same 0x250 is kept now, because the rule belongs to channel 0.
        QCOMPARE(buf->addFrame(f, 1, false), 1);
    }

    void watchChangeBits()
    {
        UlGlobalSet::instance().watch = true;
        const VCI_CAN_OBJ a = rx(0x100, {1, 2}), b = rx(0x100, {1, 3}), c = rx(0x100, {1, 3});
        buf->addFrame(&a, 1, false);
        UlCanObjWatchStr w = buf->getWatchFrame(0);
        // The first frame of an identifier has nothing to be compared with, so no byte counts as
        // changed.
        QCOMPARE(w.bits.count(true), 0);
        buf->addFrame(&b, 1, false);
        w = buf->getWatchFrame(0);
        QCOMPARE(buf->countW(), 1);
        QCOMPARE(w.bits.size(), 8);
        // There is one bit for each data byte, and it is set where the newest frame differs from
        // the one before it with the same identifier: here byte 1 went from 2 to 3.
        QVERIFY(w.bits.testBit(1));
        QCOMPARE(w.bits.count(true), 1);
        QCOMPARE(w.obj.data, QString("01 03 "));
        QCOMPARE(w.obj.index, QString("0"));
        buf->addFrame(&c, 1, false);
        // The bits speak of the newest frame only: an equal one clears them again.
        QCOMPARE(buf->getWatchFrame(0).bits.count(true), 0);

        // All eight bytes compare, whatever the length says; the type flag does not.
        VCI_CAN_OBJ d = c;
        // The length is still 2, yet a change in byte 7 must show. The changed ExternFlag must not
        // open a second record, as records are kept by the identifier alone.
        d.Data[7] = 9;
        d.ExternFlag = 1;
        buf->addFrame(&d, 1, false);
        QCOMPARE(buf->countW(), 1);
        QVERIFY(buf->getWatchFrame(0).bits.testBit(7));

        const UlCanObjWatchStr none = buf->getWatchFrame(1);
        // A missing record still comes with eight clear bits, so a caller can test any of them
        // without checking first.
        QCOMPARE(none.bits.size(), 8);
        QCOMPARE(none.bits.count(true), 0);
        QVERIFY(none.obj.id.isEmpty());
    }

    void watchKeepsFirstAppearanceOrderAndBound()
    {
        UlGlobalSet::instance().watch = true;
        // The maximum count bounds the watch records as well as the stored frames.
        QVERIFY(buf->setMaxCount(3));
        // The second 0x2 updates its record in place and does not move it to the end. It therefore
        // counts as the oldest when 0x1 returns, and is evicted.
        for (uint32_t id : {0x1u, 0x2u, 0x3u, 0x2u, 0x4u, 0x1u}) {
            const VCI_CAN_OBJ f = rx(id, {uint8_t(id)});
            buf->addFrame(&f, 1, false);
        }
        // 1,2,3 then 4 evicts 1; the later 1 is new again and evicts 2.
        QCOMPARE(buf->countW(), 3);
        QCOMPARE(buf->getWatchFrame(0).obj.id, QString("00000003 "));
        QCOMPARE(buf->getWatchFrame(1).obj.id, QString("00000004 "));
        QCOMPARE(buf->getWatchFrame(2).obj.id, QString("00000001 "));
        // clearW() drops the watch records and leaves the stored frames alone.
        buf->clearW();
        QCOMPARE(buf->countW(), 0);
        QCOMPARE(buf->count(), 3);
    }

    void noWatchOutsideWatchMode()
    {
        const VCI_CAN_OBJ f = rx(1);
        buf->addFrame(&f, 1, false);
        QCOMPARE(buf->countW(), 0);
    }

    void setMaxCountRules()
    {
        UlGlobalSet::instance().watch = true;
        const VCI_CAN_OBJ f[2] = {rx(1), rx(2)};
        buf->addFrame(f, 2, false);
        // Setting the same value again is accepted but does nothing, so frames are not lost when
        // settings are applied without a change.
        QVERIFY(buf->setMaxCount(30000)); // unchanged: keeps everything
        QCOMPARE(buf->count(), 2);
        QCOMPARE(buf->countW(), 2);
        QCOMPARE(buf->frames(), 2);
        // A different value starts the buffer over: frames, watch records and both counters go to
        // zero.
        QVERIFY(buf->setMaxCount(500)); // changed: empties lists and counters
        QCOMPARE(buf->getMaxCount(), 500);
        QCOMPARE(buf->count(), 0);
        QCOMPARE(buf->countW(), 0);
        QCOMPARE(buf->frames(), 0);
        QCOMPARE(buf->size(), 0);
        // Zero and negative sizes are refused with false, and the size in use stays.
        QVERIFY(!buf->setMaxCount(0)); // refused, nothing changes
        QVERIFY(!buf->setMaxCount(-5));
        QCOMPARE(buf->getMaxCount(), 500);
    }

    // Unlike setMaxCount(), init() changes the size without emptying the buffer.
    void initKeepsFrames()
    {
        const VCI_CAN_OBJ f[5] = {rx(1), rx(2), rx(3), rx(4), rx(5)};
        buf->addFrame(f, 5, false);
        QVERIFY(buf->init(30000));
        QCOMPARE(buf->count(), 5);
        // Of the frames 1 to 5 the newest three stay, 3, 4 and 5, so row 0 is now 3.
        QVERIFY(buf->init(3)); // smaller: the newest that fit stay
        QCOMPARE(buf->getMaxCount(), 3);
        QCOMPARE(buf->count(), 3);
        QCOMPARE(buf->getFrame(0).id, QString("00000003 "));
        // The count of frames passed through is not touched by the smaller size.
        QCOMPARE(buf->frames(), 5);
        buf->addFrame(f, 1, false);
        // The shrunken ring goes on working: the new frame evicts 3 and stands last, after 4 and
        // 5.
        QCOMPARE(buf->getFrame(2).id, QString("00000001 "));
        QVERIFY(!buf->init(0));
    }

    void resetAndClear()
    {
        UlGlobalSet::instance().watch = true;
        const VCI_CAN_OBJ f[2] = {rx(1), rx(2)};
        buf->addFrame(f, 2, false);
        // clear() empties the list of frames only. Watch records and counters go on, while reset()
        // below takes everything.
        buf->clear();
        QCOMPARE(buf->count(), 0);
        QCOMPARE(buf->countW(), 2);
        QCOMPARE(buf->frames(), 2);
        buf->addFrame(f, 2, false);
        buf->reset();
        QCOMPARE(buf->count(), 0);
        QCOMPARE(buf->countW(), 0);
        QCOMPARE(buf->frames(), 0);
        QCOMPARE(buf->size(), 0);
    }

    void viewShowsChosenFramesOnly()
    {
        const VCI_CAN_OBJ f[4] = {rx(0xA), rx(0xB), rx(0xC), rx(0xD)};
        buf->addFrame(f, 4, false);
        // A view lists stored rows by position. count() and getFrame() then speak of rows in the
        // view, and storedCount() and getStoredObj() still of the whole buffer.
        buf->setView({1, 3});
        QVERIFY(buf->hasView());
        QCOMPARE(buf->count(), 2);
        QCOMPARE(buf->storedCount(), 4);
        QCOMPARE(buf->getFrame(0).id, QString("0000000b "));
        // The index shown is the row in the view, 0, and not the stored position 1.
        QCOMPARE(buf->getFrame(0).index, QString("0"));
        QCOMPARE(buf->getFrame(1).id, QString("0000000d "));
        QVERIFY(buf->getFrame(2).id.isEmpty());
        UlCanObj obj;
        QVERIFY(buf->getStoredObj(2, obj));
        QCOMPARE(obj.frame.ID, 0xCu);
        QVERIFY(!buf->getStoredObj(4, obj));
        // An empty view is still a view and shows nothing; clearView() is what brings all frames
        // back.
        buf->setView({});
        QCOMPARE(buf->count(), 0);
        QVERIFY(buf->getFrame(0).id.isEmpty());
        buf->clearView();
        QCOMPARE(buf->count(), 4);
        QCOMPARE(buf->getFrame(2).id, QString("0000000c "));
        // Emptying the buffer drops a view with it.
        buf->setView({0});
        // If the old view stayed, its position 0 would go on pointing into the new content and
        // hide the second of the frames added below.
        buf->reset();
        QVERIFY(!buf->hasView());
        buf->addFrame(f, 2, false);
        QCOMPARE(buf->count(), 2);
    }

    void flags()
    {
        QVERIFY(!buf->getLooking());
        buf->setLooking(true);
        QVERIFY(buf->getLooking());
        buf->setRefreshCycle(250);
        QCOMPARE(buf->getRefreshCycle(), 250);
        const VCI_CAN_OBJ s = tx(1), r = rx(1);
        // Without the flag that addFrame gets, a frame is judged by itself: tx() makes one with
        // stamp 0, rx() one with a stamp. A null pointer is no sent frame.
        QVERIFY(UlBuffer::isSendFrame(&s));
        QVERIFY(!UlBuffer::isSendFrame(&r));
        QVERIFY(!UlBuffer::isSendFrame(nullptr));
        // A count of zero is allowed and changes no counter, even with a valid pointer.
        QCOMPARE(buf->addFrame(&r, 0, false), 0);
        QCOMPARE(buf->frames(), 0);
    }

    void rendering_data()
    {
        QTest::addColumn<int>("len");
        QTest::addColumn<int>("ext");
        QTest::addColumn<int>("remote");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("length");
        QTest::newRow("empty data") << 0 << 0 << 0 << ""
                                    << "Data"
                                    << "Standard"
                                    << "00";
        // Each data byte is two hex digits and a blank, with a blank after the last one too.
        QTest::newRow("full data") << 8 << 0 << 0 << "00 11 22 33 44 55 66 77 "
                                   << "Data"
                                   << "Standard"
                                   << "08";
        // A remote frame still shows its data bytes, as many as its length says.
        QTest::newRow("extended remote") << 2 << 1 << 1 << "00 11 "
                                         << "Remote"
                                         << "Extend"
                                         << "02";
        // A length code can be larger than the data field: it is shown as received, 0f, but no
        // more than eight bytes are rendered.
        QTest::newRow("length beyond 8") << 15 << 0 << 0 << "00 11 22 33 44 55 66 77 "
                                         << "Data"
                                         << "Standard"
                                         << "0f";
    }
    void rendering()
    {
        QFETCH(int, len);
        QFETCH(int, ext);
        QFETCH(int, remote);
        QFETCH(QString, data);
        QFETCH(QString, format);
        QFETCH(QString, type);
        QFETCH(QString, length);
        // The names are shared by the whole process, so the entry is removed again at the end.
        UlNameMapping::getSingleton()->add(0x1ABCDE, "gearbox");
        UlCanObj o;
        o.set(rx(0x1ABCDE, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}, 0xBEEF), false,
              ((13 * 60 + 5) * 60 + 9) * 1000 + 42);
        // set() has stored a frame of eight bytes; the flags and the length are overwritten
        // afterwards so that each row tests just these.
        o.frame.DataLen = uint8_t(len);
        o.frame.ExternFlag = uint8_t(ext);
        o.frame.RemoteFlag = uint8_t(remote);
        const CanObjStr s = buf->analyseData(&o);
        // Identifiers are padded to eight digits and end in a blank, which is why the expected
        // texts in this file carry one.
        QCOMPARE(s.id, QString("001abcde "));
        QCOMPARE(s.alias, QString("gearbox"));
        QCOMPARE(s.timeStamp, QString("0xbeef"));
        // The clock time is stored as milliseconds since midnight: 47109042 are 13 h, 5 min, 9 s
        // and 42 ms.
        QCOMPARE(s.clockTime, QString("13:05:09:042"));
        QCOMPARE(s.direction, QString("Rx"));
        QCOMPARE(s.format, format);
        QCOMPARE(s.type, type);
        QCOMPARE(s.length, length);
        QCOMPARE(s.data, data);
        // The index belongs to a place in the list, and a record rendered on its own has none.
        QVERIFY(s.index.isEmpty());
        // A null pointer gives empty texts.
        QVERIFY(buf->analyseData(nullptr).id.isEmpty());
        UlNameMapping::getSingleton()->clear();
    }

    // The intervals of a known sequence, stored with each frame while a view holds them, and
    // looked for afterwards otherwise: the same answers either way.
    void intervalsOfAKnownSequence_data()
    {
        // Both rows run through the same checks, so stored and looked-up intervals cannot drift
        // apart.
        QTest::addColumn<bool>("held");
        QTest::newRow("stored with the frame") << true;
        QTest::newRow("looked for when shown") << false;
    }
    void intervalsOfAKnownSequence()
    {
        QFETCH(bool, held);
        // While held, the interval to the previous frame of the same identifier is worked out as a
        // frame is added. Each hold is matched by one release at the end.
        if (held) buf->holdIdDeltas();
        // A at 100, B at 150, A at 300, A sent (no stamp), A at 450, C at 455, B at 0x80000150
        // (more than half the counter later: taken for a restart).
        const VCI_CAN_OBJ f[] = {rx(0xA, {}, 100), rx(0xB, {}, 150), rx(0xA, {}, 300),        tx(0xA),
                                 rx(0xA, {}, 450), rx(0xC, {}, 455), rx(0xB, {}, 0x80000150u)};
        // Added in three calls because the direction holds for a whole call, and the sent frame
        // sits in the middle.
        QCOMPARE(buf->addFrame(f, 3, false), 3);
        QCOMPARE(buf->addFrame(f + 3, 1, true), 1);
        QCOMPARE(buf->addFrame(f + 4, 3, false), 3);
        struct Want
        {
            qint64 byId, inList;
        };
        // The interval by identifier, then the one to the previous received frame in the list; -1
        // means none. The A at 450 gives 150 twice, since the sent frame between is passed over.
        // The last B lies 0x800000BA after its predecessor, more than half the counter, so it has
        // no interval; to the C at 455 it is 0x7FFFFF89, just under half, and counts.
        const Want want[] = {{-1, -1}, {-1, 50}, {200, 150}, {-1, -1}, {150, 150}, {-1, 5}, {-1, 0x7FFFFF89}};
        for (int i = 0; i < 7; ++i) {
            const UlFrameTimes t = buf->frameTimes(i);
            QVERIFY2(t.idDelta == want[i].byId && t.listDelta == want[i].inList,
                     qPrintable(QString("frame %1: %2 %3").arg(i).arg(t.idDelta).arg(t.listDelta)));
        }
        // Asked for again (a refresh), the answers stay; with the frame's texts, from one look.
        QCOMPARE(buf->frameTimes(4).idDelta, 150LL);
        UlFrameTimes t;
        // getFrame() can fill in the times along with the texts, so a caller need not look the row
        // up twice; 0x1c2 is the stamp 450.
        QCOMPARE(buf->getFrame(4, &t).timeStamp, QString("0x1c2"));
        QCOMPARE(t.idDelta, 150LL);
        QCOMPARE(t.listDelta, 150LL);
        t = UlFrameTimes();
        // Row 9 does not exist: the texts are empty and the interval reads as none.
        QVERIFY(buf->getFrame(9, &t).id.isEmpty());
        QCOMPARE(t.listDelta, -1LL);
        UlCanObj o;
        QVERIFY(buf->getObj(4, o));
        // Holds in both data rows: an interval that had to be looked for is kept in the record, so
        // later requests do not search again.
        QVERIFY(o.hasIdDelta());
        QCOMPARE(o.idDelta(), int64_t(150));
        // The record itself is untouched where it matters.
        QCOMPARE(buf->getFrame(4).timeStamp, QString("0x1c2"));
        QCOMPARE(buf->getFrame(4).id, QString("0000000a "));
        QVERIFY(buf->frameTimes(7).idDelta < 0);
        if (held) buf->releaseIdDeltas();
    }

    void intervalsAcrossTheStampWrap()
    {
        buf->holdIdDeltas();
        const VCI_CAN_OBJ f[] = {rx(0x1, {}, 0xFFFFFF00u), rx(0x1, {}, 0x100)};
        buf->addFrame(f, 2, false);
        // Stamps are 32-bit counters, so the difference is taken modulo 2^32: from 0xFFFFFF00 to
        // 0x100 is 0x200.
        QCOMPARE(buf->frameTimes(1).idDelta, 0x200LL);
        QCOMPARE(buf->frameTimes(1).listDelta, 0x200LL);
        QCOMPARE(buf->frameTimes(1).adapterTime - buf->frameTimes(0).adapterTime, 0x200LL);
        buf->releaseIdDeltas();
    }

    void intervalsStartAfreshWhenHeldLater()
    {
        // Frames stored while nobody held the intervals are found by looking back; the ones
        // stored afterwards carry theirs.
        const VCI_CAN_OBJ early[] = {rx(0x5, {}, 1000), rx(0x6, {}, 1100)};
        buf->addFrame(early, 2, false);
        buf->holdIdDeltas();
        const VCI_CAN_OBJ late[] = {rx(0x5, {}, 1500), rx(0x5, {}, 1600), rx(0x7, {}, 1700)};
        buf->addFrame(late, 3, false);
        UlCanObj o;
        QVERIFY(buf->getObj(2, o));
        // This has to be checked before frameTimes(2) is called below, because that look-up fills
        // the interval in.
        QVERIFY(!o.hasIdDelta()); // its previous frame came before the hold
        QVERIFY(buf->getObj(3, o));
        // The frame before, at 1500, came after the hold, so 1600 gets its 100 on being added.
        QCOMPARE(o.idDelta(), int64_t(100));
        // Found by looking back past the hold to the frame at 1000.
        QCOMPARE(buf->frameTimes(2).idDelta, 500LL);
        QCOMPARE(buf->frameTimes(4).idDelta, -1LL);
        buf->releaseIdDeltas();
        // Cleared: no frame before the next one.
        buf->holdIdDeltas();
        // The reset must also forget the last stamp of each identifier, or the frame at 2000 would
        // get an interval to one that is gone.
        buf->reset();
        const VCI_CAN_OBJ again = rx(0x5, {}, 2000);
        buf->addFrame(&again, 1, false);
        QVERIFY(buf->getObj(0, o));
        // The record already knows that it has no predecessor. That counts as an answer, so no
        // search is needed, and it is given as -1.
        QVERIFY(o.hasIdDelta());
        QCOMPARE(buf->frameTimes(0).idDelta, -1LL);
        buf->releaseIdDeltas();
    }

    // The adapter's clock as the table shows it: the newest frame of a batch at its reading,
    // the others by their stamps before it, in 0.1 ms since local midnight.
    void adapterTimeFromTheAdaptersClock()
    {
        const qint64 readUs = 1765800000123400LL; // any moment; local midnight from the PC's zone
        // Microseconds since the epoch, moved to local time and divided by 100, give the 0.1 ms
        // ticks the adapter time is shown in.
        const qint64 local10 = (readUs + localOffsetUs(readUs)) / 100;
        // A day has 864000000 ticks. The remainder is taken twice because the first can be
        // negative when the moment lies before midnight. A negative argument means a moment after
        // the reading.
        const auto atRead = [&](qint64 ticksBefore) {
            return ((local10 - ticksBefore) % 864000000 + 864000000) % 864000000;
        };
        const VCI_CAN_OBJ sent = tx(0x1);
        buf->addFrame(&sent, 1, true, readUs);
        const VCI_CAN_OBJ batch[] = {rx(0x2, {}, 5000000), rx(0x3, {}, 5000001), rx(0x4, {}, 5000003),
                                     rx(0x5, {}, 5000125)};
        buf->addFrame(batch, 4, false, readUs);
        QCOMPARE(buf->frameTimes(0).adapterTime, -1LL); // sent: no stamp
        // The distance of each stamp to the newest of the batch: 5000125 less 5000000 is 125
        // ticks, and the newest itself is placed at the reading.
        const qint64 before[] = {125, 124, 122, 0};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(buf->frameTimes(1 + i).adapterTime, atRead(before[i]));

        // A later batch read with less delay lowers the offset: never later than its reading.
        const VCI_CAN_OBJ next = rx(0x6, {}, 5010125); // 1 s of stamps, read 1 s + 2 ms later
        buf->addFrame(&next, 1, false, readUs + 1002000);
        // The stamps moved on by 10000 ticks but the reading by 10020, so the frame is placed by
        // its stamp, 20 ticks before it was read.
        QCOMPARE(buf->frameTimes(5).adapterTime, atRead(-10000));
        QCOMPARE(buf->frameTimes(4).adapterTime, atRead(0)); // stored frames keep theirs

        // The adapter starts counting again: a new anchor from then on.
        const VCI_CAN_OBJ restarted = rx(0x7, {}, 20);
        // A stamp of 20 after 5010125 cannot continue the old count, so this frame is placed at
        // its own reading, 3 s or 30000 ticks after the first.
        buf->addFrame(&restarted, 1, false, readUs + 3000000);
        QCOMPARE(buf->frameTimes(6).adapterTime, atRead(-30000));
        QCOMPARE(buf->frameTimes(5).adapterTime, atRead(-10000));

        // The anchor leaves with the frames it served; the newest stays.
        QVERIFY(buf->init(1));
        // Shrinking to one frame drops the older ones, but the frame left must still find the
        // anchor it was placed by.
        QCOMPARE(buf->frameTimes(0).adapterTime, atRead(-30000));
        const VCI_CAN_OBJ later = rx(0x7, {}, 35);
        buf->addFrame(&later, 1, false, readUs + 3002000);
        // The stamp went from 20 to 35, so the frame lies 15 ticks after the last one, although it
        // was read 20 ticks later. It replaces that frame in row 0, as the buffer holds just one.
        QCOMPARE(buf->frameTimes(0).adapterTime, atRead(-30015));
    }

    // A received frame stamped 0 is a received frame: it has an adapter time and an interval.
    void receivedFrameStampedZero()
    {
        buf->holdIdDeltas();
        const VCI_CAN_OBJ f[] = {rx(0x1, {}, 0), rx(0x1, {}, 10)};
        buf->addFrame(f, 2, false);
        QCOMPARE(buf->getFrame(0).direction, QString("Rx"));
        // Zero is a valid reading of the counter; only a frame added as sent has no adapter time.
        QVERIFY(buf->frameTimes(0).adapterTime >= 0);
        QCOMPARE(buf->frameTimes(1).idDelta, 10LL);
        QCOMPARE(buf->frameTimes(1).adapterTime - buf->frameTimes(0).adapterTime, 10LL);
        buf->releaseIdDeltas();
    }

    // Two buffers on one adapter's clock give a frame both channels heard one time, whenever
    // each channel read it.
    void channelsOfOneAdapterAgree()
    {
        // Both buffers share one clock object, so an anchor set by the first reading on either
        // channel serves both.
        auto clock = std::make_shared<AdapterClock>();
        UlBuffer other;
        buf->setClock(clock);
        other.setClock(clock);
        const qint64 readUs = 1765800000000000LL;
        const VCI_CAN_OBJ a[] = {rx(0x1, {}, 100000), rx(0x2, {}, 100050)};
        buf->addFrame(a, 2, false, readUs);
        // The same two frames, read 37 ms later by the other channel. With a clock of its own,
        // that buffer would place them 37 ms later.
        other.addFrame(a, 2, false, readUs + 37000); // read 37 ms later
        const VCI_CAN_OBJ b = rx(0x3, {}, 100400);
        // For the third frame the order is turned round: the other channel reads it first, so
        // neither buffer has a fixed lead.
        other.addFrame(&b, 1, false, readUs + 38000);
        buf->addFrame(&b, 1, false, readUs + 45000);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(other.frameTimes(i).adapterTime, buf->frameTimes(i).adapterTime);
    }

    void adapterTimeRunsOnPastHalfTheCounter()
    {
        // A long reception: stamps read as they come go past half the counter and round its
        // wrap without a jump.
        const uint32_t stamps[] = {10, 0x7FFFFFF0u, 0x90000000u, 0xFFFFFFF0u, 0x20};
        // The ticks that have really passed since the first stamp. The last one counts a full turn
        // of the counter: 2^32 + 0x20 - 10 is 0x100000016.
        const qint64 since[] = {0, 0x7FFFFFE6LL, 0x8FFFFFF6LL, 0xFFFFFFE6LL, 0x100000016LL};
        const qint64 startUs = 1765800000000000LL;
        for (int i = 0; i < 5; ++i) {
            const VCI_CAN_OBJ f = rx(0x1, {}, stamps[i]);
            // Each frame is read exactly when its stamp says, at 100 microseconds a tick. From one
            // frame to the next the step stays below half the counter, so none is taken for a
            // restart, although the total goes past it.
            buf->addFrame(&f, 1, false, startUs + since[i] * 100);
        }
        const qint64 t0 = buf->frameTimes(0).adapterTime;
        // The run lasts several days, so the expected time is folded back into one day.
        for (int i = 1; i < 5; ++i)
            QCOMPARE(buf->frameTimes(i).adapterTime, (t0 + since[i]) % 864000000);
    }

    void watchCountsAndPeriods()
    {
        UlGlobalSet::instance().watch = true;
        // 0x100 every 10 ms with one jittered frame and a frame the analyser sent between;
        // 0x080 twice 1 s apart.
        const VCI_CAN_OBJ f[] = {rx(0x100, {}, 1000), rx(0x80, {}, 1010),  rx(0x100, {}, 1100), tx(0x100),
                                 rx(0x100, {}, 1230), rx(0x100, {}, 1300), rx(0x80, {}, 11010)};
        buf->addFrame(f, 3, false);
        buf->addFrame(f + 3, 1, true);
        buf->addFrame(f + 4, 3, false);
        QCOMPARE(buf->countW(), 2);
        const UlCanObjWatchStr a = buf->getWatchFrame(0);
        QCOMPARE(a.obj.id, QString("00000100 "));
        // The count includes the frame the analyser sent, which has no stamp and therefore takes
        // no part in the periods.
        QCOMPARE(a.count, 5u);
        // From 1230 to 1300, the last two received frames.
        QCOMPARE(a.lastPeriod, 70LL);
        // From 1000 to 1300 there are three intervals between received frames: 300 / 3 is 100, so
        // the jittered frame does not shift the mean.
        QCOMPARE(a.meanPeriod, 100.0);
        const UlCanObjWatchStr b = buf->getWatchFrame(1);
        QCOMPARE(b.count, 2u);
        QCOMPARE(b.lastPeriod, 10000LL);
        QCOMPARE(b.meanPeriod, 10000.0);

        // A new record has a count and no period yet.
        const VCI_CAN_OBJ c = rx(0x7, {}, 12000);
        buf->addFrame(&c, 1, false);
        const UlCanObjWatchStr n = buf->getWatchFrame(2);
        QCOMPARE(n.count, 1u);
        // A period needs two received frames; until then both the last and the mean are negative,
        // which cannot be mistaken for a period of 0.
        QCOMPARE(n.lastPeriod, -1LL);
        QVERIFY(n.meanPeriod < 0);
        QCOMPARE(n.adapterTime, buf->frameTimes(7).adapterTime);
    }

    void watchRowsByIdentifier()
    {
        UlGlobalSet::instance().watch = true;
        QVERIFY(buf->setMaxCount(4));
        // Five frames but four identifiers: the second 0x10 only raises the count of its record.
        for (uint32_t id : {0x300u, 0x10u, 0x200u, 0x10u, 0x1FFFFFFFu}) {
            const VCI_CAN_OBJ f = rx(id);
            buf->addFrame(&f, 1, false);
        }
        // Lists the rows in the order asked for: by identifier, or by first appearance. The blank
        // at the end of the identifier text is trimmed off.
        auto ids = [this](bool byId) {
            QStringList out;
            for (int i = 0; i < buf->countW(); ++i)
                out << buf->getWatchFrame(i, byId).obj.id.trimmed();
            return out;
        };
        QCOMPARE(ids(false), (QStringList{"00000300", "00000010", "00000200", "1fffffff"}));
        QCOMPARE(ids(true), (QStringList{"00000010", "00000200", "00000300", "1fffffff"}));
        // The index is the row in the order asked for: 0x10 appeared second but is row 0 by
        // identifier.
        QCOMPARE(buf->getWatchFrame(0, true).obj.index, QString("0"));
        QCOMPARE(buf->getWatchFrame(0, true).count, 2u);
        // A new identifier evicts the oldest record; the order follows.
        const VCI_CAN_OBJ g = rx(0x5);
        buf->addFrame(&g, 1, false);
        // The evicted record is the oldest by appearance, 0x300, and not the first by identifier,
        // so both orders lose the same row.
        QCOMPARE(ids(true), (QStringList{"00000005", "00000010", "00000200", "1fffffff"}));
        QCOMPARE(ids(false), (QStringList{"00000010", "00000200", "1fffffff", "00000005"}));
    }

    void clockTimeIsNow()
    {
        const VCI_CAN_OBJ f = rx(1);
        // Without a reading time given, the buffer takes the current one. The stored time must lie
        // near one of the two moments taken around the call.
        const QTime before = QTime::currentTime();
        buf->addFrame(&f, 1, false);
        const QTime after = QTime::currentTime();
        UlCanObj o;
        QVERIFY(buf->getObj(0, o));
        const QTime stored = QTime::fromMSecsSinceStartOfDay(o.msecs());
        // Generous: a day boundary or a slow machine must not fail this.
        QVERIFY2(qAbs(before.msecsTo(stored)) < 2000 || qAbs(after.msecsTo(stored)) < 2000,
                 qPrintable(stored.toString()));
        QVERIFY(!o.isSend());
    }
};

QTEST_GUILESS_MAIN(TstUlBuffer)
#include "tst_ulbuffer.moc"
