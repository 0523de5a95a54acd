// How typed data and identifiers become frame bytes, shared by both send pages and the task file.
#include "sendtab/sendtext.h"

#include <QtTest>

#include "testsupport.h"

class TestSendText : public QObject
{
    Q_OBJECT
private slots:
    void dataFromText_data();
    void dataFromText();
    void idHelpers();
};

// Each piece between blanks is one hex byte. The third column is the text made back from the
// bytes, so it is the normal form: two lower-case digits a byte.
void TestSendText::dataFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("pieces 1 2 3") << "1 2 3" << QByteArray("\x01\x02\x03", 3) << "01 02 03";
    QTest::newRow("double blank") << "00  11" << QByteArray("\x00\x11", 2) << "00 11";
    // A piece longer than two digits keeps its low byte, so 123 gives 0x23. A piece that isn't hex
    // is dropped without ending the list.
    QTest::newRow("123 zz 4") << "123 zz 4" << QByteArray("\x23\x04", 2) << "23 04";
    QTest::newRow("ten pieces") << "1 2 3 4 5 6 7 8 9 a" << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8)
                                << "01 02 03 04 05 06 07 08";
    QTest::newRow("empty") << "" << QByteArray() << "";
    QTest::newRow("upper case") << "AB cD" << QByteArray("\xab\xcd", 2) << "ab cd";
    QTest::newRow("leading blank") << " 7" << QByteArray("\x07", 1) << "07";
    QTest::newRow("bad pieces do not count to eight")
        << "x 1 2 3 4 5 6 7 8 9" << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8)
        << "01 02 03 04 05 06 07 08";
    QTest::newRow("negative piece keeps its low byte") << "-1" << QByteArray("\xff", 1) << "ff";
}

void TestSendText::dataFromText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);

    // Filled with a value no row expects, so a byte that is counted but not written shows up as
    // ee.
    quint8 data[8] = {0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee};
    const int n = sendDataFromText(text, data);
    QCOMPARE(n, bytes.size());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(data), n), bytes);
    QCOMPARE(sendDataToText(data, n), shown);
}

void TestSendText::idHelpers()
{
    QCOMPARE(sendIdFromText("7ff"), 0x7ffu);
    QCOMPARE(sendIdFromText("FFFFFFFF"), 0xffffffffu);
    QCOMPARE(sendIdFromText(""), 0u);

    // The limits are 11 bits for standard and 29 bits for extended identifiers, both inclusive.
    QVERIFY(sendIdInRange(0x7ff, false));
    QVERIFY(!sendIdInRange(0x800, false));
    QVERIFY(sendIdInRange(0x1fffffff, true));
    QVERIFY(!sendIdInRange(0x20000000, true));

    // Padded to four digits for a standard identifier and to eight for an extended one.
    QCOMPARE(sendIdToText(0x7ff, false), QStringLiteral("07ff"));
    QCOMPARE(sendIdToText(0x7ff, true), QStringLiteral("000007ff"));
}

TRELLMON_TEST_MAIN(TestSendText)
#include "tst_sendtext.moc"
