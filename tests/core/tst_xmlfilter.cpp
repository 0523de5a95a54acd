// The .filter file: its exact form, a round trip, and the errors a bad file gives.
#include "xmlfilterreader.h"
#include "xmlfilterwriter.h"
#include <QBuffer>
#include <QtTest>

// A failed write comes back as an empty array. The tests notice it without a check of their own:
// it differs from the expected bytes in exactForm(), and readFile() refuses an empty file in
// roundTrip().
static QByteArray writeToBytes(const UlIdFilterMannger &f)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    xmlFilterWriter w(f);
    if (!w.writeFile(&out)) return QByteArray();
    return out.data();
}

// The caller supplies the reader because the outcome stays in it: after a false return, errors()
// still asks it for the error text and for the ranges read so far.
static bool readFromBytes(const QByteArray &bytes, xmlFilterReader &r)
{
    QBuffer in;
    // setData() has to come before open(), since QBuffer ignores it once the device is open.
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    return r.readFile(&in);
}

class TstXmlFilter : public QObject
{
    Q_OBJECT
private slots:
    // Compares every byte, so a change of indentation, attribute order or digit case fails here.
    // Identifiers are written as lower-case hex without prefix or padding: 0x1A0 becomes "1a0".
    void exactForm()
    {
        UlIdFilterMannger f;
        f.setFilterMode(1);
        f.addNotReceive(UlIdFilter(0x1A0, 0x1AF, "a<b"));
        f.addOnlyReceive(UlIdFilter(0x7FF, 0x7FF, ""));
        const QByteArray expected =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE xml>\n"
            "<xml version=\"1.0\">\n"
            "    <Filter Mode=\"1\"/>\n"
            "    <NotReceiveFilter LowID=\"1a0\" HighID=\"1af\" Comment=\"a&lt;b\"/>\n"
            "    <OnlyReceiveFilter LowID=\"7ff\" HighID=\"7ff\" Comment=\"\"/>\n"
            "</xml>\n";
        QCOMPARE(writeToBytes(f), expected);
    }

    void roundTrip()
    {
        UlIdFilterMannger f;
        f.setFilterMode(2);
        f.addNotReceive(UlIdFilter(0x10, 0x20, "x"));
        f.addOnlyReceive(UlIdFilter(0x7FF, 0x7FF, ""));
        // The largest 29-bit identifier, with a comment holding non-ASCII text, an ampersand and
        // quotes, which must be escaped inside an attribute and come back unchanged.
        f.addOnlyReceive(UlIdFilter(0x1FFFFFFF, 0x1FFFFFFF, QString::fromUtf8("发动机 & \"q\"")));
        xmlFilterReader r;
        QVERIFY(readFromBytes(writeToBytes(f), r));
        const UlIdFilterMannger g = r.getIdFilterMannger();
        QCOMPARE(g.getFilterMode(), 2);
        QCOMPARE(g.NotReceiveCount(), 1);
        QCOMPARE(g.getNotReceive(0).low, 0x10u);
        QCOMPARE(g.getNotReceive(0).high, 0x20u);
        QCOMPARE(g.getNotReceive(0).comment, QString("x"));
        QCOMPARE(g.OnlyReceiveCount(), 2);
        QCOMPARE(g.getOnlyReceive(0).low, 0x7FFu);
        // A null QString equals an empty one, so this holds whichever of the two the reader gives.
        QCOMPARE(g.getOnlyReceive(0).comment, QString());
        QCOMPARE(g.getOnlyReceive(1).high, 0x1FFFFFFFu);
        QCOMPARE(g.getOnlyReceive(1).comment, QString::fromUtf8("发动机 & \"q\""));
    }

    // Each body needs exactly one NotReceiveFilter, because lenientFields() expects a count of 1
    // and looks at entry 0. Fields that are missing or unreadable count as 0 and do not make the
    // read fail.
    void lenientFields_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("low");
        QTest::addColumn<uint>("high");
        QTest::newRow("low not hex")
            << QByteArray("<Filter Mode=\"1\"/><NotReceiveFilter LowID=\"zz\" HighID=\"20\"/>") << 1 << 0u
            << 0x20u;
        QTest::newRow("missing attributes") << QByteArray("<Filter/><NotReceiveFilter/>") << 0 << 0u << 0u;
        // Without a HighID the range runs from 5 to 0. It is kept as it stands, neither swapped
        // nor dropped.
        QTest::newRow("mode not a number")
            << QByteArray("<Filter Mode=\"x\"/><NotReceiveFilter LowID=\"5\"/>") << 0 << 5u << 0u;
        // The range is found inside an unknown element, hex digits are taken in either case, and
        // the second Filter replaces mode 1 with 2.
        QTest::newRow("nested and last mode wins")
            << QByteArray("<Filter Mode=\"1\"/><group><NotReceiveFilter LowID=\"A\" HighID=\"b\"/></group>"
                          "<Filter Mode=\"2\"/>")
            << 2 << 0xAu << 0xBu;
        // Any other mode keeps every frame, and the ranges after it are read all the same.
        QTest::newRow("mode 5, range after it")
            << QByteArray("<Filter Mode=\"5\"/><NotReceiveFilter LowID=\"1\" HighID=\"1\"/>") << 5 << 1u
            << 1u;
        QTest::newRow("mode -1")
            << QByteArray("<Filter Mode=\"-1\"/><NotReceiveFilter LowID=\"7ff\" HighID=\"800\"/>") << -1
            << 0x7FFu << 0x800u;
    }
    void lenientFields()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, mode);
        QFETCH(uint, low);
        QFETCH(uint, high);
        xmlFilterReader r;
        QVERIFY(readFromBytes("<?xml version=\"1.0\"?><xml version=\"1.0\">" + body + "</xml>", r));
        const UlIdFilterMannger g = r.getIdFilterMannger();
        QCOMPARE(g.getFilterMode(), mode);
        QCOMPARE(g.NotReceiveCount(), 1);
        QCOMPARE(g.getNotReceive(0).low, low);
        QCOMPARE(g.getNotReceive(0).high, high);
        // With mode 5 and the range 1 to 1, identifier 1 lies inside the range and must still
        // pass.
        if (mode != UlIdFilterMannger::NotReceive && mode != UlIdFilterMannger::OnlyReceive)
            QVERIFY(g.isValid(low));
    }

    // An empty message means the wording is left open and only has to be non-empty. The last
    // column is the number of NotReceive ranges the reader still holds after failing.
    void errors_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rangesKept");
        // The root is refused before its children are read, so the range inside it is not kept.
        QTest::newRow("version 2.0") << QByteArray(
                                            "<xml version=\"2.0\"><NotReceiveFilter LowID=\"1\"/></xml>")
                                     << "The file is not an XBEL version 1.0 file." << 0;
        QTest::newRow("no version") << QByteArray("<xml/>") << "The file is not an XBEL version 1.0 file."
                                    << 0;
        QTest::newRow("other root") << QByteArray("<filters version=\"1.0\"/>")
                                    << "The file is not an XBEL version 1.0 file." << 0;
        // The second Filter element is never closed, so the error comes only at the end tag of the
        // root, when the range is already stored.
        QTest::newRow("malformed after a range")
            << QByteArray("<xml version=\"1.0\"><NotReceiveFilter LowID=\"1\"/><Filter Mode=\"1\"></xml>")
            << QString() << 1;
        QTest::newRow("truncated") << QByteArray("<xml version=\"1.0\"><NotReceiveFilter LowID=\"1\"/>")
                                   << QString() << 1;
        QTest::newRow("empty file") << QByteArray() << QString() << 0;
    }
    void errors()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(int, rangesKept);
        xmlFilterReader r;
        QVERIFY(!readFromBytes(file, r));
        const QString text = r.errorString();
        const QStringList lines = text.split('\n');
        // QCOMPARE leaves the function on failure, so lines[1] is not reached unless it exists.
        QCOMPARE(lines.size(), 2);
        if (!message.isEmpty()) QCOMPARE(lines[0], message);
        QVERIFY(!lines[0].isEmpty());
        QVERIFY2(QRegularExpression("^Line \\d+, column \\d+$").match(lines[1]).hasMatch(),
                 qPrintable(lines[1]));
        QCOMPARE(r.getIdFilterMannger().NotReceiveCount(), rangesKept);
    }

    void writeFailureReported()
    {
        QBuffer closed; // never opened: every write fails
        // The braces matter: with parentheses this line would declare a function instead of a
        // writer.
        xmlFilterWriter w{UlIdFilterMannger()};
        QVERIFY(!w.writeFile(&closed));
    }
};

QTEST_GUILESS_MAIN(TstXmlFilter)
#include "tst_xmlfilter.moc"
