#include "blfreader.h"
#include "blfformat.h"

#include <cstring>
#include <limits>
#include <QDateTime>
#include <QtEndian>
#include <QtNumeric>
#include <zlib.h>

namespace {
using namespace blf;
constexpr qint64 kFileHeaderMin = 72; // up to and including both start and end times
constexpr qint64 kBaseHeader = 16;    // "LOBJ", header size and version, object size and type
constexpr qint64 kContainerHeader = 32;
constexpr qint64 kCanMessageBody = 16;
constexpr int kMaxPadding = 8;

inline quint16 le16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}
inline quint32 le32(const uchar *p)
{
    return qFromLittleEndian<quint32>(p);
}
inline quint64 le64(const uchar *p)
{
    return qFromLittleEndian<quint64>(p);
}
inline bool isObject(const uchar *p)
{
    return memcmp(p, "LOBJ", 4) == 0;
}
inline bool isCanMessage(quint32 type)
{
    return type == kCanMessage || type == kCanMessage2;
}

// The start time: a local-time record of year, month, weekday, day, hour, minute, second and
// millisecond. A zero or impossible date leaves the times relative to 1970, as other readers do.
qint64 startFromSystemTime(const uchar *p)
{
    const QDate date(le16(p), le16(p + 2), le16(p + 6));
    const QTime time(le16(p + 8), le16(p + 10), le16(p + 12), le16(p + 14));
    const QDateTime t(date, time);
    return t.isValid() ? t.toMSecsSinceEpoch() * 1000 : 0;
}
} // namespace

BlfReader::BlfReader() : BinaryLogReader(LogWriter::Blf) {}

BlfReader::~BlfReader()
{
    if (m_zlib) inflateEnd(m_zlib.get());
}

bool BlfReader::readHeader()
{
    m_dataPos = m_dataLen = m_newStart = 0;
    const uchar *p = peek(kFileHeaderMin);
    if (!p) {
        if (!stopped()) fail(0, tr("the file is too short for a BLF header"));
        return false;
    }
    if (memcmp(p, "LOGG", 4) != 0) {
        fail(0, tr("not a BLF file (no LOGG signature)"));
        return false;
    }
    const quint32 size = le32(p + 4);
    if (size < kFileHeaderMin || size > kMaxHeader) {
        fail(4, tr("file header size %1 is out of range").arg(size));
        return false;
    }
    m_startUs = startFromSystemTime(p + 40);
    if (!skip(size)) {
        if (!stopped()) fail(0, tr("the file ends inside its header"));
        return false;
    }
    return true;
}

int BlfReader::readFrames(LogFrame *frames, int max)
{
    int n = 0;
    QString why;
    while (n < max && !stopped()) {
        // Objects unpacked from containers first; padding (zero bytes) may precede each.
        const uchar *d = reinterpret_cast<const uchar *>(m_data.constData()) + m_dataPos;
        const qint64 avail = m_dataLen - m_dataPos;
        int zeros = 0;
        while (zeros < avail && zeros < kMaxPadding && d[zeros] == 0)
            ++zeros;
        if (zeros == kMaxPadding) {
            fail(containerOf(m_dataPos), tr("no object follows in the log container"));
            break;
        }
        if (avail - zeros >= kBaseHeader) {
            const qint64 at = m_dataPos + zeros;
            d += zeros;
            const quint32 size = le32(d + 8);
            if (!isObject(d)) {
                fail(containerOf(at), tr("the log container holds no object where one should start"));
                break;
            }
            if (size < kBaseHeader || size > kMaxObject) {
                fail(containerOf(at), tr("object size %1 is out of range").arg(size));
                break;
            }
            if (size <= avail - zeros) {
                m_dataPos = at + size;
                switch (parseObject(d, size, frames + n, &why)) {
                case Frame:
                    ++n;
                    break;
                case Skipped:
                    break;
                case Damaged:
                    fail(containerOf(at), why);
                    break;
                }
                continue;
            }
        }
        // The rest of this object is in the next container.
        bool got = false;
        if (!nextFileObject(frames + n, &got)) break;
        if (got) ++n;
    }
    return n;
}

bool BlfReader::nextFileObject(LogFrame *frame, bool *gotFrame)
{
    const qint64 at = offset();
    const qint64 left = remaining();
    if (left < kBaseHeader) {
        const uchar *p = left > 0 ? peek(left) : nullptr;
        if (left > 0 && !p) return false;
        for (qint64 i = 0; i < left; ++i) {
            if (p[i] != 0) {
                fail(at, tr("the file ends inside an object header"));
                return false;
            }
        }
        consume(left);
        // Only padding after the last object; a part of an object still held is a cut file.
        for (qint64 i = m_dataPos; i < m_dataLen; ++i) {
            if (m_data.at(i) != 0) {
                fail(containerOf(i), tr("the file ends inside an object that starts in this log container"));
                return false;
            }
        }
        finish();
        return false;
    }
    const uchar *p = peek(kBaseHeader);
    if (!p) return false;
    if (!isObject(p)) {
        fail(at, tr("no object starts here"));
        return false;
    }
    const quint32 size = le32(p + 8);
    const quint32 type = le32(p + 12);
    if (size < kBaseHeader || size > (type == kLogContainer ? kMaxContainer : kMaxObject)) {
        fail(at, tr("object size %1 is out of range").arg(size));
        return false;
    }
    if (size > left) {
        fail(at, tr("the file ends inside an object (%1 of %2 bytes)").arg(left).arg(size));
        return false;
    }
    if (type == kLogContainer || isCanMessage(type)) {
        p = peek(size);
        if (!p) return false;
        if (type == kLogContainer) {
            if (!loadContainer(p, size, at)) return false;
        } else {
            QString why;
            const Parsed r = parseObject(p, size, frame, &why);
            if (r == Damaged) {
                fail(at, why);
                return false;
            }
            *gotFrame = r == Frame;
        }
        consume(size);
    } else if (!skip(size)) {
        return false;
    }
    // Each object is followed by its size modulo 4 in padding; the last one's may be missing.
    skip(qMin<qint64>(size % 4, remaining()));
    return !stopped();
}

bool BlfReader::loadContainer(const uchar *p, quint32 size, qint64 at)
{
    if (size < kContainerHeader) {
        fail(at, tr("the log container is too short (%1 bytes)").arg(size));
        return false;
    }
    const quint16 method = le16(p + 16);
    const quint32 declared = le32(p + 24);
    const uchar *src = p + kContainerHeader;
    const qint64 srcLen = size - kContainerHeader;
    if (method != kStored && method != kZlibDeflate) {
        fail(at, tr("unknown compression method %1").arg(method));
        return false;
    }
    if (method == kZlibDeflate && declared > kMaxContainer) {
        fail(at, tr("log container size %1 is out of range").arg(declared));
        return false;
    }
    // What is left of the previous container's objects moves to the front.
    const qint64 left = m_dataLen - m_dataPos;
    if (left > 0 && m_dataPos > 0) memmove(m_data.data(), m_data.constData() + m_dataPos, size_t(left));
    // Offsets for errors: a carried object is named by the container it starts in.
    if (left > 0 && m_dataPos >= m_newStart) m_carryOffset = m_containerOffset;
    m_containerOffset = at;
    m_newStart = left;
    m_dataPos = 0;
    m_dataLen = left;
    if (method == kStored) {
        if (m_data.size() < left + srcLen) m_data.resize(left + srcLen);
        memcpy(m_data.data() + left, src, size_t(srcLen));
        m_dataLen = left + srcLen;
        return true;
    }
    if (!inflateInto(src, srcLen, left, declared)) {
        fail(at, tr("the compressed data of the log container is damaged"));
        return false;
    }
    m_dataLen = left + declared;
    return true;
}

// Inflates one zlib stream to exactly declared bytes at m_data[dst]. The buffer grows with what
// comes out, so a container that only claims a large size costs nothing.
bool BlfReader::inflateInto(const uchar *src, qint64 srcLen, qint64 dst, qint64 declared)
{
    if (!m_zlib) {
        m_zlib = std::make_unique<z_stream>();
        if (inflateInit(m_zlib.get()) != Z_OK) {
            m_zlib.reset();
            return false;
        }
    } else if (inflateReset(m_zlib.get()) != Z_OK) {
        return false;
    }
    z_stream &z = *m_zlib;
    z.next_in = const_cast<Bytef *>(src);
    z.avail_in = uInt(srcLen);
    qint64 out = 0;
    for (;;) {
        // One byte beyond the declared size catches a stream that holds more.
        const qint64 room = qMin(declared + 1, qMax<qint64>(out * 2, 256 * 1024));
        if (m_data.size() < dst + room) m_data.resize(dst + room);
        z.next_out = reinterpret_cast<Bytef *>(m_data.data() + dst + out);
        z.avail_out = uInt(room - out);
        const int rc = inflate(&z, Z_NO_FLUSH);
        out = room - z.avail_out;
        if (rc == Z_STREAM_END) return out == declared;
        if (rc != Z_OK || out > declared) return false;
        if (z.avail_out > 0 && z.avail_in == 0) return false; // the stream stops short
    }
}

BlfReader::Parsed BlfReader::parseObject(const uchar *p, quint32 size, LogFrame *f, QString *why) const
{
    const quint16 headerSize = le16(p + 4);
    const quint16 version = le16(p + 6);
    if (!isCanMessage(le32(p + 12)) || (version != 1 && version != 2)) return Skipped;
    // Both header versions keep the time flags at 16 and the time at 24; the second is longer.
    if (headerSize < (version == 1 ? 32 : 40) || headerSize + kCanMessageBody > size) {
        *why = tr("a CAN message object is too short (%1 bytes)").arg(size);
        return Damaged;
    }
    const quint32 timeFlags = le32(p + 16);
    const quint64 t = le64(p + 24);
    // Nanoseconds always fit as microseconds; a damaged file's tens of microseconds may not.
    quint64 sinceStart = 0;
    bool tooLong = false;
    if (timeFlags == kTimeTenMicros)
        tooLong = qMulOverflow(t, quint64(10), &sinceStart);
    else
        sinceStart = t / 1000 + (t % 1000 >= 500);
    qint64 timeUs = 0;
    if (tooLong || sinceStart > quint64(std::numeric_limits<qint64>::max()) ||
        qAddOverflow(m_startUs, qint64(sinceStart), &timeUs)) {
        *why = tr("the object's time is out of range");
        return Damaged;
    }
    const uchar *b = p + headerSize;
    const quint16 channel = le16(b);
    if (channel > 256) {
        *why = tr("channel %1 is out of range").arg(channel);
        return Damaged;
    }
    const quint8 flags = b[2];
    const quint32 id = le32(b + 4);
    f->timeUs = timeUs;
    f->channel = quint8(channel > 0 ? channel - 1 : 0);
    f->extended = (id & kExtendedId) != 0;
    f->id = f->extended ? id & 0x1FFFFFFFu : id & 0x7FFu;
    f->remote = (flags & kRemote) != 0;
    f->tx = (flags & kDirTx) != 0;
    // A classic frame's length code above 8 still carries 8 bytes.
    f->len = qMin<quint8>(b[3], 8);
    f->stamp = f->tx ? 0 : quint32(sinceStart / 100);
    memset(f->data, 0, sizeof f->data);
    if (!f->remote) memcpy(f->data, b + 8, f->len);
    return Frame;
}
