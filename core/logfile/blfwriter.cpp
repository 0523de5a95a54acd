/*
 * Packs frames into fixed 48-byte objects, compresses each block of them into one container, and
 * keeps the totals for the file header. header() emits a provisional file header, appendFrame()
 * and encodeBlock() update the end time and the container count, and finish() overwrites the same
 * 144 bytes with the final figures. Numbers are stored byte by byte, lowest first, whatever the
 * host's byte order.
 */
#include "blfwriter.h"
#include "blfformat.h"

#include <cstring>
#include <QDateTime>
#include <zlib.h>

namespace {
using namespace blf;

inline char *put16(char *p, quint16 v)
{
    p[0] = char(v);
    p[1] = char(v >> 8);
    return p + 2;
}
inline char *put32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (8 * i));
    return p + 4;
}
inline char *put64(char *p, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = char(v >> (8 * i));
    return p + 8;
}

// Local time as the 16-byte system-time record: year, month, weekday, day, hour, minute,
// second, milliseconds.
char *putSystemTime(char *p, qint64 timeUs)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(timeUs / 1000);
    const QDate d = t.date();
    const QTime c = t.time();
    p = put16(p, quint16(d.year()));
    p = put16(p, quint16(d.month()));
    // Qt numbers Monday 1 to Sunday 7, so the remainder changes Sunday alone.
    p = put16(p, quint16(d.dayOfWeek() % 7)); // Sunday is 0
    p = put16(p, quint16(d.day()));
    p = put16(p, quint16(c.hour()));
    p = put16(p, quint16(c.minute()));
    p = put16(p, quint16(c.second()));
    return put16(p, quint16(c.msec()));
}
} // namespace

QByteArray BlfWriter::fileHeader() const
{
    QByteArray h(kFileHeaderSize, '\0');
    char *p = h.data();
    memcpy(p, "LOGG", 4);
    put32(p + 4, kFileHeaderSize);
    // Bytes 8..15: application and library version; left as 0 (unknown application).
    const qint64 fileSize = bytesWritten() > kFileHeaderSize ? bytesWritten() : kFileHeaderSize;
    const qint64 containers = m_containers - (failed() && m_containers > 0 ? 1 : 0);
    const qint64 objects = framesWritten();
    put64(p + 16, quint64(fileSize));
    // The size the file would have without compression: 2 containers and 1000 frames give 144 + 64
    // + 48000 = 48208.
    put64(p + 24, quint64(kFileHeaderSize + containers * kContainerHeaderSize + objects * kCanMessageSize));
    put32(p + 32, quint32(objects));
    put32(p + 36, 0);
    putSystemTime(p + 40, startUs());
    putSystemTime(p + 56, objects > 0 ? m_lastUs : startUs());
    return h;
}

void BlfWriter::header(QByteArray &out)
{
    m_containers = 0;
    m_lastUs = startUs();
    out += fileHeader();
}

void BlfWriter::appendFrame(QByteArray &block, const LogFrame &f)
{
    // The fields below must add up to exactly 48 bytes: 16 of base header, 16 of time header and
    // 16 of message.
    char o[kCanMessageSize];
    char *p = o;
    memcpy(p, "LOBJ", 4);
    p = put16(p + 4, 32); // base and version-1 header
    p = put16(p, 1);
    p = put32(p, kCanMessageSize);
    p = put32(p, kCanMessage);
    p = put32(p, kTimeOneNanos);
    p = put16(p, 0); // client index
    p = put16(p, 0); // object version
    p = put64(p, quint64(sinceStart(f)) * 1000);
    // Channels count from 0 in LogFrame and from 1 in the file; BlfReader subtracts the 1 again.
    p = put16(p, quint16(f.channel + 1));
    *p++ = char((f.tx ? kDirTx : 0) | (f.remote ? kRemote : 0));
    *p++ = char(f.len);
    // Bit 31 marks an extended identifier: extended 0x123 is stored as 0x80000123, standard 0x123
    // as it is.
    p = put32(p, f.extended ? (f.id & 0x1FFFFFFFu) | kExtendedId : f.id & 0x7FFu);
    // A remote frame carries no data.
    for (int i = 0; i < 8; ++i)
        *p++ = char(f.remote || i >= f.len ? 0 : f.data[i]);
    block.append(o, kCanMessageSize);
    // Keeps the maximum, so a frame that arrives out of order can't move the end time back.
    if (f.timeUs > m_lastUs) m_lastUs = f.timeUs;
}

bool BlfWriter::encodeBlock(const QByteArray &block, int frames, QByteArray &out)
{
    Q_UNUSED(frames);
    uLongf packed = compressBound(uLong(block.size()));
    // Room for the worst case plus padding, which is at most 3 bytes; the surplus is cut off
    // below.
    out.resize(int(kContainerHeaderSize + packed + 4));
    char *p = out.data();
    // On entry packed is the room available, on return the compressed length.
    if (compress2(reinterpret_cast<Bytef *>(p + kContainerHeaderSize), &packed,
                  reinterpret_cast<const Bytef *>(block.constData()), uLong(block.size()),
                  Z_BEST_SPEED) != Z_OK) {
        setError(QStringLiteral("Compression failed"));
        return false;
    }
    const quint32 size = quint32(kContainerHeaderSize + packed);
    memcpy(p, "LOBJ", 4);
    put16(p + 4, 16);
    put16(p + 6, 1);
    put32(p + 8, size);
    put32(p + 12, kLogContainer);
    put16(p + 16, kZlibDeflate);
    memset(p + 18, 0, 6);
    // The uncompressed length; BlfReader rejects a container that doesn't inflate to exactly this.
    put32(p + 24, quint32(block.size()));
    memset(p + 28, 0, 4);
    // Objects are followed by (size mod 4) bytes of padding.
    const int padding = int(size % 4);
    // Example: 1001 compressed bytes make size 1033, so one padding byte follows and out ends at
    // 1034. The size field leaves the padding out.
    memset(p + size, 0, size_t(padding));
    out.resize(int(size) + padding);
    ++m_containers;
    return true;
}

bool BlfWriter::finish(QFile &file)
{
    // The totals go into the header now that they are known.
    const qint64 end = bytesWritten();
    if (!file.seek(0)) return false;
    const QByteArray h = fileHeader();
    const bool ok = file.write(h) == h.size();
    // Puts the file position back behind the data, as the header rewrite left it at byte 144.
    file.seek(end);
    return ok;
}
