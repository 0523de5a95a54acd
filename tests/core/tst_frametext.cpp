/*
 * Checks the functions that turn a CAN identifier and its data bytes into text, with no window
 * involved. Data-driven tests pair a `_data` slot, which fills a table of inputs and expected
 * results, with a slot of the same base name that QtTest runs once per row. The identifier shifts
 * are tested by themselves first, then the finished cells as they come out of a frame passed
 * through UlBuffer::analyseData, and last the raw digit writers.
 */
#include "canobjstr.h"
#include "frametext.h"
#include "ulbuffer.h"
#include <QtTest>

// The one set of display rules: what the frame table and the CSV file show for a frame.
class TstFrameText : public QObject
{
    Q_OBJECT
private slots:
    void alignment_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<quint32>("left");
        // A standard identifier has 11 bits and sits at the top of 16, so it moves left by 5:
        // 0x123 becomes 0x2460. An extended one has 29 bits in 32 and moves by 3: 0x1ABCDE becomes
        // 0xD5E6F0.
        QTest::newRow("standard") << 0x123u << false << 0x2460u;
        QTest::newRow("standard max") << 0x7FFu << false << 0xFFE0u;
        QTest::newRow("extended") << 0x1ABCDEu << true << 0xD5E6F0u;
        QTest::newRow("extended max") << 0x1FFFFFFFu << true << 0xFFFFFFF8u;
        QTest::newRow("zero") << 0u << true << 0u;
    }
    void alignment()
    {
        QFETCH(quint32, id);
        QFETCH(bool, extended);
        QFETCH(quint32, left);
        QCOMPARE(frametext::toLeftAligned(id, extended), left);
        QCOMPARE(frametext::fromLeftAligned(left, extended), id);
        QCOMPARE(frametext::shownId(id, extended, false), id);
        QCOMPARE(frametext::shownId(id, extended, true), left);
    }

    // The low 5 bits (standard) or 3 bits (extended) of a left-aligned value lie outside the
    // identifier and are cleared. Bits above the 16-bit field are dropped too, so 0x12FFE0 reads
    // as 0x7FF.
    void typedLeftAlignedValuesLoseTheBitsTheyCannotCarry()
    {
        QCOMPARE(frametext::maskLeftAligned(0xFFFF, false), 0xFFE0u);
        QCOMPARE(frametext::maskLeftAligned(0xFFFFFFFF, true), 0xFFFFFFF8u);
        QCOMPARE(frametext::fromLeftAligned(0xFFFF, false), 0x7FFu);
        QCOMPARE(frametext::fromLeftAligned(0x12FFE0, false), 0x7FFu);
    }

    // Cells of a frame rendered by the buffer, in every combination the user can choose.
    void cells_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("idCell");
        QTest::addColumn<QString>("dataCell");
        // Hex identifiers are padded to eight lowercase digits whatever the frame type. The data
        // cell keeps a space after its last byte as well.
        QTest::newRow("std right hex") << 0x123u << false << false << true << "0x00000123"
                                       << "12 34 ff ";
        QTest::newRow("std right dec") << 0x123u << false << false << false << "291"
                                       << "18 52 255 ";
        QTest::newRow("std left hex") << 0x123u << false << true << true << "0x00002460"
                                      << "12 34 ff ";
        QTest::newRow("std left dec") << 0x123u << false << true << false << "9312"
                                      << "18 52 255 ";
        QTest::newRow("ext left hex") << 0x1ABCDEu << true << true << true << "0x00d5e6f0"
                                      << "12 34 ff ";
        QTest::newRow("ext right dec") << 0x1FFFFFFFu << true << false << false << "536870911"
                                       << "18 52 255 ";
    }
    void cells()
    {
        QFETCH(quint32, id);
        QFETCH(bool, extended);
        QFETCH(bool, left);
        QFETCH(bool, hex);
        QFETCH(QString, idCell);
        QFETCH(QString, dataCell);
        UlCanObj obj{};
        obj.frame.ID = id;
        obj.frame.ExternFlag = extended;
        obj.frame.DataLen = 3;
        obj.frame.Data[0] = 0x12;
        obj.frame.Data[1] = 0x34;
        obj.frame.Data[2] = 0xFF;
        obj.frame.TimeStamp = 1;
        UlBuffer buffer;
        const CanObjStr s = buffer.analyseData(&obj);
        QCOMPARE(frametext::idCell(s, left, hex), idCell);
        QCOMPARE(frametext::dataCell(s, hex), dataCell);
        // The overload taking raw bytes must give the same text as the one taking the analysed
        // frame.
        QCOMPARE(frametext::dataCell(obj.frame.Data, obj.frame.DataLen, hex), dataCell);
    }

    void emptyAndBlankFrames()
    {
        const CanObjStr blank;
        QCOMPARE(frametext::idCell(blank, false, true), QString());
        QCOMPARE(frametext::dataCell(blank, false), QString());
        QCOMPARE(frametext::dataCell(nullptr, 0, true), QString());
    }

    void digits()
    {
        // The writers return the position after the last digit, so the length is that pointer
        // minus buf. The largest 64-bit value needs 20 characters, which fit in the 32 here.
        char buf[32];
        QCOMPARE(QByteArray(buf, int(frametext::putHex(buf, 0x1ABCDEF, 8, true) - buf)),
                 QByteArray("01ABCDEF"));
        QCOMPARE(QByteArray(buf, int(frametext::putDec(buf, 0) - buf)), QByteArray("0"));
        QCOMPARE(QByteArray(buf, int(frametext::putDec(buf, 18446744073709551615ull) - buf)),
                 QByteArray("18446744073709551615"));
    }
};

QTEST_GUILESS_MAIN(TstFrameText)
#include "tst_frametext.moc"
