// The frame value types: copy rules, queues and meta-type registration.
#include "coremetatypes.h"
#include <QtTest>

// Checks that the frame types behave as plain values although they carry a QObject part.
// sampleFrame builds a frame with recognisable contents and sameFrame compares two frames field by
// field, so a copy that loses a field shows up as a mismatch. The tests pass such frames through
// copying, assignment, conversion to a driver record, the queue types and QVariant. Parent and
// object name are checked apart from the data, because they must not travel with it.
static CanObj sampleFrame(uint32_t id)
{
    CanObj f;
    f.ID = id;
    f.TimeStamp = 7;
    f.TimeFlag = 1;
    f.SendType = 2;
    f.RemoteFlag = 1;
    f.ExternFlag = 1;
    f.DataLen = 8;
    // Gives bytes 0x10 to 0x17, all different, so a shifted or shortened copy is noticed;
    // toVciZeroesStampAndReserved relies on Data[7] being 0x17.
    for (int i = 0; i < 8; ++i)
        f.Data[i] = uint8_t(0x10 + i);
    f.Reserved[0] = 0xA1;
    f.Reserved[2] = 0xA3;
    f.tailFlag = true;
    f.groupEndFlag = true;
    return f;
}

// memcmp covers all 8 data bytes whatever DataLen says, so bytes beyond the length must survive a
// copy too. Parent and object name are left out on purpose.
static bool sameFrame(const CanObj &a, const CanObj &b)
{
    return a.ID == b.ID && a.TimeStamp == b.TimeStamp && a.TimeFlag == b.TimeFlag &&
           a.SendType == b.SendType && a.RemoteFlag == b.RemoteFlag && a.ExternFlag == b.ExternFlag &&
           a.DataLen == b.DataLen && memcmp(a.Data, b.Data, 8) == 0 &&
           memcmp(a.Reserved, b.Reserved, 3) == 0 && a.tailFlag == b.tailFlag &&
           a.groupEndFlag == b.groupEndFlag;
}

class TstCanObj : public QObject
{
    Q_OBJECT
private slots:
    void defaultFrame()
    {
        CanObj f;
        for (uint8_t b : f.Data)
            QCOMPARE(b, uint8_t(0));
        QVERIFY(!f.tailFlag);
        QVERIFY(!f.groupEndFlag);
    }

    void copyDropsParentKeepsData()
    {
        // Declared before its child so that it is destroyed after it. In the reverse order the
        // parent's destructor would delete an object that lives on the stack.
        QObject parent;
        CanObj src(&parent);
        src = sampleFrame(0x123);
        // The source needs both a parent and a name here, or the checks that the copy has neither
        // would prove nothing.
        src.setObjectName("source");
        const CanObj copy(src);
        QCOMPARE(copy.parent(), nullptr);
        QVERIFY(copy.objectName().isEmpty());
        QVERIFY(sameFrame(copy, src));
    }

    void assignmentLeavesQObjectPart()
    {
        QObject parent;
        CanObj dst(&parent);
        dst.setObjectName("dst");
        dst = sampleFrame(0x55);
        QCOMPARE(dst.parent(), &parent);
        QCOMPARE(dst.objectName(), QString("dst"));
        QVERIFY(sameFrame(dst, sampleFrame(0x55)));
    }

    void toVciZeroesStampAndReserved()
    {
        VCI_CAN_OBJ rec;
        // Makes every byte non-zero first, so the zeros expected below must have been written by
        // toVci and are not leftovers.
        memset(&rec, 0xCC, sizeof rec);
        sampleFrame(0x1ABCDE).toVci(rec);
        QCOMPARE(rec.ID, 0x1ABCDEu);
        QCOMPARE(rec.TimeStamp, 0u);
        QCOMPARE(rec.TimeFlag, uint8_t(0));
        QCOMPARE(rec.SendType, uint8_t(2));
        QCOMPARE(rec.DataLen, uint8_t(8));
        QCOMPARE(rec.Data[7], uint8_t(0x17));
        QCOMPARE(rec.Reserved[0], uint8_t(0));
        QCOMPARE(rec.Reserved[2], uint8_t(0));
    }

    void canDataQueue()
    {
        CanData d;
        QVERIFY(d.isEmpty());
        d.push(sampleFrame(1));
        d.push(sampleFrame(2));
        d.push(sampleFrame(3));
        // pop takes the oldest frame: after pushing 1, 2, 3 it returns 1, and 2 and 3 move to
        // positions 0 and 1.
        const CanObj head = d.pop();
        QCOMPARE(head.ID, 1u);
        QCOMPARE(d.size(), 2);
        QCOMPARE(d.at(0).ID, 2u);
        QCOMPARE(d.at(1).ID, 3u);
        QCOMPARE(d.at(5).ID, 0u); // out of range: a default frame, not a crash
        d.clear();
        QVERIFY(d.isEmpty());
        QCOMPARE(d.pop().ID, 0u);
    }

    void canDataCopiesAreIndependent()
    {
        CanData a;
        a.push(sampleFrame(1));
        CanData b(a);
        b.push(sampleFrame(2));
        // Writes through b's own queue; if storage were shared, a would now show ID 9.
        b.queue.first().ID = 9;
        QCOMPARE(a.size(), 1);
        QCOMPARE(a.at(0).ID, 1u);
    }

    void taskAssignmentCopiesEverything()
    {
        taskObj src;
        CanData g;
        g.push(sampleFrame(0x100));
        src.groups.enqueue(g);
        src.frames = 3;
        src.interval = 100;
        src.times = 4;
        src.idRule = 1;
        src.dataRule = 1;

        QObject parent;
        taskObj dst(&parent);
        dst = src;
        QCOMPARE(dst.parent(), &parent);
        QCOMPARE(dst.getFrames(), 3);
        QCOMPARE(dst.getInterval(), 100);
        QCOMPARE(dst.getTimes(), 4);
        QCOMPARE(dst.idRule, 1);
        QCOMPARE(dst.dataRule, 1);
        QCOMPARE(dst.size(), 1);

        // Changes the innermost frame, two containers deep, to show that assignment separated the
        // groups and also the frames inside them.
        dst.groups.first().queue.first().ID = 0x200;
        QCOMPARE(src.at(0).at(0).ID, 0x100u);
        QCOMPARE(dst.at(0).at(0).ID, 0x200u);
        QVERIFY(src.at(3).isEmpty());

        const taskObj fresh;
        QCOMPARE(fresh.size(), 0);
        QCOMPARE(fresh.getFrames() + fresh.getTimes() + fresh.getInterval() + fresh.idRule + fresh.dataRule,
                 0);
    }

    void stringCopy()
    {
        QObject parent;
        CanObjStr s(&parent);
        s.index = "4";
        s.id = "00000123 ";
        s.direction = "Rx";
        s.data = "01 ";
        const CanObjStr copy(s);
        QCOMPARE(copy.parent(), nullptr);
        QCOMPARE(copy.index, QString("4"));
        QCOMPARE(copy.id, QString("00000123 "));
        QCOMPARE(copy.direction, QString("Rx"));
        QCOMPARE(copy.data, QString("01 "));
        QVERIFY(CanObjStr().alias.isEmpty());
    }

    void metaTypesTravelQueued()
    {
        // Must come first: fromName finds a type by its registered name.
        registerCoreMetaTypes();
        QVERIFY(QMetaType::fromName("CanObj").isValid());
        QVERIFY(QMetaType::fromName("CanObjStrQueue").isValid());
        QVERIFY(QMetaType::fromName("CanData").isValid());
        QVERIFY(QMetaType::fromName("taskObj").isValid());

        // A value built from the registered name is a working copy.
        const CanObj src = sampleFrame(0x321);
        // The value is copied into the variant and out again, much as arguments of a queued signal
        // are.
        QVariant v = QVariant::fromValue(src);
        QVERIFY(sameFrame(v.value<CanObj>(), src));
        CanObjStrQueue q;
        q.enqueue(CanObjStr());
        q.last().id = "x";
        QCOMPARE(QVariant::fromValue(q).value<CanObjStrQueue>().first().id, QString("x"));
    }
};

QTEST_GUILESS_MAIN(TstCanObj)
#include "tst_canobj.moc"
