/*
 * Checks the free functions that turn numbers into display text and hex text into numbers:
 * identifiers, data bytes, single bits and adapter stamps. Most tests come in pairs, where the
 * function ending in _data fills a table and Qt Test runs its partner once for each row, fetching
 * the columns by name. The functions under test are called with plain values and no state is
 * shared, so the tests can run in any order.
 */
#include "texthelpers.h"
#include <QtTest>

class TstTextHelpers : public QObject
{
    Q_OBJECT
private slots:
    void canCode_data()
    {
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("small") << 0x1A2BLL << "00001A2B";
        QTest::newRow("zero") << 0LL << "00000000";
        QTest::newRow("all ones") << 0xFFFFFFFFLL << "FFFFFFFF";
        // Only the low 32 bits are shown, so the ninth hex digit is dropped; for the same reason
        // -1 below gives eight times F.
        QTest::newRow("beyond 32 bits") << 0x100000001LL << "00000001";
        QTest::newRow("negative") << -1LL << "FFFFFFFF";
    }
    void canCode()
    {
        QFETCH(qlonglong, value);
        QFETCH(QString, text);
        QCOMPARE(getCanCodeFromLL(value), text);
    }

    // A result of 0 means that all requested bytes were read, 1 that the text ended too early or
    // held something other than a hex digit. With separator 1 one character is skipped between two
    // bytes, with 0 the digits follow each other directly.
    void strtodata_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("separator");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("bytes"); // what lands in a buffer prefilled with 0xEE
        QTest::newRow("spaced") << QByteArray("0a 1B ff") << 3 << 1 << 0 << QByteArray("\x0a\x1b\xff\xee", 4);
        QTest::newRow("packed") << QByteArray("0a1Bff") << 3 << 0 << 0 << QByteArray("\x0a\x1b\xff\xee", 4);
        QTest::newRow("bad digit") << QByteArray("0g") << 1 << 0 << 1 << QByteArray("\xee\xee\xee\xee", 4);
        // Bytes are stored as they are read: those before the bad digit stay in the buffer after a
        // failure, and the rest is left untouched.
        QTest::newRow("bad after good")
            << QByteArray("12 3x") << 2 << 1 << 1 << QByteArray("\x12\xee\xee\xee", 4);
        QTest::newRow("text too short")
            << QByteArray("12 34") << 3 << 1 << 1 << QByteArray("\x12\x34\xee\xee", 4);
        // A byte needs both of its digits: 12 is stored, the lone 3 is an error.
        QTest::newRow("odd digit at end")
            << QByteArray("123") << 2 << 0 << 1 << QByteArray("\x12\xee\xee\xee", 4);
        QTest::newRow("empty, nothing asked")
            << QByteArray("") << 0 << 1 << 0 << QByteArray("\xee\xee\xee\xee", 4);
        // The separator is skipped without being looked at, so a dash does as well as a blank.
        QTest::newRow("any separator char")
            << QByteArray("01-02") << 2 << 1 << 0 << QByteArray("\x01\x02\xee\xee", 4);
    }
    void strtodata()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, count);
        QFETCH(int, separator);
        QFETCH(int, result);
        QFETCH(QByteArray, bytes);
        // An exact-size heap copy: reading past the terminator would show under a sanitizer.
        std::unique_ptr<char[]> src(new char[text.size() + 1]);
        memcpy(src.get(), text.constData(), text.size() + 1);
        unsigned char out[4];
        memset(out, 0xEE, sizeof out);
        // The leading colons are needed: inside this class the plain name means the test slot,
        // which hides the free function.
        QCOMPARE(::strtodata(src.get(), out, count, separator), result);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 4), bytes);
    }

    void bitArray()
    {
        const QBitArray b = chartoBitArray(0x81);
        QCOMPARE(b.size(), 8);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(b.testBit(i), i == 0 || i == 7);
        QCOMPARE(chartoBitArray(0x00).count(true), 0);
        QCOMPARE(chartoBitArray(0xFF).count(true), 8);
        // Settles the order of the bits: 0x81 reads the same from both ends, but 0x04 gives index
        // 2 only if index 0 is the lowest bit.
        QVERIFY(chartoBitArray(0x04).testBit(2));
    }

    // The stamp is hex text in units of 0.1 ms and the reference a number in the same unit. The
    // result is their difference, with the tenths of a millisecond as the last digit.
    void settleTime_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<int>("reference");
        QTest::addColumn<QString>("result");
        QTest::newRow("equal") << "Rx"
                               << "2710" << 10000 << "00:00:00.000.0";
        QTest::newRow("one second") << "Rx"
                                    << "4E20" << 10000 << "00:00:01.000.0";
        QTest::newRow("tenths") << "Rx"
                                << "4E25" << 10000 << "00:00:01.000.5";
        // 0x4E25 is 20005; less 9990 that leaves 10015 units, which is 1 s, 1 ms and 5 tenths.
        QTest::newRow("ms and tenths") << "Rx"
                                       << "4E25" << 9990 << "00:00:01.001.5";
        QTest::newRow("0x prefix") << "Rx"
                                   << "0x4e25" << 9990 << "00:00:01.001.5";
        QTest::newRow("an hour and more") << "Rx" << QString::number(36610005, 16) << 0 << "01:01:01.000.5";
        // 900000000 units are 90000 s or 25 hours; the hours do not wrap at 24.
        QTest::newRow("past a day keeps counting")
            << "Rx" << QString::number(900000000, 16) << 0 << "25:00:00.000.0";
        // The reference comes as a signed int but is taken as an unsigned 32-bit counter, so -1
        // stands for 0xffffffff and the difference is 0.
        QTest::newRow("top of the counter") << "Rx"
                                            << "0xffffffff" << -1 << "00:00:00.000.0";
        QTest::newRow("reference above 2^31") << "Rx"
                                              << "0x80002710" << int(0x80000000u) << "00:00:01.000.0";
        // 10000 less 20005 is -10005: the sign goes in front and the amount is shown like any
        // other.
        QTest::newRow("below reference") << "Rx"
                                         << "2710" << 20005 << "-00:00:01.000.5";
        // Text that is no 32-bit hex number comes back unchanged, as in the rows below.
        QTest::newRow("not hex") << "Rx"
                                 << "zz" << 0 << "zz";
        QTest::newRow("empty") << "Rx"
                               << "" << 0 << "";
        QTest::newRow("bare prefix") << "Rx"
                                     << "0x" << 0 << "0x";
        QTest::newRow("beyond 32 bits") << "Rx"
                                        << "0x100000000" << 0 << "0x100000000";
        QTest::newRow("sent frame") << "Tx"
                                    << "NULL" << 10000 << "NULL";
        // For Tx the stamp is never converted, even when it would parse: 4E20 would otherwise read
        // as two seconds.
        QTest::newRow("sent, any text") << "Tx"
                                        << "4E20" << 0 << "4E20";
    }
    void settleTime()
    {
        QFETCH(QString, direction);
        QFETCH(QString, stamp);
        QFETCH(int, reference);
        QFETCH(QString, result);
        QCOMPARE(gSettleTime(direction, stamp, reference), result);
    }
};

QTEST_GUILESS_MAIN(TstTextHelpers)
#include "tst_texthelpers.moc"
