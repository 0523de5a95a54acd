/*
 * Checks the BLF and PCAP-NG readers by comparing the frames they return with a list known in
 * advance. The input comes from LogWriter, from python-can or text2pcap run as programs, or from
 * bytes put together with the Bytes helper, and goes through a file in a temporary directory.
 * readFile() opens that file and readAll() drains it into a ReadResult with the frames, the error
 * text and the end flag. compareFrames() then asks for exact equality, while sameAsOutside()
 * allows for times given as floating-point seconds. For damaged files topLevel() finds where the
 * blocks start, so a test can break a chosen one and predict both the error offset and the frames
 * still to be read.
 */
#include "blfreader.h"
#include "blfwriter.h"
#include "outsidereaders.h"
#include "pcapngreader.h"
#include "pcapngwriter.h"
#include "samplelogframes.h"

#include <QBuffer>
#include <QDateTime>
#include <QtEndian>
#include <QtTest>

// The binary log readers against files from our writers, from outside writers (python-can for
// BLF, text2pcap for PCAP-NG), against hand-built files with what those writers never write,
// and against broken files: a fault stops the read with its offset, the frames before it kept.
class TstBinaryLogReader : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs initTestCase() before the other slots and skips them if it fails. A slot ending
    // in _data fills a table, and the slot of the same name without the ending runs once for each
    // row of it.
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void pythonCanBlf_data();
    void pythonCanBlf();
    void text2pcapPcapng();
    void handBuiltBlf();
    void handBuiltPcapng();
    void brokenFiles_data();
    void brokenFiles();
    void timesOutOfRange_data();
    void timesOutOfRange();
    void notTheFormat_data();
    void notTheFormat();

private:
    // Shared by the tests and removed with its contents when the object is destroyed. Rows of one
    // test reuse names such as "broken.blf", so a file must be written again before it is read,
    // and nothing may create the "none" files that roundTrip() expects to be missing.
    QTemporaryDir m_dir;
};

// Lets the enum travel through addColumn() and QFETCH, which store values as QVariant. The macro
// has to stand at global scope and before the first use of the type there.
Q_DECLARE_METATYPE(LogWriter::Format)

namespace {

// Any format other than Blf gets the PCAP-NG reader, so a further format needs its own branch
// here.
std::unique_ptr<BinaryLogReader> readerFor(LogWriter::Format format)
{
    if (format == LogWriter::Blf) return std::make_unique<BlfReader>();
    return std::make_unique<PcapngReader>();
}

using logframes::frame;

// Every edge of the fields, then a long pseudo-random run over three channels.
QList<LogFrame> frames(int count)
{
    // Not a whole millisecond: the last three digits are 456, so a reader or writer that drops
    // microseconds fails on the first frame.
    const qint64 t0 = 1765800000123456;
    // A remote frame keeps a length but has no data, hence the separate last argument (0 and 8)
    // beside an empty array. Channel 5 lies beyond the two that write() announces, which makes the
    // PCAP-NG writer add an interface later in the file. Tests rely on the first entry having the
    // time t0.
    QList<LogFrame> out = {
        frame(t0, 0, 0x123, false, false, false, QByteArray::fromHex("1122")),
        frame(t0 + 100, 1, 0x1ABCDEF0, true, false, true, QByteArray::fromHex("0102030405060708")),
        frame(t0 + 250, 0, 0x7FF, false, true, false, QByteArray(), 0),
        frame(t0 + 251, 0, 0x000, false, false, true, QByteArray()),
        frame(t0 + 999999, 1, 0x1FFFFFFF, true, true, true, QByteArray(), 8),
        frame(t0 + 1000000, 5, 0x5, true, false, false, QByteArray::fromHex("ff00ff00a5")),
        frame(t0 + 3600000001, 1, 0x080, false, false, false, QByteArray::fromHex("80")),
    };
    out += logframes::generated(count, out.last().timeUs, 3);
    return out;
}

// True only if open, write and close all succeed. The result of close() counts too, as a file that
// could not be finished is no use as a reference.
bool write(LogWriter::Format format, const QString &path, const QList<LogFrame> &list, qint64 startUs)
{
    std::unique_ptr<LogWriter> w = LogWriter::create(format);
    return w->open(path, startUs, 2) && w->write(list.constData(), int(list.size())) && w->close();
}

struct ReadResult
{
    QList<LogFrame> frames;
    QString error;
    bool atEnd = false;
    qint64 startUs = 0;
};

// Reads in calls of a few hundred frames, as the loader does, and checks that progress only
// grows and that the end or the fault is final.
ReadResult readAll(BinaryLogReader &r)
{
    ReadResult out;
    LogFrame buf[300];
    qint64 last = 0;
    for (;;) {
        // Zero means either the end or a fault; which of the two is told afterwards by atEnd() and
        // errorString(). The count may be less than 300 without the read being over, so only zero
        // leaves the loop.
        const int n = r.read(buf, 300);
        if (r.bytesRead() < last || r.bytesRead() > r.size())
            qFatal("progress went backwards or past the end");
        last = r.bytesRead();
        if (n == 0) break;
        for (int i = 0; i < n; ++i)
            out.frames.append(buf[i]);
    }
    // Asks once more after the zero: a reader that resumed behind a fault would return frames
    // whose place in the file is in doubt. qFatal() aborts the whole test program, since this
    // helper returns a value and cannot use QVERIFY.
    if (r.read(buf, 300) != 0) qFatal("frames after the end");
    if (r.atEnd() && r.bytesRead() != r.size()) qFatal("at the end before the end of the file");
    out.error = r.errorString();
    out.atEnd = r.atEnd();
    out.startUs = r.startUs();
    return out;
}

ReadResult readFile(LogWriter::Format format, const QString &path)
{
    std::unique_ptr<BinaryLogReader> r = readerFor(format);
    // A failed open gives an empty frame list with atEnd still false, so callers can tell it from
    // an empty but valid log.
    if (!r->openFile(path)) {
        ReadResult out;
        out.error = r->errorString();
        return out;
    }
    return readAll(*r);
}

bool sameFrame(const LogFrame &g, const LogFrame &w, QByteArray *why)
{
    const QByteArray data(reinterpret_cast<const char *>(g.data), 8);
    // A remote frame is expected to have no data whatever its length says. The wanted bytes are
    // filled up with zeros to eight, so stale bytes past the length count as a difference: length
    // 2 with 11 22 must read as 11 22 00 00 00 00 00 00.
    const QByteArray want(reinterpret_cast<const char *>(w.data), w.remote ? 0 : w.len);
    if (g.id != w.id)
        *why = "id " + QByteArray::number(g.id, 16);
    else if (g.extended != w.extended)
        *why = "extended";
    else if (g.remote != w.remote)
        *why = "remote";
    else if (g.len != w.len)
        *why = "length " + QByteArray::number(g.len);
    else if (g.tx != w.tx)
        *why = "direction";
    else if (g.channel != w.channel)
        *why = "channel " + QByteArray::number(g.channel);
    else if (data != want.leftJustified(8, '\0'))
        *why = "data " + data.toHex();
    else if (g.timeUs != w.timeUs)
        *why = "time " + QByteArray::number(g.timeUs - w.timeUs) + " us off";
    else
        return true;
    return false;
}

// QCOMPARE and QVERIFY2 leave only this function when they fail, and the calling test goes on. The
// size is compared first so that the loop can index both lists.
void compareFrames(const QList<LogFrame> &got, const QList<LogFrame> &want)
{
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        QByteArray why;
        QVERIFY2(sameFrame(got[i], want[i], &why), "frame " + QByteArray::number(i) + ": " + why);
    }
}

// A frame as an outside reader saw it, against ours.
void sameAsOutside(const outside::Frame &g, const LogFrame &f, int index)
{
    const QByteArray what = "frame " + QByteArray::number(index);
    QVERIFY2(f.id == g.id && f.extended == g.extended && f.remote == g.remote, what);
    QVERIFY2(f.len == g.len && f.tx == g.tx && f.channel == g.channel, what);
    if (!f.remote) QVERIFY2(QByteArray(reinterpret_cast<const char *>(f.data), f.len) == g.data, what);
    // The outside time is a double in seconds. Near 1.77e9 neighbouring doubles lie about 0.24 µs
    // apart, and the last digit may have been rounded, so an exact match in microseconds cannot be
    // asked for. The limit of 1.5 µs still catches an error of two.
    QVERIFY2(qAbs(double(f.timeUs) / 1e6 - g.time) < 1.5e-6,
             what + " time " + QByteArray::number(f.timeUs) + " want " + QByteArray::number(g.time, 'f', 7));
}

// Offsets of the top-level objects (BLF) or blocks (PCAP-NG) of a file.
QList<qint64> topLevel(LogWriter::Format format, const QByteArray &file)
{
    QList<qint64> at;
    const uchar *p = reinterpret_cast<const uchar *>(file.constData());
    // BLF objects begin after the 144-byte file header, PCAP-NG blocks at once. Twelve bytes must
    // be left because the BLF size field sits at offset 8 and takes four bytes. Sizes are read as
    // little-endian, which suits the files from our writers that this is used on.
    for (qint64 o = format == LogWriter::Blf ? 144 : 0; o + 12 <= file.size();) {
        at.append(o);
        const quint32 size = qFromLittleEndian<quint32>(p + o + (format == LogWriter::Blf ? 8 : 4));
        // A BLF size leaves out the padding, which is the size modulo 4: an object of 182 bytes is
        // followed by 2 more, so the next starts 184 further on. A PCAP-NG length already includes
        // its padding.
        o += format == LogWriter::Blf ? size + size % 4 : size;
    }
    return at;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Bytes put together in either byte order, for the hand-built files.
struct Bytes
{
    QByteArray b;
    // Applies to numbers appended from then on; bytes given to raw() go in as they are. Data in a
    // fixed byte order therefore has to be converted before raw().
    bool big = false;

    Bytes &u8(quint8 v) { return b.append(char(v)), *this; }
    Bytes &u16(quint16 v)
    {
        char x[2];
        big ? qToBigEndian(v, x) : qToLittleEndian(v, x);
        return b.append(x, 2), *this;
    }
    Bytes &u32(quint32 v)
    {
        char x[4];
        big ? qToBigEndian(v, x) : qToLittleEndian(v, x);
        return b.append(x, 4), *this;
    }
    Bytes &u64(quint64 v)
    {
        char x[8];
        big ? qToBigEndian(v, x) : qToLittleEndian(v, x);
        return b.append(x, 8), *this;
    }
    Bytes &raw(const QByteArray &v) { return b.append(v), *this; }
    // Counts from the start of this buffer, not of the file: 5 bytes get 3 more, 8 get none. It
    // aligns correctly only when the buffer itself will be placed at a multiple of four.
    Bytes &pad4() { return b.append((4 - b.size() % 4) % 4, '\0'), *this; }
};

} // namespace

void TstBinaryLogReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TstBinaryLogReader::roundTrip_data()
{
    QTest::addColumn<LogWriter::Format>("format");
    QTest::newRow("blf") << LogWriter::Blf;
    QTest::newRow("pcapng") << LogWriter::Pcapng;
}

// Our writers' files, of many containers (BLF) and with a channel beyond the ones announced at
// the start (PCAP-NG then describes its interface mid-file).
void TstBinaryLogReader::roundTrip()
{
    QFETCH(LogWriter::Format, format);
    const QString path = m_dir.filePath("round." + LogWriter::suffix(format));
    const QList<LogFrame> want = frames(30000);
    const qint64 start = want.first().timeUs - 5456; // the writers keep whole milliseconds
    QVERIFY(write(format, path, want, start));
    // Makes sure the file really spans several containers; with everything in one, the step from
    // container to container would go untested.
    if (format == LogWriter::Blf) QVERIFY(topLevel(format, fileBytes(path)).size() >= 8);

    const ReadResult r = readFile(format, path);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QVERIFY(r.atEnd);
    compareFrames(r.frames, want);
    // BLF has the start in its header; PCAP-NG starts at its first frame.
    QCOMPARE(r.startUs, format == LogWriter::Blf ? start / 1000 * 1000 : want.first().timeUs);

    // A missing file yields no frames. A log closed without a frame is different: it must open,
    // reach its end and report no error.
    QCOMPARE(readFile(format, m_dir.filePath("none." + LogWriter::suffix(format))).frames.size(), 0);
    QVERIFY(write(format, m_dir.filePath("empty"), {}, start));
    const ReadResult empty = readFile(format, m_dir.filePath("empty"));
    QVERIFY2(empty.error.isEmpty() && empty.atEnd && empty.frames.isEmpty(), qPrintable(empty.error));
}

void TstBinaryLogReader::pythonCanBlf_data()
{
    QTest::addColumn<int>("containerSize");
    QTest::addColumn<int>("compression");
    QTest::newRow("zlib, objects across containers") << 1000 << -1;
    QTest::newRow("stored, objects across containers") << 333 << 0;
    QTest::newRow("zlib, default containers") << 128 * 1024 << 6;
}

// python-can cuts its containers at a fixed size, so objects run on into the next one; its
// error frame, FD frame and marker are stepped over. What we read must be what python-can's
// own reader reads.
void TstBinaryLogReader::pythonCanBlf()
{
    QFETCH(int, containerSize);
    QFETCH(int, compression);
    const QString path =
        m_dir.filePath(QStringLiteral("python-%1-%2.blf").arg(containerSize).arg(compression));
    QByteArray out;
    QString error;
    QVERIFY2(
        outside::run(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(TRELLMON_LOGREADERS_DIR "/writeblf.py"), path, QStringLiteral("5000"),
                      QString::number(containerSize), QString::number(compression)},
                     out, error),
        qPrintable(error));
    const outside::Result ref = outside::pythonCan(path);
    QVERIFY2(ref.ok, qPrintable(ref.error));

    const ReadResult r = readFile(LogWriter::Blf, path);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QVERIFY(r.atEnd);
    int k = 0;
    for (const outside::Frame &g : ref.frames) {
        // k counts only frames that were compared, so it stays the index into our list while the
        // reference list runs ahead by the ones passed over here.
        if (g.channel == 7) continue; // the frames a classic reader steps over
        QVERIFY2(k < r.frames.size(), "frame missing");
        sameAsOutside(g, r.frames[k], k);
        // A failed check inside sameAsOutside() returns from that function only. Without this exit
        // one missing frame would shift the rest and report a failure for each of them.
        if (QTest::currentTestFailed()) return;
        ++k;
    }
    // 5000 is the count handed to the script. Comparing with it keeps the test from passing when
    // both readers find too few frames.
    QCOMPARE(k, 5000);
    QCOMPARE(r.frames.size(), k);
}

// text2pcap writes its own section, interface (nanosecond times) and packet blocks, with the
// direction from the I/O mark of each packet; its interface name has no number: channel 0.
void TstBinaryLogReader::text2pcapPcapng()
{
    QList<LogFrame> want = frames(3000);
    QByteArray text;
    for (LogFrame &f : want) {
        f.channel = 0;
        // The seconds come from a local date and time, and the fraction is added by hand because
        // QDateTime holds only milliseconds. For t0 the six digits are 123456; the padding to six
        // keeps a fraction of 250 from being read as .25 instead of .000250.
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(f.timeUs / 1000);
        text += (f.tx ? "O " : "I ") + t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.")).toLatin1() +
                QByteArray::number(f.timeUs % 1000000).rightJustified(6, '0') + "\n0000 ";
        // The identifier word is big-endian with the flags in its top bits: bit 31 for extended,
        // bit 30 for remote. Extended 0x1ABCDEF0 becomes 9a bc de f0. Then come the length, three
        // zero bytes and eight data bytes.
        const quint32 word = (f.extended ? f.id | 0x80000000u : f.id) | (f.remote ? 0x40000000u : 0);
        char can[16] = {};
        qToBigEndian(word, can);
        can[4] = char(f.len);
        memcpy(can + 8, f.data, 8);
        text += ' ' + QByteArray(can, 16).toHex(' ') + '\n';
    }
    const QString in = m_dir.filePath("text2pcap.txt");
    const QString path = m_dir.filePath("text2pcap.pcapng");
    putFile(in, text);
    QByteArray out;
    QString error;
    QVERIFY2(outside::run(QStringLiteral("text2pcap"),
                          {QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("-t"),
                           QStringLiteral("%Y-%m-%d %H:%M:%S.%f"), QStringLiteral("-l"),
                           QStringLiteral("227"), in, path},
                          out, error),
             qPrintable(error));
    const ReadResult r = readFile(LogWriter::Pcapng, path);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    compareFrames(r.frames, want);
}

// What our writer never writes: a stored container, header version 2 with 10-microsecond
// times, the second CAN message type, an odd-sized object of another type with its padding, a
// CAN message outside any container, channel numbers from 1.
void TstBinaryLogReader::handBuiltBlf()
{
    Bytes inner;
    const auto canObject = [](Bytes &o, quint32 type, int headerVersion, quint32 timeFlags, quint64 t,
                              quint16 channel, quint8 flags, quint8 dlc, quint32 id, const QByteArray &data) {
        // Both header versions share the first 20 bytes up to the time flags. Version 1 adds 12
        // and version 2 adds 20, giving 32 and 40. The stored size is header plus body, so a field
        // added below must be counted here as well.
        const quint16 header = headerVersion == 1 ? 32 : 40;
        const quint32 body = type == 86 ? 24 : 16; // the second type carries frame length and bit count
        o.raw("LOBJ").u16(header).u16(quint16(headerVersion)).u32(header + body).u32(type);
        o.u32(timeFlags);
        if (headerVersion == 1)
            o.u16(0).u16(0).u64(t);
        else
            o.u8(0).u8(0).u16(0).u64(t).u64(0);
        o.u16(channel).u8(flags).u8(dlc).u32(id).raw(data.leftJustified(8, '\0'));
        if (type == 86) o.u32(111).u8(47).u8(0).u16(0);
    };
    // Time flag 1 counts in tens of microseconds, so 12345 becomes 123450 µs after the start. Flag
    // 2, used further down, counts in nanoseconds: 2500000 becomes 2500 µs.
    canObject(inner, 86, 2, 1, 12345, 2, 0x01, 3, 0x80000000u | 0x1234567, "\xAA\xBB\xCC");
    inner.raw("LOBJ").u16(32).u16(1).u32(32 + 5).u32(65).u32(2).u16(0).u16(0).u64(0).raw("hello");
    // The object is 32 + 5 = 37 bytes, and 37 modulo 4 is 1, so one byte follows. A reader that
    // rounds up to a multiple of four would skip three and miss the next LOBJ.
    inner.u8(0); // padding: the object's size modulo 4
    canObject(inner, 1, 1, 2, 2500000, 1, 0x80, 4, 0x7FF, QByteArray());

    Bytes file;
    file.raw("LOGG").u32(144);
    file.b.append(32, '\0');
    // The order is year, month, day of the week, day, hour, minute, second, millisecond. The 1 is
    // the weekday (15 December 2025 is a Monday), and the expected start below takes its day from
    // the 15.
    file.u16(2025).u16(12).u16(1).u16(15).u16(12).u16(34).u16(56).u16(789); // start, local time
    file.b.append(144 - file.b.size(), '\0');
    // 16 bytes of object header and 16 of container header come before the content. The inner
    // objects take 64 + 38 + 48 = 150 bytes, so the size is 182 and two padding bytes follow the
    // container.
    const quint32 size = quint32(32 + inner.b.size());
    file.raw("LOBJ")
        .u16(16)
        .u16(1)
        .u32(size)
        .u32(10)
        .u16(0)
        .raw(QByteArray(6, '\0'))
        .u32(quint32(inner.b.size()));
    file.u32(0).raw(inner.b);
    file.b.append(int(size % 4), '\0');
    canObject(file, 1, 1, 2, 3000000000, 9, 0x00, 8, 0x100, "12345678"); // outside any container

    const QString path = m_dir.filePath("hand.blf");
    putFile(path, file.b);
    const ReadResult r = readFile(LogWriter::Blf, path);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    // Built as local time, like the header's fields, so the expected value holds in whatever time
    // zone the test runs.
    const qint64 start = QDateTime(QDate(2025, 12, 15), QTime(12, 34, 56, 789)).toMSecsSinceEpoch() * 1000;
    QCOMPARE(r.startUs, start);
    const QList<LogFrame> want = {frame(start + 123450, 1, 0x1234567, true, false, true, "\xAA\xBB\xCC"),
                                  frame(start + 2500, 0, 0x7FF, false, true, false, QByteArray(), 4),
                                  frame(start + 3000000, 8, 0x100, false, false, false, "12345678")};
    compareFrames(r.frames, want);
    // python-can reads the same from the container (it looks at nothing outside containers).
    const outside::Result ref = outside::pythonCan(path);
    QVERIFY2(ref.ok, qPrintable(ref.error));
    QCOMPARE(ref.frames.size(), 2);
    for (int i = 0; i < 2; ++i)
        sameAsOutside(ref.frames[i], want[i], i);
}

// Both byte orders in one file (a section of each), a millisecond interface with a time
// offset, an interface of another link type, an unknown block, simple and old-style packets,
// error and FD frames (stepped over); channels from interface names.
void TstBinaryLogReader::handBuiltPcapng()
{
    // The total length stands before and after the body and counts its own two fields and the
    // type, hence the 12. The body must already be a multiple of four bytes long.
    const auto block = [](Bytes &out, quint32 type, const QByteArray &body) {
        out.u32(type).u32(quint32(body.size() + 12)).raw(body).u32(quint32(body.size() + 12));
    };
    const auto option = [](Bytes &o, quint16 code, const QByteArray &v) {
        // The length field holds the size without padding: "vcan2" is stored with length 5 and
        // takes 8 bytes.
        o.u16(code).u16(quint16(v.size())).raw(v).pad4();
    };
    // The identifier word is big-endian in sections of either byte order, so it is converted here
    // and added raw. The other fields are single bytes, and so the byte order passed in changes
    // nothing in the result. The last parameter is the size of the whole packet, 8 bytes of header
    // included.
    const auto canData = [](bool big, quint32 word, quint8 len, const QByteArray &data, int bytes = 16) {
        Bytes c{{}, big};
        char w[4];
        qToBigEndian(word, w);
        c.raw(QByteArray(w, 4)).u8(len).u8(0).u8(0).u8(0).raw(data.leftJustified(bytes - 8, '\0'));
        return c.b;
    };
    const auto epb = [&](Bytes &out, quint32 ifc, quint64 t, const QByteArray &pkt, int direction) {
        Bytes b{{}, out.big};
        // The 64-bit time is stored as two 32-bit halves, high half first, in either byte order; a
        // single u64() would swap the halves in a little-endian section.
        b.u32(ifc)
            .u32(quint32(t >> 32))
            .u32(quint32(t))
            .u32(quint32(pkt.size()))
            .u32(quint32(pkt.size()))
            .raw(pkt)
            .pad4();
        // Option 2 carries the direction, 1 for received and 2 for sent. Zero leaves the options
        // out, so the block also occurs in its shortest form.
        if (direction) {
            Bytes o{{}, out.big};
            o.u32(quint32(direction));
            option(b, 2, o.b);
            b.u32(0);
        }
        block(out, 6, b.b);
    };
    Bytes f{{}, true};
    const auto shb = [&](Bytes &out) {
        Bytes b{{}, out.big};
        // The magic is written in the section's own byte order, and that is how a reader learns
        // the order. The block type 0A 0D 0D 0A reads the same both ways, so it can be recognised
        // before the order is known. A section length of all ones means that it is not given.
        b.u32(0x1A2B3C4D).u16(1).u16(0).u64(~0ull);
        block(out, 0x0A0D0D0A, b.b);
    };
    shb(f);
    Bytes idb{{}, true};
    idb.u16(227).u16(0).u32(0);
    option(idb, 2, "vcan2");
    option(idb, 9, QByteArray(1, 3)); // milliseconds
    // Seconds to add to each time of this interface, whatever its resolution: 1765800000123 ms
    // plus 100 s gives 1765800100123000 µs.
    Bytes off{{}, true};
    off.u64(100);
    option(idb, 14, off.b);
    idb.u32(0);
    block(f, 1, idb.b);
    Bytes eth{{}, true};
    eth.u16(1).u16(0).u32(0);
    block(f, 1, eth.b);
    block(f, 0x0BAD, "unknown!");
    epb(f, 1, 7, QByteArray(60, 'e'), 0);                                              // Ethernet: skipped
    epb(f, 0, 1765800000123ull, canData(true, 0x123, 2, "\x01\x02"), 2);               // sent
    epb(f, 0, 1765800000124ull, canData(true, 0x20000004, 8, QByteArray()), 1);        // error frame
    epb(f, 0, 1765800000125ull, canData(true, 0x321, 12, QByteArray(12, 'x'), 72), 1); // FD frame
    // This block has neither a time nor an interface number, so the first interface applies. The
    // last time is that of the FD frame before it, ...125 ms, which is why the expected time is t0
    // + 2000: a packet that is stepped over must still update the last time.
    Bytes spb{{}, true};
    const QByteArray simple = canData(true, 0x80000000u | 0x42, 1, "\x07");
    spb.u32(quint32(simple.size())).raw(simple);
    block(f, 3, spb.b); // takes the last time
    Bytes pb{{}, true};
    const QByteArray old = canData(true, 0x40000000u | 0x55, 3, QByteArray());
    const quint64 oldTime = 1765800001001ull;
    pb.u16(0)
        .u16(0)
        .u32(quint32(oldTime >> 32))
        .u32(quint32(oldTime))
        .u32(quint32(old.size()))
        .u32(quint32(old.size()))
        .raw(old);
    block(f, 2, pb.b);

    // A separate buffer because the byte order belongs to the Bytes object. Interface numbers
    // start over with a section: packet 0 here means can0, not vcan2, and with no resolution
    // option its times are in microseconds.
    Bytes le{{}, false};
    shb(le);
    Bytes idb2{{}, false};
    idb2.u16(227).u16(0).u32(0);
    option(idb2, 2, "can0");
    idb2.u32(0);
    block(le, 1, idb2.b);
    epb(le, 0, 1765800002000001ull, canData(false, 0x7FF, 8, "ABCDEFGH"), 1);
    f.b += le.b;

    const QString path = m_dir.filePath("hand.pcapng");
    putFile(path, f.b);
    const ReadResult r = readFile(LogWriter::Pcapng, path);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    const qint64 t0 = 1765800100123000; // 100 s offset on the first interface
    compareFrames(r.frames, {frame(t0, 2, 0x123, false, false, true, "\x01\x02"),
                             frame(t0 + 2000, 2, 0x42, true, false, false, "\x07"),
                             frame(1765800101001000, 2, 0x55, false, true, false, QByteArray(), 3),
                             frame(1765800002000001, 0, 0x7FF, false, false, false, "ABCDEFGH")});
    QCOMPARE(r.startUs, t0);
    // tshark reads the fixture alike: the unknown block, the Ethernet packet and the error frame
    // show without an identifier; the FD frame is there too.
    const outside::Result ref = outside::tshark(path);
    QVERIFY2(ref.ok, qPrintable(ref.error));
    QList<quint32> ids;
    for (const outside::Frame &g : ref.frames)
        ids.append(g.id);
    // Eight entries against our four: our frames are entries 2, 5, 6 and 7 of this list, so the
    // first and the last of ours are compared with 2 and 7.
    QCOMPARE(ids, (QList<quint32>{0, 0, 0x123, 0, 0x321, 0x42, 0x55, 0x7FF}));
    outside::Frame named = ref.frames[2];
    named.channel = 2; // tshark gives the interface's index; its name is vcan2
    sameAsOutside(named, r.frames[0], 0);
    sameAsOutside(ref.frames[7], r.frames[3], 3);
}

void TstBinaryLogReader::brokenFiles_data()
{
    QTest::addColumn<LogWriter::Format>("format");
    QTest::addColumn<int>("block");       // which top-level object or block is damaged
    QTest::addColumn<QString>("damage");  // cut, length, zlib, closing
    QTest::addColumn<QString>("message"); // what the error says after its offset
    QTest::newRow("blf cut mid-container") << LogWriter::Blf << 3 << "cut"
                                           << "the file ends inside an object";
    QTest::newRow("blf cut in a header") << LogWriter::Blf << 2 << "cut8"
                                         << "the file ends inside an object header";
    QTest::newRow("blf huge container") << LogWriter::Blf << 2 << "length"
                                        << "object size 2147483647 is out of range";
    QTest::newRow("blf damaged zlib") << LogWriter::Blf << 1 << "zlib"
                                      << "compressed data of the log container is damaged";
    QTest::newRow("blf wrong signature") << LogWriter::Blf << 4 << "signature"
                                         << "no object starts here";
    QTest::newRow("pcapng cut mid-block") << LogWriter::Pcapng << 500 << "cut"
                                          << "the file ends inside a block";
    QTest::newRow("pcapng cut in a header") << LogWriter::Pcapng << 500 << "cut8"
                                            << "the file ends inside a block header";
    QTest::newRow("pcapng huge block") << LogWriter::Pcapng << 700 << "length"
                                       << "the file ends inside a block";
    QTest::newRow("pcapng odd length") << LogWriter::Pcapng << 700 << "odd"
                                       << "block length 61 is not valid";
    QTest::newRow("pcapng closing length") << LogWriter::Pcapng << 900 << "closing"
                                           << "closing length";
}

// The frames before the damaged object or block are read, then the error names its offset.
void TstBinaryLogReader::brokenFiles()
{
    QFETCH(LogWriter::Format, format);
    QFETCH(int, block);
    QFETCH(QString, damage);
    QFETCH(QString, message);
    const QString good = m_dir.filePath("good." + LogWriter::suffix(format));
    const QList<LogFrame> want = frames(20000);
    QVERIFY(write(format, good, want, want.first().timeUs));
    QByteArray bytes = fileBytes(good);
    const QList<qint64> at = topLevel(format, bytes);
    // The block after the damaged one must exist too, as its offset marks where the damaged one
    // ends for "cut" and "closing".
    QVERIFY(at.size() > block + 1);
    const qint64 o = at[block];
    uchar *p = reinterpret_cast<uchar *>(bytes.data());
    // "cut" keeps the header and half of the block, "cut8" too little for a header. The huge
    // PCAP-NG length is 0x7FFFFFFC because it has to be a multiple of four; otherwise it would be
    // refused as invalid, as 61 is, before the end of the file matters. "zlib" flips bits 100
    // bytes into the data behind the 32-byte container header. "closing" changes the third byte of
    // the trailing length, so 48 would read as 65584 while the leading length stays right.
    if (damage == "cut")
        bytes.truncate((o + at[block + 1]) / 2);
    else if (damage == "cut8")
        bytes.truncate(o + 8);
    else if (damage == "length")
        qToLittleEndian<quint32>(format == LogWriter::Blf ? 0x7FFFFFFF : 0x7FFFFFFC,
                                 p + o + (format == LogWriter::Blf ? 8 : 4));
    else if (damage == "odd")
        qToLittleEndian<quint32>(61, p + o + 4);
    else if (damage == "zlib")
        p[o + 32 + 100] ^= 0x55;
    else if (damage == "signature")
        p[o] = 'X';
    else if (damage == "closing")
        p[at[block + 1] - 2] ^= 1;
    const QString path = m_dir.filePath("broken." + LogWriter::suffix(format));
    putFile(path, bytes);

    const ReadResult r = readFile(format, path);
    QVERIFY(!r.atEnd);
    // The offset is the start of the damaged block even when the damage lies further in, as with
    // the closing length or the compressed data.
    const QString expected = QStringLiteral("Offset %1: ").arg(o);
    QVERIFY2(r.error.startsWith(expected) && r.error.contains(message),
             qPrintable(r.error + " / want " + expected + message));
    // Frames in the objects or blocks before the damaged one.
    int before = 0;
    if (format == LogWriter::Pcapng) {
        for (int i = 0; i < block; ++i)
            before += qFromLittleEndian<quint32>(p + at[i]) == 6; // packet blocks
    } else {
        for (int i = 0; i < block; ++i) {
            // Offset 24 holds the unpacked size of a container. Dividing by the size of one CAN
            // message object gives its number of frames, which works because our writer's
            // containers are taken to hold whole objects of that one size.
            const quint32 unpacked = qFromLittleEndian<quint32>(p + at[i] + 24);
            before += int(unpacked / BlfWriter::kCanMessageSize);
        }
    }
    // Without a frame before the damage the comparison below would pass on two empty lists.
    QVERIFY(before > 0);
    compareFrames(r.frames, want.mid(0, before));
}

void TstBinaryLogReader::timesOutOfRange_data()
{
    QTest::addColumn<LogWriter::Format>("format");
    QTest::addColumn<quint64>("time");   // the second frame's time field
    QTest::addColumn<int>("resolution"); // PCAP-NG: its interface's if_tsresol
    QTest::addColumn<qint64>("offset");  // PCAP-NG: its interface's if_tsoffset, seconds
    QTest::addColumn<QString>("message");
    const QString blf = "the object's time is out of range";
    const QString pcapng = "the packet's time is out of range";
    QTest::newRow("blf: tens of µs past 64 bits") << LogWriter::Blf << ~0ull << 0 << qint64(0) << blf;
    // max / 10 is 922337203685477580; times ten it still fits, 7 below the limit. Only adding the
    // start of the log goes past it, so this row checks the sum and the row above the
    // multiplication.
    QTest::newRow("blf: start plus time past 64 bits")
        << LogWriter::Blf << quint64(std::numeric_limits<qint64>::max() / 10) << 0 << qint64(0) << blf;
    // Resolution 0 means whole seconds, so the overflow comes from turning them into microseconds.
    QTest::newRow("pcapng: seconds past 64 bits") << LogWriter::Pcapng << ~0ull << 0 << qint64(0) << pcapng;
    // Here the packet's own time is just 1 µs and the interface's offset alone leaves the range,
    // upwards in this row and downwards in the next.
    QTest::newRow("pcapng: offset past 64 bits")
        << LogWriter::Pcapng << 1ull << 6 << std::numeric_limits<qint64>::max() << pcapng;
    QTest::newRow("pcapng: offset before 64 bits")
        << LogWriter::Pcapng << 1ull << 6 << std::numeric_limits<qint64>::min() << pcapng;
}

// A time no 64 bits of microseconds hold stops the read at its object or block, rather than
// wrapping round to a time that looks plausible; the frame before it is kept.
void TstBinaryLogReader::timesOutOfRange()
{
    QFETCH(LogWriter::Format, format);
    QFETCH(quint64, time);
    QFETCH(int, resolution);
    QFETCH(qint64, offset);
    QFETCH(QString, message);
    Bytes file;
    qint64 bad = 0;
    qint64 firstUs = 0;
    if (format == LogWriter::Blf) {
        const auto canObject = [](Bytes &o, quint32 timeFlags, quint64 t, quint32 id) {
            o.raw("LOBJ").u16(32).u16(1).u32(32 + 16).u32(1).u32(timeFlags).u16(0).u16(0).u64(t);
            o.u16(1).u8(0).u8(1).u32(id).raw(QByteArray(8, '\x11'));
        };
        file.raw("LOGG").u32(144);
        file.b.append(32, '\0');
        file.u16(2025).u16(12).u16(1).u16(15).u16(12).u16(34).u16(56).u16(789);
        file.b.append(144 - file.b.size(), '\0');
        canObject(file, 1, 5, 0x100); // 50 µs
        // The error must name the start of the second object: 144 + 48 = 192.
        bad = file.b.size();
        canObject(file, 1, time, 0x101);
        firstUs = QDateTime(QDate(2025, 12, 15), QTime(12, 34, 56, 789)).toMSecsSinceEpoch() * 1000 + 50;
    } else {
        const auto block = [](Bytes &out, quint32 type, const QByteArray &body) {
            out.u32(type).u32(quint32(body.size() + 12)).raw(body).u32(quint32(body.size() + 12));
        };
        const auto epb = [&](Bytes &out, quint32 ifc, quint64 t) {
            Bytes b;
            b.u32(ifc).u32(quint32(t >> 32)).u32(quint32(t)).u32(16).u32(16);
            b.raw(QByteArray::fromHex("0000010001000000")).raw(QByteArray(8, '\x22'));
            block(out, 6, b.b);
        };
        Bytes shb;
        shb.u32(0x1A2B3C4D).u16(1).u16(0).u64(~0ull);
        block(file, 0x0A0D0D0A, shb.b);
        // The good packet belongs to this interface without options, so its time does not depend
        // on the row's resolution and offset. The second interface carries them and is used by the
        // bad packet only.
        Bytes plain;
        plain.u16(227).u16(0).u32(0);
        block(file, 1, plain.b);
        Bytes odd;
        odd.u16(227).u16(0).u32(0);
        odd.u16(9).u16(1).u8(quint8(resolution)).pad4();
        odd.u16(14).u16(8).u64(quint64(offset));
        odd.u32(0);
        block(file, 1, odd.b);
        epb(file, 0, 1765800000123456ull);
        bad = file.b.size();
        epb(file, 1, time);
        firstUs = 1765800000123456;
    }
    const QString path = m_dir.filePath("far." + LogWriter::suffix(format));
    putFile(path, file.b);
    const ReadResult r = readFile(format, path);
    QCOMPARE(r.error, QStringLiteral("Offset %1: %2").arg(bad).arg(message));
    QCOMPARE(r.frames.size(), 1);
    QCOMPARE(r.frames[0].timeUs, firstUs);
}

void TstBinaryLogReader::notTheFormat_data()
{
    QTest::addColumn<LogWriter::Format>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("blf: text") << LogWriter::Blf << QByteArray("(1.0) can0 123#11\n")
                               << "Offset 0: the file is too short for a BLF header";
    // 200 bytes, so the file is long enough for a header and the signature is what fails.
    QTest::newRow("blf: other signature")
        << LogWriter::Blf << QByteArray(200, 'x') << "Offset 0: not a BLF file (no LOGG signature)";
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    QTest::newRow("blf: header size")
        << LogWriter::Blf << (QByteArray("LOGG\x10\0\0\0", 8) + QByteArray(200, '\0'))
        << "Offset 4: file header size 16 is out of range";
    QTest::newRow("pcapng: empty") << LogWriter::Pcapng << QByteArray()
                                   << "Offset 0: not a PCAP-NG file (no section header)";
    QTest::newRow("pcapng: classic pcap")
        << LogWriter::Pcapng << QByteArray::fromHex("d4c3b2a1020004000000000000000000ffff0000e3000000")
        << "Offset 0: not a PCAP-NG file (no section header)";
    // The block claims 28 bytes but only 24 are there. The expected error is still the one at
    // offset 8, so the magic has to be checked before the block's length.
    QTest::newRow("pcapng: no magic")
        << LogWriter::Pcapng << QByteArray::fromHex("0a0d0d0a1c00000011223344010000000000000000000000")
        << "Offset 8: the section header has no byte-order magic";
}

// A file of another kind fails at open, with the reason; so does one from a buffer.
void TstBinaryLogReader::notTheFormat()
{
    QFETCH(LogWriter::Format, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const QString path = m_dir.filePath("other");
    putFile(path, bytes);
    std::unique_ptr<BinaryLogReader> r = readerFor(format);
    QVERIFY(!r->openFile(path));
    QCOMPARE(r->errorString(), error);
    // A reader whose open failed must still accept a read and answer with no frames.
    LogFrame f;
    QCOMPARE(r->read(&f, 1), 0);

    // QBuffer works on the array itself without a copy, so bytes must stay unchanged and alive
    // while the reader uses it.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    std::unique_ptr<BinaryLogReader> b = readerFor(format);
    QVERIFY(!b->openDevice(&buffer));
    QCOMPARE(b->errorString(), error);
}

// Starts the tests with a QCoreApplication, so no display is needed. The include below is required
// because a class with Q_OBJECT is defined in a .cpp file; without it the meta-object code would
// be missing at link time.
QTEST_GUILESS_MAIN(TstBinaryLogReader)
#include "tst_binarylogreader.moc"
