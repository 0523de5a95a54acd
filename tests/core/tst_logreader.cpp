/*
 * Reads log files back through LogReader and compares them with known frames. Most tests follow
 * one path: a file is produced by LogWriter, by an outside tool or from literal text, readAll()
 * collects its frames or its error, and compareFrames() or describe() checks them. Because formats
 * differ in the time they can hold, the round-trip tests first bring both sides to a common
 * origin, or check times separately. The CSV tests depend on the global display settings in
 * UlGlobalSet, which cleanup() puts back after each run.
 */
#include "ascreader.h"
#include "logreader.h"
#include "logwriter.h"
#include "outsidereaders.h"
#include "samplelogframes.h"
#include "ulglobalset.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// Every text format read back: files our writers wrote, files outside tools wrote (python-can,
// can-utils), files the format detection must recognise, and files broken midway.
class TstLogReader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void pythonCanWrote_data();
    void pythonCanWrote();
    void asc2logReadsOurAsc();
    void log2ascOfOurCandumpLog();
    void candumpLines_data();
    void candumpLines();
    void ascLines_data();
    void ascLines();
    void ascTimes_data();
    void ascTimes();
    void brokenMidway_data();
    void brokenMidway();
    void formatFromContent_data();
    void formatFromContent();
    void unreadableFiles();

private:
    QTemporaryDir m_dir;
};

namespace {

// Display settings under which the CSV file is written. The numeric value also goes into the file
// name in roundTrip(), which keeps the CSV files of the different styles apart.
enum CsvStyle { NotCsv, HexRight, DecRight, HexLeft, Comparative };

// Collects all frames up to the end or the first fault and returns those read so far in either
// case. On success *error is left untouched, so callers pass in an empty string and then test that
// it is still empty. *format is set once the file has been opened.
QList<LogFrame> readAll(const QString &path, QString *error, LogWriter::Format *format = nullptr)
{
    QList<LogFrame> out;
    std::unique_ptr<LogReader> r = LogReader::open(path, error);
    if (!r) return out;
    if (format) *format = r->format();
    // An odd batch size, so frames cross the batch boundaries everywhere.
    LogFrame batch[7];
    for (;;) {
        const int n = r->read(batch, 7);
        for (int i = 0; i < n; ++i)
            out.append(batch[i]);
        // A count of 0 means either the end or a fault, and the checks below tell the two apart.
        if (n == 0) break;
    }
    // A reader that reports no fault must also be at the end and have counted every byte of the
    // file, otherwise a silent early stop or a progress bar stuck below 100% would pass unnoticed.
    if (r->failed())
        *error = r->errorString();
    else if (!r->atEnd())
        *error = QStringLiteral("stopped before the end");
    else if (r->bytesRead() != r->size())
        *error = QStringLiteral("progress ends at %1 of %2").arg(r->bytesRead()).arg(r->size());
    return out;
}

// Goes through local time, as the CSV file shows clock times of the local day. Microseconds are
// cut off, not rounded.
qint64 localMsOfDay(qint64 us)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(us / 1000);
    return t.time().msecsSinceStartOfDay();
}

// Takes len bytes as they stand. For a remote frame len is only the requested length, so callers
// leave the data out there.
QByteArray bytes(const LogFrame &f)
{
    return QByteArray(reinterpret_cast<const char *>(f.data), f.len);
}

// Field by field; times to the resolution given (µs), relative to each list's origin.
void compareFrames(const QList<LogFrame> &got, const QList<LogFrame> &want, qint64 resolutionUs,
                   qint64 gotOrigin = 0, qint64 wantOrigin = 0, bool channels = true)
{
    // The sizes are compared first because the loop indexes both lists. A failed check returns
    // from this helper only; the calling test is marked as failed but runs on.
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < got.size(); ++i) {
        const LogFrame &g = got[i];
        const LogFrame &w = want[i];
        const QByteArray what = "frame " + QByteArray::number(i) + ": ";
        QVERIFY2(g.id == w.id, what + "id " + QByteArray::number(g.id, 16));
        QVERIFY2(g.extended == w.extended, what + "extended");
        QVERIFY2(g.remote == w.remote, what + "remote");
        QVERIFY2(g.len == w.len, what + "length " + QByteArray::number(g.len));
        QVERIFY2(g.tx == w.tx, what + "direction");
        if (channels) QVERIFY2(g.channel == w.channel, what + "channel " + QByteArray::number(g.channel));
        if (!w.remote) QVERIFY2(bytes(g) == bytes(w), what + "data " + bytes(g).toHex());
        const qint64 dg = g.timeUs - gotOrigin;
        // The wanted time is cut down to the resolution: at 1000 µs, 1234567 becomes 1234000. At 1
        // µs nothing is cut and the difference must be exactly 0.
        const qint64 dw = (w.timeUs - wantOrigin) / resolutionUs * resolutionUs;
        QVERIFY2(qAbs(dg - dw) < resolutionUs,
                 what + "time " + QByteArray::number(dg) + " want " + QByteArray::number(dw));
    }
}

LogFrame fromOutside(const outside::Frame &o)
{
    LogFrame f;
    // Seconds times 1e6 can land just below a whole microsecond. Cutting it off would then be 1 µs
    // short, which the exact comparison in compareFrames() would reject.
    f.timeUs = qRound64(o.time * 1e6);
    f.channel = quint8(o.channel);
    f.id = o.id;
    f.extended = o.extended;
    f.remote = o.remote;
    f.tx = o.tx;
    f.len = quint8(o.len);
    // Stops at the data given or at 8 bytes, whichever comes first, so a remote frame with a
    // length and no data reads nothing.
    for (int i = 0; i < o.data.size() && i < 8; ++i)
        f.data[i] = quint8(o.data[i]);
    return f;
}

QList<LogFrame> fromOutside(const QList<outside::Frame> &frames)
{
    QList<LogFrame> out;
    for (const outside::Frame &o : frames)
        out.append(fromOutside(o));
    return out;
}

void writeText(const QString &path, const QByteArray &text)
{
    // WriteOnly empties an existing file, which lets the rows of a test reuse one name. The file
    // is flushed and closed when f goes out of scope, so it is complete by the time the caller
    // reads it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// QFETCH and addColumn need these types known to the meta-type system. The macro must stand at
// global scope, hence after the unnamed namespace has closed.
Q_DECLARE_METATYPE(LogWriter::Format)
Q_DECLARE_METATYPE(CsvStyle)

void TstLogReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// QtTest calls this after each test and each data row, also when a check has failed and returned
// early. Without it the settings of one roundTrip() row would carry over into later CSV files,
// such as those of brokenMidway().
void TstLogReader::cleanup()
{
    UlGlobalSet &g = UlGlobalSet::instance();
    g.idFormat = UlGlobalSet::IdAlignRight;
    for (UlChannelOptions &c : g.channel) {
        c.timeMode = 2;
        c.numberBase = 1;
    }
}

void TstLogReader::roundTrip_data()
{
    QTest::addColumn<LogWriter::Format>("format");
    QTest::addColumn<CsvStyle>("style");
    QTest::newRow("candump") << LogWriter::Candump << NotCsv;
    QTest::newRow("asc") << LogWriter::Asc << NotCsv;
    QTest::newRow("csv hex") << LogWriter::Csv << HexRight;
    QTest::newRow("csv dec") << LogWriter::Csv << DecRight;
    QTest::newRow("csv left-aligned") << LogWriter::Csv << HexLeft;
    QTest::newRow("csv comparative") << LogWriter::Csv << Comparative;
}

void TstLogReader::roundTrip()
{
    QFETCH(LogWriter::Format, format);
    QFETCH(CsvStyle, style);
    // The settings must be in place before the file is written, and they stay in force while it is
    // read. numberBase 0 is decimal and 1 hex; timeMode 1 is comparative and 2 the clock.
    UlGlobalSet &g = UlGlobalSet::instance();
    g.idFormat = style == HexLeft ? UlGlobalSet::IdAlignLeft : UlGlobalSet::IdAlignRight;
    for (UlChannelOptions &c : g.channel) {
        c.numberBase = style == DecRight ? 0 : 1;
        c.timeMode = style == Comparative ? 1 : 2;
    }
    // The generated frames are given the sample's last time to start from, so the joined list runs
    // on in time.
    const QList<LogFrame> frames =
        logframes::sample() + logframes::generated(3000, logframes::sample().last().timeUs);
    const QString path =
        m_dir.filePath(QStringLiteral("roundtrip-%1.%2").arg(int(style)).arg(LogWriter::suffix(format)));
    QString error;
    QVERIFY2(logframes::write(format, path, frames, &error), qPrintable(error));

    const QList<LogFrame> got = readAll(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (format != LogWriter::Csv) {
        // Both keep microseconds: the ASC times count from the header's date, which the
        // writer gives to the millisecond.
        compareFrames(got, frames, 1);
        return;
    }
    // The CSV file names no channel and gives clock times of day to the millisecond, or
    // comparative times from the first received frame's stamp (none for a sent frame).
    QList<LogFrame> want = frames;
    // The reader puts all CSV frames on channel 0, so the expectation is changed to match.
    for (LogFrame &w : want)
        w.channel = 0;
    if (style != Comparative) {
        QList<LogFrame> clock = got;
        for (int i = 0; i < clock.size(); ++i) {
            // Only the time of day can be compared, as the file holds no date.
            QCOMPARE(localMsOfDay(got[i].timeUs), localMsOfDay(frames[i].timeUs));
            // After 23:59:59.999 a clock of 00:00:00.001 must be read as the next day and not as a
            // step back.
            if (i > 0) QVERIFY(got[i].timeUs >= got[i - 1].timeUs); // past midnight too
            // With the times checked above, the wanted ones are copied in so that compareFrames()
            // judges only the other fields.
            clock[i].timeUs = want[i].timeUs;
        }
        compareFrames(clock, want, 1);
        return;
    }
    QList<LogFrame> rel = got;
    // -1 means no received frame has been seen yet. A stamp is unsigned and can't have that value.
    qint64 firstStamp = -1;
    qint64 firstUs = 0;
    for (int i = 0; i < rel.size(); ++i) {
        // A sent frame has no time in this style, so there is nothing to check and its wanted time
        // is filled in.
        if (frames[i].tx) {
            rel[i].timeUs = want[i].timeUs;
            continue;
        }
        if (firstStamp < 0) {
            firstStamp = frames[i].stamp;
            firstUs = got[i].timeUs;
        }
        // Stamps count in 100 µs steps. If the first received frame has stamp 50 and a later one
        // 65, the later one must be read as 1500 µs after the first.
        QCOMPARE((got[i].timeUs - firstUs) / 100, qint64(frames[i].stamp) - firstStamp);
        rel[i].timeUs = want[i].timeUs;
    }
    compareFrames(rel, want, 1);
}

void TstLogReader::pythonCanWrote_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("candump log") << "log";
    QTest::newRow("asc") << "asc";
}

void TstLogReader::pythonCanWrote()
{
    QFETCH(QString, suffix);
    const QString path = m_dir.filePath("python-can." + suffix);
    const outside::Result written = outside::pythonCanWrite(path, 500);
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(written.frames.size(), 500);
    QString error;
    const QList<LogFrame> got = readAll(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<LogFrame> want = fromOutside(written.frames);
    // Candump lines carry absolute times, so these are compared directly with no origin.
    if (suffix == "log") {
        compareFrames(got, want, 1);
        return;
    }
    // python-can's ASC counts from the first frame and dates its trigger block to that frame's
    // millisecond.
    QVERIFY(qAbs(got.first().timeUs - want.first().timeUs) < 1000);
    // With each list counted from its own first frame, the intervals must still agree to the
    // microsecond.
    compareFrames(got, want, 1, got.first().timeUs, want.first().timeUs);
}

void TstLogReader::asc2logReadsOurAsc()
{
    const QList<LogFrame> frames =
        logframes::sample() + logframes::generated(500, logframes::sample().last().timeUs);
    const QString asc = m_dir.filePath("for-asc2log.asc");
    const QString log = m_dir.filePath("from-asc2log.log");
    QVERIFY(logframes::write(LogWriter::Asc, asc, frames));
    QString error;
    QVERIFY2(outside::asc2log(asc, log, &error), qPrintable(error));
    // asc2log dates the frames by the locale it finds; the intervals are what it keeps.
    const QList<LogFrame> got = readAll(log, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Needed before first() is used below, which requires a list that isn't empty.
    QVERIFY(!got.isEmpty());
    compareFrames(got, frames, 1, got.first().timeUs, frames.first().timeUs);
}

void TstLogReader::log2ascOfOurCandumpLog()
{
    const QList<LogFrame> frames =
        logframes::sample() + logframes::generated(500, logframes::sample().last().timeUs);
    const QString log = m_dir.filePath("for-log2asc.log");
    QVERIFY(logframes::write(LogWriter::Candump, log, frames));
    QByteArray out;
    QString error;
    // The tool writes its result to standard output, which is collected in out and saved as a
    // file. The interfaces are named in channel order, since the comparison afterwards includes
    // the channel number.
    QVERIFY2(outside::run("log2asc", {"-I", log, "can0", "can1"}, out, error), qPrintable(error));
    const QString asc = m_dir.filePath("from-log2asc.asc");
    writeText(asc, out);
    const QList<LogFrame> got = readAll(asc, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    compareFrames(got, frames, 1, got.first().timeUs, frames.first().timeUs);
}

void TstLogReader::candumpLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("want"); // "channel id ext rtr tx len data;..."
    // Eight identifier digits make the frame extended, while the shorter identifiers in the rows
    // below are standard.
    QTest::newRow("vcan0 extended") << QByteArray("(1436509052.249713) vcan0 12345678#DEADBEEF\n")
                                    << QByteArray("0 12345678 1 0 0 4 deadbeef");
    QTest::newRow("can1 remote with length, sent")
        << QByteArray("(1436509052.249713) can1 123#R3 T\n") << QByteArray("1 123 0 1 1 3 ");
    // The R after # marks a remote frame, and the separate R at the end of the line gives the
    // direction, received.
    QTest::newRow("remote without length, received, CRLF")
        << QByteArray("(1.5) can0 7FF#R R\r\n") << QByteArray("0 7ff 0 1 0 0 ");
    QTest::newRow("empty data, blank lines")
        << QByteArray("\n(1.000001) can2 000#\n\n") << QByteArray("2 0 0 0 0 0 ");
    // Flag 0x20000000 in the identifier marks an error frame and ## a CAN FD frame. Neither may
    // end the reading or appear in the result, so only the third line is left.
    QTest::newRow("error and CAN FD frames passed over")
        << QByteArray("(1.0) can0 20000080#0000000000000000\n(1.1) can0 123##1112233\n(1.2) can0 5#01\n")
        << QByteArray("0 5 0 0 0 1 01");
    QTest::newRow("no line end at the end") << QByteArray("(1.0) can0 5#01") << QByteArray("0 5 0 0 0 1 01");
}

// Builds the text used in the `want` columns. A received standard frame 0x5 on channel 0 with the
// one byte 01 gives "0 5 0 0 0 1 01". The space before the data is written even when there is
// none, so such entries end in a blank.
static QByteArray describe(const QList<LogFrame> &frames)
{
    QList<QByteArray> parts;
    for (const LogFrame &f : frames)
        parts << QByteArray::number(f.channel) + ' ' + QByteArray::number(f.id, 16) + ' ' +
                     QByteArray::number(f.extended) + ' ' + QByteArray::number(f.remote) + ' ' +
                     QByteArray::number(f.tx) + ' ' + QByteArray::number(f.len) + ' ' +
                     (f.remote ? QByteArray() : bytes(f).toHex());
    return parts.join(';');
}

void TstLogReader::candumpLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, want);
    const QString path = m_dir.filePath("lines.log");
    writeText(path, text);
    QString error;
    const QList<LogFrame> got = readAll(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(describe(got), want);
}

void TstLogReader::ascLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("want");
    QTest::addColumn<qint64>("lastUs"); // the last frame's time since the header's date
    const QByteArray head = "date Tue Dec 15 08:11:14.123 pm 2026\nbase hex  timestamps absolute\n";
    // ASC channels start at 1 and ours at 0, so channel 2 is expected as 1. The x after an
    // identifier marks it as extended. The text after the data bytes of the last frame is ignored.
    QTest::newRow("events, comments and status passed over")
        << head + "// a comment\nBegin Triggerblock Tue Dec 15 08:11:14.123 pm 2026\n"
                  "   0.000000 Start of measurement\n   0.001000 1  ErrorFrame\n"
                  "   0.001500 CAN 1 Status:chip status error active\n   0.002000 1 Statistic: D 0 R 0\n"
                  "   0.002500 2  1Fx       Tx   r 8\n"
                  "   0.003000 1  123             Rx   d 2 11 22  Length = 0 BitCount = 0 ID = 291\n"
                  "End TriggerBlock\n"
        << QByteArray("1 1f 1 1 1 8 ;0 123 0 0 0 2 1122") << qint64(3000);
    // In base dec both identifiers and data are decimal: 291 is 0x123 and "17 255" is 11ff.
    // Relative times add up, so 1.0 s and 0.5 s put the last frame at 1500000 µs.
    QTest::newRow("decimal, relative times")
        << QByteArray("date Tue Dec 15 20:11:14.123 2026\nbase dec  timestamps relative\n"
                      "   1.000000 1  291  Rx   d 2 17 255\n   0.500000 3  100x  Rx   d 1 9\n")
        << QByteArray("0 123 0 0 0 2 11ff;2 64 1 0 0 1 09") << qint64(1500000);
    QTest::newRow("old remote frame without length, 24-hour date without milliseconds")
        << QByteArray("date Tue Dec 15 20:11:14 2026\nbase hex  timestamps absolute\n"
                      "   0.0100 1  7FF  Rx   r\n")
        << QByteArray("0 7ff 0 1 0 0 ") << qint64(10000);
}

void TstLogReader::ascLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, want);
    QFETCH(qint64, lastUs);
    const QString path = m_dir.filePath("lines.asc");
    writeText(path, text);
    QString error;
    const QList<LogFrame> got = readAll(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(describe(got), want);
    qint64 dateUs;
    // Skips the five characters of "date " and takes the rest of the header line. The frame time
    // is measured against this result, so the row checks the offset; the absolute dates are
    // covered by ascTimes().
    QVERIFY(AscReader::parseDate(text.mid(5, text.indexOf('\n') - 5), &dateUs));
    QCOMPARE(got.last().timeUs - dateUs, lastUs);
}

// Local time as microseconds since 1970.
static qint64 localUs(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)).toMSecsSinceEpoch() * 1000;
}

void TstLogReader::ascTimes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("lastUs");     // the last frame's time
    QTest::addColumn<bool>("fromFileTime"); // lastUs counts from the file's time: no usable date
    const QByteArray abs = "base hex  timestamps absolute\n";
    const QByteArray rel = "base hex  timestamps relative\n";
    const QByteArray frame = "1  123   Rx   d 1 00\n";
    const qint64 jan13 = localUs(2025, 1, 13, 13, 0, 0, 0);
    QTest::newRow("13:00:00 + 0.1 s") << "date Mon Jan 13 13:00:00 2025\n" + abs + "   0.100000 " + frame << 1
                                      << QString() << jan13 + 100000 << false;
    QTest::newRow("01:00:00 pm + 0.1 s") << "date Mon Jan 13 01:00:00.000 pm 2025\n" + abs + "   0.1 " + frame
                                         << 1 << QString() << jan13 + 100000 << false;
    QTest::newRow("23:59:59.950 + 0.1 s: the next day")
        << "date Tue Dec 31 11:59:59.950 pm 2024\n" + abs + "   0.100000 " + frame << 1 << QString()
        << localUs(2025, 1, 1, 0, 0, 0, 50) << false;
    // The relative times are summed before they are added to the date: 23:59:59 plus 0.6 s plus
    // 0.5 s is 00:00:00.100 of the next day.
    QTest::newRow("relative times across midnight")
        << "date Tue Dec 31 23:59:59 2024\n" + rel + "   0.600000 " + frame + "   0.500000 " + frame << 2
        << QString() << localUs(2025, 1, 1, 0, 0, 0, 100) << false;
    // The limit is 2^40 whole seconds, and the fraction after it is still accepted. The next row
    // goes one second further and is refused.
    QTest::newRow("the largest number of seconds")
        << "date Mon Jan 13 13:00:00 2025\n" + abs + "   1099511627776.000001 " + frame << 1 << QString()
        << jan13 + 1099511627776000001 << false;
    QTest::newRow("more seconds than that")
        << "date Mon Jan 13 13:00:00 2025\n" + abs + "   1099511627777.0 " + frame << 0
        << "Line 3: the time is not a number of seconds" << qint64(0) << false;
    // Dates whose microseconds do not fit in 64 bits, or no time of day at all, are no date.
    QTest::newRow("year 300000") << "date Mon Jan 13 13:00:00 300000\n" + abs + "   0.100000 " + frame << 1
                                 << QString() << qint64(100000) << true;
    QTest::newRow("year -300000") << "date Mon Jan 13 13:00:00 -300000\n" + abs + "   0.100000 " + frame << 1
                                  << QString() << qint64(100000) << true;
    QTest::newRow("13 o'clock pm") << "date Mon Jan 13 13:00:00 pm 2025\n" + abs + "   0.100000 " + frame << 1
                                   << QString() << qint64(100000) << true;
    QTest::newRow("negative milliseconds")
        << "date Mon Jan 13 13:00:00.-1 2025\n" + abs + "   0.100000 " + frame << 1 << QString()
        << qint64(100000) << true;
    QTest::newRow("date plus time past 64 bits")
        << "date Mon Jan 13 13:00:00 290000\n" + abs + "   0.1 " + frame + "   1099511627776.0 " + frame << 1
        << "Line 4: the time is out of range" << localUs(290000, 1, 13, 13, 0, 0, 100) << false;
    QByteArray many = "date Mon Jan 13 13:00:00 2025\n" + rel;
    for (int i = 0; i < 9; ++i)
        many += "   1099511627776.5 " + frame;
    QTest::newRow("relative times summing past 64 bits")
        << many << 8 << "Line 11: the time is out of range" << jan13 + 8 * 1099511627776500000 << false;
}

// Header dates and frame times as the frames' absolute times, and times that cannot be one.
void TstLogReader::ascTimes()
{
    QFETCH(QByteArray, text);
    QFETCH(int, frames);
    QFETCH(QString, error);
    QFETCH(qint64, lastUs);
    QFETCH(bool, fromFileTime);
    const QString path = m_dir.filePath("times.asc");
    writeText(path, text);
    QString got;
    const QList<LogFrame> read = readAll(path, &got);
    // Compared in both directions: a row without an error must read cleanly, and a row with one
    // must give this exact message.
    QCOMPARE(got, error);
    QCOMPARE(int(read.size()), frames);
    // With no frame read there is no last() to look at.
    if (frames == 0) return;
    // Without a usable date the times count from the file's modification time, which is known only
    // after the file has been written.
    if (fromFileTime) lastUs += QFileInfo(path).lastModified().toMSecsSinceEpoch() * 1000;
    QCOMPARE(read.last().timeUs, lastUs);
}

void TstLogReader::brokenMidway_data()
{
    QTest::addColumn<LogWriter::Format>("format");
    // Line numbers here start at 1. Candump has no header, the CSV file has one header line and
    // ASC has five.
    QTest::addColumn<int>("firstFrameLine");
    QTest::addColumn<int>("badLine"); // 0: the file is cut in its last line
    QTest::addColumn<QByteArray>("garbage");
    QTest::newRow("candump, bad identifier")
        << LogWriter::Candump << 1 << 41 << QByteArray("(1.0) can0 12G#00");
    QTest::newRow("candump, not a frame") << LogWriter::Candump << 1 << 2 << QByteArray("hello");
    QTest::newRow("candump, nine data bytes")
        << LogWriter::Candump << 1 << 60 << QByteArray("(1.0) can0 123#001122334455667788");
    QTest::newRow("candump, cut") << LogWriter::Candump << 1 << 0 << QByteArray();
    QTest::newRow("asc, bad identifier")
        << LogWriter::Asc << 6 << 41 << QByteArray("   1.000000 1  12G   Rx   d 1 00");
    QTest::newRow("asc, missing data byte")
        << LogWriter::Asc << 6 << 70 << QByteArray("   1.000000 1  123   Rx   d 3 00 11");
    QTest::newRow("asc, stray text") << LogWriter::Asc << 6 << 9 << QByteArray("garbage");
    QTest::newRow("asc, cut") << LogWriter::Asc << 6 << 0 << QByteArray();
    QTest::newRow("csv, short line") << LogWriter::Csv << 2 << 41 << QByteArray("5,Rx,bad");
    QTest::newRow("csv, bad direction")
        << LogWriter::Csv << 2 << 30 << QByteArray("5,Up,12:00:00:000,,0x00000001,Data,Standard,00,");
    QTest::newRow("csv, cut") << LogWriter::Csv << 2 << 0 << QByteArray();
}

void TstLogReader::brokenMidway()
{
    QFETCH(LogWriter::Format, format);
    QFETCH(int, firstFrameLine);
    QFETCH(int, badLine);
    QFETCH(QByteArray, garbage);
    const QList<LogFrame> frames = logframes::generated(100, 1765800000000000);
    const QString path = m_dir.filePath("broken." + LogWriter::suffix(format));
    QVERIFY(logframes::write(format, path, frames));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    int kept = badLine - firstFrameLine;
    if (badLine > 0) {
        lines[badLine - 1] = garbage;
        writeText(path, lines.join('\n'));
    } else {
        // Cut in the middle of the last frame's line, as a crash while writing leaves it.
        const int last = firstFrameLine - 1 + int(frames.size()) - 1;
        lines[last].truncate(lines[last].size() / 2 + 1);
        // Everything after the cut line is dropped, including its line end, so the file stops in
        // the middle of the text.
        writeText(path, lines.mid(0, last + 1).join('\n'));
        badLine = last + 1;
        kept = int(frames.size()) - 1;
    }
    QString error;
    const QList<LogFrame> got = readAll(path, &error);
    QVERIFY2(error.startsWith(QStringLiteral("Line %1: ").arg(badLine)), qPrintable(error));
    // The line number by itself isn't enough; a reason of at least six characters must follow it.
    QVERIFY(error.size() > QStringLiteral("Line %1: ").arg(badLine).size() + 5);
    QCOMPARE(got.size(), kept);
    for (int i = 0; i < kept; ++i)
        QCOMPARE(got[i].id, frames[i].id);
}

void TstLogReader::formatFromContent_data()
{
    QTest::addColumn<LogWriter::Format>("format");
    QTest::newRow("candump") << LogWriter::Candump;
    QTest::newRow("asc") << LogWriter::Asc;
    QTest::newRow("csv") << LogWriter::Csv;
}

void TstLogReader::formatFromContent()
{
    QFETCH(LogWriter::Format, format);
    const QList<LogFrame> frames = logframes::sample();
    // The .txt suffix belongs to none of the formats, so the reader has to go by the text itself.
    const QString path = m_dir.filePath("no-suffix-" + LogWriter::formatName(format) + ".txt");
    QVERIFY(logframes::write(format, path, frames));
    QString error;
    // Starts at a format that no row uses, so the comparison below fails if readAll() never sets
    // it.
    LogWriter::Format found = LogWriter::Blf;
    const QList<LogFrame> got = readAll(path, &error, &found);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(found, format);
    QCOMPARE(got.size(), frames.size());
}

void TstLogReader::unreadableFiles()
{
    QString error;
    // A null result must come with a reason in error.
    QVERIFY(!LogReader::open(m_dir.filePath("missing.log"), &error));
    QVERIFY(!error.isEmpty());

    const QString text = m_dir.filePath("notes.txt");
    writeText(text, "just some notes\n");
    // Cleared before each further attempt, so that an old message can't be taken for the new one.
    error.clear();
    QVERIFY(!LogReader::open(text, &error));
    QCOMPARE(error, QStringLiteral("The file is not a log of a known format."));

    const QString csv = m_dir.filePath("other.csv");
    writeText(csv, "a,b,c\n1,2,3\n");
    error.clear();
    QVERIFY(!LogReader::open(csv, &error));
    // For this .csv file the complaint names the header line instead of an unknown format.
    QVERIFY2(error.startsWith("Line 1: "), qPrintable(error));

    // An empty log holds no frames and is no error.
    const QString empty = m_dir.filePath("empty.log");
    writeText(empty, "");
    error.clear();
    QVERIFY(readAll(empty, &error).isEmpty());
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Supplies a main() with a QCoreApplication, so the tests need no display. The moc file has to be
// included here because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstLogReader)
#include "tst_logreader.moc"
