// CSV lines and the save thread: the file a spreadsheet reads back.

#include "csvline.h"
#include "csvreader.h"
#include "savethread.h"
#include "ulbuffer.h"
#include "ulglobalset.h"
#include "ulnamemapping.h"

#include "testsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {
// Builds a raw frame from a zeroed structure, so fields not set here are 0. The copy loop runs
// over the whole list, which therefore has to fit in Data; the tests pass at most eight bytes.
VCI_CAN_OBJ frame(uint32_t id, bool extended, bool remote, QList<uint8_t> data, uint32_t stamp)
{
    VCI_CAN_OBJ f{};
    f.ID = id;
    f.TimeStamp = stamp;
    f.ExternFlag = extended ? 1 : 0;
    f.RemoteFlag = remote ? 1 : 0;
    f.DataLen = static_cast<uint8_t>(data.size());
    for (int i = 0; i < data.size(); ++i)
        f.Data[i] = data.at(i);
    return f;
}

// Fixes the order of the ten texts. fromTexts() reads them back by position, so the two have to
// change together.
QStringList texts(const QString &index, const QString &direction, const QString &stamp, const QString &clock,
                  const QString &alias, const QString &id, const QString &format, const QString &type,
                  const QString &length, const QString &data)
{
    return {index, direction, stamp, clock, alias, id, format, type, length, data};
}

// Needs at least ten entries, in the order texts() gives them. Test tables can hold a QStringList,
// so a frame travels there as texts and becomes a CanObjStr in the test itself.
CanObjStr fromTexts(const QStringList &t)
{
    CanObjStr s;
    s.index = t.at(0);
    s.direction = t.at(1);
    s.timeStamp = t.at(2);
    s.clockTime = t.at(3);
    s.alias = t.at(4);
    s.id = t.at(5);
    s.format = t.at(6);
    s.type = t.at(7);
    s.length = t.at(8);
    s.data = t.at(9);
    return s;
}

CanObjStr text(const QString &index, const QString &direction, const QString &stamp, const QString &clock,
               const QString &alias, const QString &id, const QString &format, const QString &type,
               const QString &length, const QString &data)
{
    return fromTexts(texts(index, direction, stamp, clock, alias, id, format, type, length, data));
}

// Gives a null string when the file can't be opened, so a missing file shows up as a failed
// content check in the caller.
QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}
} // namespace

class TestSaveThread : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void header();
    void chineseTexts();
    void line_data();
    void line();
    void comparativeTimeFromFirstReceivedFrame();
    void savesEveryBufferedFrame();
    void aliasWithCommaKeepsItsColumn();
    void emptyBufferGivesEmptyFile();
    void cancelLeavesCompleteLines();
    void unwritableTargetReportsError();

private:
    void run(saveThread &thread);
    // One folder for the whole test object. Tests share it, so each saved file has its own name.
    QTemporaryDir m_dir;
};

// Runs before each test function and each data row. The buffer, the alias list and the global
// settings are shared by the whole process, so a limit, alias or time mode set by one test would
// otherwise leak into the next.
void TestSaveThread::init()
{
    UlBuffer &b = UlBuffer::instance(0);
    b.setMaxCount(UlBuffer::kDefaultMaxCount);
    b.reset();
    UlNameMapping::getSingleton()->clear();
    UlGlobalSet &g = UlGlobalSet::instance();
    g.idFormat = UlGlobalSet::IdAlignRight;
    g.channel[0].timeMode = 2;
    g.channel[0].numberBase = 1;
}

// Blocks the test thread until the save ends, for at most 30 s. No event loop runs meanwhile, so
// anything that listens to the thread's signals has to be called directly in the save thread, as
// QSignalSpy is.
void TestSaveThread::run(saveThread &thread)
{
    thread.start();
    QVERIFY(thread.wait(30000));
}

void TestSaveThread::header()
{
    QCOMPARE(csvline::header(false),
             QStringLiteral("Index,Direction,Time,Alias,Id(Align Right),Format,Type,Length,Data(HEX)"));
    QCOMPARE(csvline::header(true),
             QStringLiteral("Index,Direction,Time,Alias,Id(Align Left),Format,Type,Length,Data(HEX)"));
}

// Both texts are built while the translator is installed and compared after it is removed. A
// failed QCOMPARE returns at once, and in this order it can't leave the later tests running in
// Chinese.
void TestSaveThread::chineseTexts()
{
    QTranslator zh;
    QVERIFY(zh.load(":/translations/Trellmon_zh.qm"));
    QCoreApplication::installTranslator(&zh);
    const QString header = csvline::header(true);
    csvline::Settings s;
    csvline::Base base;
    const QString line = csvline::frameLine(
        text("0", "Tx", "NULL", "00:00:00:001", "", "00000001 ", "Remote", "Extend", "00", ""), s, base);
    QCoreApplication::removeTranslator(&zh);

    QCOMPARE(header,
             QStringLiteral("序号,传输方向,时间标识,名称,帧ID(靠左对齐),帧格式,帧类型,数据长度,数据(HEX)"));
    QCOMPARE(line, QStringLiteral("0,发送,00:00:00:001,,0x00000001,远程帧,扩展帧,00,"));
}

// The first texts are a frame as the list shows it, the expected text is its saved line. Stored
// identifiers are bare hex digits with a trailing blank; the line drops the blank and adds 0x or
// converts to decimal. The blank after the last data byte stays.
void TestSaveThread::line_data()
{
    QTest::addColumn<QStringList>("frame");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("expected");

    const QStringList rxStd =
        texts("5", "Rx", "0x2710", "10:20:30:456", "", "00000123 ", "Data", "Standard", "02", "12 34 ");
    const QStringList rxExt =
        texts("6", "Rx", "0x2710", "10:20:30:457", "", "1abcdef0 ", "Data", "Extend", "03", "0a ff 00 ");
    // A sent frame has NULL for its stamp. With clock time chosen the line takes the clock text
    // instead, so NULL must not appear in the expected line.
    const QStringList txRemote =
        texts("7", "Tx", "NULL", "10:20:30:458", "Pump", "000007ff ", "Remote", "Standard", "00", "");

    QTest::newRow("received standard, HEX, right")
        << rxStd << false << true << "5,Rx,10:20:30:456,,0x00000123,Data,Standard,02,12 34 ";
    // The number base applies to identifier and data alike: 0x123 becomes 291, and bytes 12 34
    // become 18 52.
    QTest::newRow("received standard, DEC, right")
        << rxStd << false << false << "5,Rx,10:20:30:456,,291,Data,Standard,02,18 52 ";
    // Left alignment puts the 11 bits of a standard identifier at the top of 16: 0x123 << 5 =
    // 0x2460, which is 9312 in the decimal row below.
    QTest::newRow("received standard, HEX, left")
        << rxStd << true << true << "5,Rx,10:20:30:456,,0x00002460,Data,Standard,02,12 34 ";
    QTest::newRow("received standard, DEC, left")
        << rxStd << true << false << "5,Rx,10:20:30:456,,9312,Data,Standard,02,18 52 ";
    QTest::newRow("received extended, HEX, right")
        << rxExt << false << true << "6,Rx,10:20:30:457,,0x1abcdef0,Data,Extend,03,0a ff 00 ";
    QTest::newRow("received extended, DEC, right")
        << rxExt << false << false << "6,Rx,10:20:30:457,,448585456,Data,Extend,03,10 255 0 ";
    // An extended identifier has 29 bits and is aligned to the top of 32: 0x1abcdef0 << 3 =
    // 0xd5e6f780.
    QTest::newRow("received extended, HEX, left")
        << rxExt << true << true << "6,Rx,10:20:30:457,,0xd5e6f780,Data,Extend,03,0a ff 00 ";
    QTest::newRow("sent remote, no data, DEC")
        << txRemote << false << false << "7,Tx,10:20:30:458,Pump,2047,Remote,Standard,00,";
    // The comma makes the field quoted, and the quotes inside it are doubled.
    QTest::newRow("alias with comma and quotes")
        << texts("8", "Rx", "0x1", "00:00:00:001", "Engine, \"left\"", "00000100 ", "Data", "Standard", "01",
                 "07 ")
        << false << true << "8,Rx,00:00:00:001,\"Engine, \"\"left\"\"\",0x00000100,Data,Standard,01,07 ";
    // A line break inside quotes belongs to the field, so this one frame covers two physical lines
    // of the file.
    QTest::newRow("alias with line break")
        << texts("9", "Rx", "0x1", "00:00:00:001", "a\nb", "00000100 ", "Data", "Standard", "00", "") << false
        << true << "9,Rx,00:00:00:001,\"a\nb\",0x00000100,Data,Standard,00,";
}

void TestSaveThread::line()
{
    QFETCH(QStringList, frame);
    QFETCH(bool, left);
    QFETCH(bool, hex);
    QFETCH(QString, expected);

    csvline::Settings s;
    s.leftAligned = left;
    s.hex = hex;
    csvline::Base base;
    QCOMPARE(csvline::frameLine(fromTexts(frame), s, base), expected);
    QVERIFY(base.pending); // clock time leaves the comparative base alone
}

void TestSaveThread::comparativeTimeFromFirstReceivedFrame()
{
    csvline::Settings s;
    s.comparative = true;
    csvline::Base base;
    // Picks the third column, the time. It hands the same base to each call, so the order of the
    // calls below matters: the first received frame sets the zero point for the later ones.
    const auto time = [&](const CanObjStr &f) { return csvline::frameLine(f, s, base).section(',', 2, 2); };

    // A frame sent before anything was received keeps its text and sets no base.
    QCOMPARE(time(text("0", "Tx", "NULL", "", "", "00000001 ", "Data", "Standard", "00", "")),
             QStringLiteral("NULL"));
    QVERIFY(base.pending);
    QCOMPARE(time(text("1", "Rx", "0x2710", "", "", "00000001 ", "Data", "Standard", "00", "")),
             QStringLiteral("00:00:00.000.0"));
    // Stamps count tenths of a millisecond: 0x4e25 - 0x2710 = 20005 - 10000 = 10005, which is
    // 1.0005 s and prints as 00:00:01.000.5.
    QCOMPARE(time(text("2", "Rx", "0x4e25", "", "", "00000001 ", "Data", "Standard", "00", "")),
             QStringLiteral("00:00:01.000.5"));
    // The base stays at the first received stamp; a later frame does not move it.
    QCOMPARE(base.stamp, 0x2710u);
}

void TestSaveThread::savesEveryBufferedFrame()
{
    // The stamps are again 10000 and 20005, so the second received frame must be saved 1.0005 s
    // after the first. The sent frame goes in between them, to show that lines keep the order of
    // the buffer and that it gets NULL for its time.
    QList<VCI_CAN_OBJ> rx = {frame(0x123, false, false, {0x12, 0x34}, 0x2710),
                             frame(0x1ABCDEF0, true, false, {1, 2, 3, 4, 5, 6, 7, 8}, 0x4E25)};
    VCI_CAN_OBJ tx = frame(0x7FF, false, true, {}, 0);
    UlBuffer &b = UlBuffer::instance(0);
    b.addFrame(&rx[0], 1, false);
    b.addFrame(&tx, 1, true);
    b.addFrame(&rx[1], 1, false);
    // Replaces the values from init(): the expected lines below show that 1 gives comparative time
    // here and that number base 0 gives decimal.
    UlGlobalSet::instance().channel[0].timeMode = 1;
    UlGlobalSet::instance().channel[0].numberBase = 0;

    const QString path = m_dir.filePath("frames.csv");
    saveThread thread(nullptr, 0, path);
    QSignalSpy status(&thread, &saveThread::statusSignal);
    run(thread);
    QVERIFY(thread.errorString().isEmpty());
    QVERIFY(!status.isEmpty());
    // The last status equals the number of frames written, without the header.
    QCOMPARE(status.last().at(0).toInt(), 3);

    const QString content = readAll(path);
    QVERIFY(content.endsWith('\n'));
    const QStringList lines = content.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, QStringList({"Index,Direction,Time,Alias,Id(Align Right),Format,Type,Length,Data(HEX)",
                                 "0,Rx,00:00:00.000.0,,291,Data,Standard,02,18 52 ",
                                 "1,Tx,NULL,,2047,Remote,Standard,00,",
                                 "2,Rx,00:00:01.000.5,,448585456,Data,Extend,08,1 2 3 4 5 6 7 8 "}));
}

void TestSaveThread::aliasWithCommaKeepsItsColumn()
{
    UlNameMapping::getSingleton()->add(0x100, "Engine, left");
    VCI_CAN_OBJ f = frame(0x100, false, false, {0xAA}, 1);
    UlBuffer::instance(0).addFrame(&f, 1, false);

    const QString path = m_dir.filePath("alias.csv");
    saveThread thread(nullptr, 0, path);
    run(thread);

    const QList<QStringList> rows = readCsv(readAll(path));
    QCOMPARE(rows.size(), 2);
    // Nine is the number of columns. Without quotes the comma in the alias would make ten and
    // shift the identifier and all that follows it.
    QCOMPARE(rows.at(1).size(), 9);
    QCOMPARE(rows.at(1).at(3), QStringLiteral("Engine, left"));
    QCOMPARE(rows.at(1).at(4), QStringLiteral("0x00000100"));
    QCOMPARE(rows.at(1).at(8), QStringLiteral("aa "));
}

// Starts from a file with old content, so the test shows that saving an empty buffer truncates the
// target. Not even the header is written, and this does not count as an error.
void TestSaveThread::emptyBufferGivesEmptyFile()
{
    const QString path = m_dir.filePath("empty.csv");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content\n");
    old.close();

    saveThread thread(nullptr, 0, path);
    QSignalSpy status(&thread, &saveThread::statusSignal);
    run(thread);
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
    QVERIFY(thread.errorString().isEmpty());
}

void TestSaveThread::cancelLeavesCompleteLines()
{
    const int n = 20000;
    UlBuffer &b = UlBuffer::instance(0);
    // The buffer must hold the whole batch, or the stop line would not be where the test expects
    // it. init() puts the default limit back for the next test.
    b.setMaxCount(n);
    QList<VCI_CAN_OBJ> frames;
    // Identifiers run from 0x100 to 0x6ff, so they fit in 11 bits and suit the standard frames at
    // even i as well as the extended ones at odd i.
    for (int i = 0; i < n; ++i)
        frames << frame(0x100 + i % 0x600, i % 2, false, {uint8_t(i), uint8_t(i >> 8)}, 1 + i);
    b.addFrame(frames.data(), n, false);
    QCOMPARE(b.count(), n);

    const QString path = m_dir.filePath("cancel.csv");
    saveThread thread(nullptr, 0, path);
    const int stopAt = 2 * saveThread::kStatusStep;
    // Stop from inside the save, at a known line, as Cancel does between two lines.
    connect(
        &thread, &saveThread::statusSignal, &thread,
        [&thread, stopAt](int value) {
            // Runs in the save thread, between two lines. A queued call would have to wait for the
            // event loop of the test thread, which is blocked in run() until the save is over.
            if (value == stopAt) thread.stop();
        },
        Qt::DirectConnection);
    run(thread);

    const QString content = readAll(path);
    QVERIFY(content.endsWith('\n'));
    const QList<QStringList> rows = readCsv(content);
    // The header, then the lines up to the one being written when the stop came.
    QCOMPARE(rows.size(), 1 + stopAt + 1);
    // A line cut off by the stop would have fewer than nine fields.
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), 9);
    // Indexes start at 0, so the rows are the header and frames 0 to stopAt, and the last index
    // equals stopAt.
    QCOMPARE(rows.last().at(0), QString::number(stopAt));
}

// The folder in the path does not exist and must not be created. The failure has to show in
// errorString() alone, with no progress reported before it.
void TestSaveThread::unwritableTargetReportsError()
{
    VCI_CAN_OBJ f = frame(0x1, false, false, {}, 1);
    UlBuffer::instance(0).addFrame(&f, 1, false);
    const QString path = m_dir.filePath("missing-folder/x.csv");
    saveThread thread(nullptr, 0, path);
    QSignalSpy status(&thread, &saveThread::statusSignal);
    run(thread);
    QVERIFY(!QFile::exists(path));
    QVERIFY(status.isEmpty());
    QVERIFY(!thread.errorString().isEmpty());
}

TRELLMON_TEST_MAIN(TestSaveThread)
#include "tst_savethread.moc"
