/*
 * Turns the blocks of a PCAP-NG file into log frames. readHeader() resets the tables, insists on a
 * section header and lets nextBlock() take it; readFrames() then calls nextBlock() until the array
 * is full or reading stops. nextBlock() checks the lengths at both ends of a block before passing
 * it to the section, interface or packet code. Sections set the byte order and empty m_interfaces,
 * interface descriptions fill it, and packets look up their channel and time unit there, so blocks
 * have to be handled in file order. Bad input is reported through fail() and ends as Stop.
 */
#include "pcapngreader.h"
#include "pcapngformat.h"

#include <cstring>
#include <limits>
#include <QtEndian>

namespace {
using namespace pcapng;
constexpr quint8 kCanFdFrame = 0x04; // flags byte of an FD frame
constexpr quint8 kCanXlFrame = 0x80; // where a classic frame has its length
constexpr quint32 kCanHeaderBytes = 8;

// Rounds up to a multiple of four, so 5 gives 8 and 8 stays 8. Values within 3 of the 32-bit limit
// would wrap to 0, so a captured length is checked against its block before it comes here.
inline quint32 padded(quint32 n)
{
    return (n + 3) & ~3u;
}

// The result must fit 64 bits: timeUs() asks for at most 10^19 (exponent 25 less 6), just under
// 2^64, which is about 1.8 * 10^19.
quint64 pow10(int e)
{
    quint64 v = 1;
    while (e-- > 0)
        v *= 10;
    return v;
}
} // namespace

quint16 PcapngReader::u16(const uchar *p) const
{
    return m_bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
}

quint32 PcapngReader::u32(const uchar *p) const
{
    return m_bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
}

bool PcapngReader::readHeader()
{
    m_interfaces.clear();
    m_channelOfName.clear();
    std::fill(std::begin(m_channelsUsed), std::end(m_channelsUsed), 0);
    m_haveStart = false;
    const uchar *p = remaining() >= 12 ? peek(12) : nullptr;
    // This type code reads the same in either byte order, so it can be recognised before the order
    // is known.
    if (!p || qFromLittleEndian<quint32>(p) != kSectionHeader) {
        if (!stopped()) fail(0, tr("not a PCAP-NG file (no section header)"));
        return false;
    }
    return nextBlock(nullptr) != Stop;
}

int PcapngReader::readFrames(LogFrame *frames, int max)
{
    int n = 0;
    while (n < max) {
        const Result r = nextBlock(frames + n);
        if (r == Stop) break;
        // NoFrame leaves n alone, so the next block fills the same slot.
        if (r == GotFrame) ++n;
    }
    return n;
}

PcapngReader::Result PcapngReader::nextBlock(LogFrame *frame)
{
    const qint64 at = offset();
    const qint64 left = remaining();
    if (left == 0) {
        finish();
        return Stop;
    }
    const uchar *p = left >= 12 ? peek(12) : nullptr;
    if (!p) {
        if (!stopped()) fail(at, tr("the file ends inside a block header"));
        return Stop;
    }
    // A new section may change the byte order, and the length read below depends on it, so the
    // order is settled first.
    if (qFromLittleEndian<quint32>(p) == kSectionHeader) {
        // The section's byte order, from its magic number.
        const quint32 magic = qFromLittleEndian<quint32>(p + 8);
        if (magic != kByteOrderMagic && magic != qbswap(kByteOrderMagic)) {
            fail(at + 8, tr("the section header has no byte-order magic"));
            return Stop;
        }
        m_bigEndian = magic != kByteOrderMagic;
    }
    const quint32 type = u32(p);
    const quint32 length = u32(p + 4);
    if (length < 12 || length % 4 != 0) {
        fail(at, tr("block length %1 is not valid").arg(length));
        return Stop;
    }
    if (length > left) {
        fail(at, tr("the file ends inside a block (%1 of %2 bytes)").arg(left).arg(length));
        return Stop;
    }
    const bool known = type == kSectionHeader || type == kInterfaceDescription || type == kEnhancedPacket ||
                       type == kSimplePacket || type == kObsoletePacket;
    if (!known) {
        // Stepped over unread; only its closing length is checked.
        if (!skip(length - 4)) return Stop;
        // skip() stopped 4 bytes short, so a 32-byte block has its closing length here.
        p = peek(4);
        if (!p) return Stop;
        if (u32(p) != length) {
            fail(at, tr("the block's closing length %1 differs from its length %2").arg(u32(p)).arg(length));
            return Stop;
        }
        consume(4);
        return NoFrame;
    }
    if (length > kMaxBlock) {
        fail(at, tr("block length %1 is out of range").arg(length));
        return Stop;
    }
    p = peek(length);
    if (!p) return Stop;
    if (u32(p + length - 4) != length) {
        fail(at, tr("the block's closing length %1 differs from its length %2")
                     .arg(u32(p + length - 4))
                     .arg(length));
        return Stop;
    }
    Result r = NoFrame;
    if (type == kSectionHeader) {
        if (!sectionHeader(p, length, at)) r = Stop;
    } else if (type == kInterfaceDescription) {
        if (!interfaceDescription(p, length, at)) r = Stop;
    } else {
        r = frame ? packetBlock(type, p, length, at, frame) : NoFrame;
    }
    consume(length);
    return r;
}

bool PcapngReader::sectionHeader(const uchar *p, quint32 length, qint64 at)
{
    if (length < 28) {
        fail(at, tr("the section header is too short (%1 bytes)").arg(length));
        return false;
    }
    if (u16(p + 12) != 1) {
        fail(at, tr("unsupported version %1.%2").arg(u16(p + 12)).arg(u16(p + 14)));
        return false;
    }
    // Interfaces are numbered anew in each section.
    m_interfaces.clear();
    return true;
}

bool PcapngReader::findOption(const uchar *p, const uchar *end, quint16 code, const uchar **value,
                              quint16 *length) const
{
    *value = nullptr;
    *length = 0;
    // Either the end marker or fewer than 4 bytes left ends the list without error. The walk goes
    // on after a match, so the first one wins, yet an overrun further along still gives false.
    while (end - p >= 4) {
        const quint16 c = u16(p);
        const quint16 n = u16(p + 2);
        if (c == kOptEnd) break;
        if (end - p - 4 < qint64(padded(n))) return false;
        if (c == code && !*value) {
            *value = p + 4;
            *length = n;
        }
        p += 4 + padded(n);
    }
    return true;
}

bool PcapngReader::interfaceDescription(const uchar *p, quint32 length, qint64 at)
{
    if (length < 20) {
        fail(at, tr("the interface description is too short (%1 bytes)").arg(length));
        return false;
    }
    Interface ifc;
    ifc.can = u16(p + 8) == kLinkTypeSocketCan;
    ifc.snapLength = u32(p + 12);
    const uchar *opts = p + 16;
    const uchar *end = p + length - 4;
    const uchar *v;
    quint16 n;
    if (!findOption(opts, end, kIfTsResol, &v, &n)) {
        fail(at, tr("the block's options run past its end"));
        return false;
    }
    // Without the option the default of microseconds stands. The top bit chooses powers of two, so
    // 9 means nanoseconds and 0x8A means 1/1024 s.
    if (v && n >= 1) {
        ifc.binaryResolution = (v[0] & 0x80) != 0;
        ifc.exponent = v[0] & 0x7F;
        // Beyond these a time unit no longer fits the arithmetic (nor any clock).
        if (ifc.exponent > (ifc.binaryResolution ? 63 : 25)) {
            fail(at, tr("time resolution %1 is out of range").arg(v[0]));
            return false;
        }
    }
    // The results of this search and the next can be ignored, since the first one already walked
    // the same options without finding an overrun.
    findOption(opts, end, kIfTsOffset, &v, &n);
    if (v && n == 8)
        ifc.offsetSeconds = qint64(m_bigEndian ? qFromBigEndian<quint64>(v) : qFromLittleEndian<quint64>(v));
    QByteArray name;
    findOption(opts, end, kIfName, &v, &n);
    if (v) {
        name = QByteArray(reinterpret_cast<const char *>(v), n);
        const qsizetype nul = name.indexOf('\0');
        if (nul >= 0) name.truncate(nul);
    }
    if (ifc.can) {
        const int channel = channelFor(name, int(m_interfaces.size()));
        if (channel < 0) {
            fail(at, tr("more than 256 CAN interfaces"));
            return false;
        }
        ifc.channel = quint8(channel);
    }
    // Interfaces of other link types are kept too, because packets refer to an interface by its
    // position in this list.
    m_interfaces.append(ifc);
    return true;
}

// The channel of an interface: the number its name ends in ("can1", "vcan0"), else its index.
// Two interfaces never share a channel, and one name keeps its channel across sections.
int PcapngReader::channelFor(const QByteArray &name, int index)
{
    const QByteArray key = name.isEmpty() ? "#" + QByteArray::number(index) : name;
    const auto known = m_channelOfName.constFind(key);
    if (known != m_channelOfName.constEnd()) return known.value();
    int digits = 0;
    while (digits < name.size() && name.at(name.size() - 1 - digits) >= '0' &&
           name.at(name.size() - 1 - digits) <= '9')
        ++digits;
    // Names with more than three trailing digits fall back to the index: "can12" asks for 12,
    // "can1234" for its index.
    int want = digits > 0 && digits <= 3 ? name.right(digits).toInt() : index;
    // One bit per channel: 37 is bit 5 of word 1. The test for want > 255 has to come first below,
    // or the word index would leave the array.
    const auto used = [this](int c) { return (m_channelsUsed[c / 32] >> (c % 32)) & 1u; };
    if (want > 255 || used(want)) {
        want = -1;
        // A number that is taken or too large gives way to the lowest free channel, so "can0"
        // followed by "vcan0" become 0 and 1.
        for (int c = 0; c < 256 && want < 0; ++c)
            if (!used(c)) want = c;
        if (want < 0) return -1;
    }
    m_channelsUsed[want / 32] |= 1u << (want % 32);
    m_channelOfName.insert(key, want);
    return want;
}

bool PcapngReader::timeUs(const Interface &ifc, quint64 units, qint64 *out) const
{
    // In 128 bits: units of any resolution and any offset, then checked against 64.
    using Wide = __int128;
    Wide us;
    if (ifc.binaryResolution) {
        // Adding half the divisor before the shift rounds to the nearest microsecond: with
        // exponent 10, 512 units give (512000000 + 512) >> 10 = 500000. Exponent 0 is handled
        // apart because it would need a shift by -1.
        const unsigned __int128 scaled = static_cast<unsigned __int128>(units) * 1000000u;
        us = Wide(ifc.exponent == 0
                      ? scaled
                      : (scaled + (static_cast<unsigned __int128>(1) << (ifc.exponent - 1))) >> ifc.exponent);
    } else if (ifc.exponent >= 6) {
        const quint64 div = pow10(ifc.exponent - 6);
        // Rounds half up as well: with exponent 9 div is 1000, and 1500 units give 1 + 1 = 2.
        us = Wide(units / div + (units % div >= (div + 1) / 2 && div > 1));
    } else {
        us = Wide(units) * Wide(pow10(6 - ifc.exponent));
    }
    us += Wide(ifc.offsetSeconds) * 1000000;
    if (us < Wide(std::numeric_limits<qint64>::min()) || us > Wide(std::numeric_limits<qint64>::max()))
        return false;
    *out = qint64(us);
    return true;
}

PcapngReader::Result PcapngReader::packetBlock(quint32 type, const uchar *p, quint32 length, qint64 at,
                                               LogFrame *f)
{
    quint32 interface = 0;
    quint32 captured = 0;
    const uchar *data = nullptr;
    const uchar *opts = nullptr;
    const uchar *end = p + length - 4;
    if (type == kSimplePacket) {
        if (length < 16) {
            fail(at, tr("the packet block is too short (%1 bytes)").arg(length));
            return Stop;
        }
        data = p + 12;
        // A simple packet states only its original length, so the bytes present are limited by the
        // block here and by the interface's snap length further down.
        captured = qMin(u32(p + 8), quint32(end - data));
    } else {
        if (length < 32) {
            fail(at, tr("the packet block is too short (%1 bytes)").arg(length));
            return Stop;
        }
        // The old block has a 16-bit interface number where the enhanced one has 32 bits; the
        // fields used after it lie at the same offsets.
        interface = type == kEnhancedPacket ? u32(p + 8) : u16(p + 8);
        captured = u32(p + 20);
        data = p + 28;
        if (captured > quint32(end - data)) {
            fail(at, tr("captured length %1 runs past the block").arg(captured));
            return Stop;
        }
        opts = data + padded(captured);
        if (opts > end) opts = end;
    }
    if (interface >= quint32(m_interfaces.size())) {
        fail(at, tr("a packet of interface %1, which no block describes").arg(interface));
        return Stop;
    }
    const Interface &ifc = m_interfaces.at(interface);
    // Leaving here, before the time is converted, keeps m_lastUs to packets of CAN interfaces.
    if (!ifc.can) return NoFrame;
    if (type == kSimplePacket && ifc.snapLength > 0) captured = qMin(captured, ifc.snapLength);
    // A simple packet has no time of its own: it takes the last packet's.
    if (type != kSimplePacket && !timeUs(ifc, (quint64(u32(p + 12)) << 32) | u32(p + 16), &m_lastUs)) {
        fail(at, tr("the packet's time is out of range"));
        return Stop;
    }

    // m_lastUs is already set, so a frame skipped by canFrame() still gives its time to a
    // following simple packet.
    const Result r = canFrame(data, captured, at, f);
    if (r != GotFrame) return r;
    f->channel = ifc.channel;
    f->timeUs = m_lastUs;
    f->tx = false;
    if (opts) {
        const uchar *v;
        quint16 n;
        if (!findOption(opts, end, kPacketFlags, &v, &n)) {
            fail(at, tr("the block's options run past its end"));
            return Stop;
        }
        if (v && n >= 4) f->tx = (u32(v) & 3u) == kOutbound;
    }
    if (!m_haveStart) {
        m_startUs = f->timeUs;
        m_haveStart = true;
    }
    // Unsigned: the times of a damaged file may lie any distance apart.
    const quint64 since = quint64(f->timeUs) - quint64(m_startUs);
    // Counts units of 100 us, so a received frame 2500 us after the start gets 25. Sent frames and
    // those earlier than the start get 0.
    f->stamp = f->tx || f->timeUs < m_startUs ? 0 : quint32(since / 100);
    return GotFrame;
}

PcapngReader::Result PcapngReader::canFrame(const uchar *data, quint32 captured, qint64 at, LogFrame *f)
{
    if (captured < kCanHeaderBytes) {
        fail(at, tr("the CAN frame is cut short (%1 bytes)").arg(captured));
        return Stop;
    }
    // Identifier and flags in network byte order, whatever the section's.
    const quint32 word = qFromBigEndian<quint32>(data);
    const quint8 len = data[4];
    // Error frames, and the FD and XL frames a classic bus cannot carry, are not frames here.
    if ((word & kCanErr) || (len & kCanXlFrame) || captured > quint32(kCanFrameBytes) ||
        (data[5] & kCanFdFrame))
        return NoFrame;
    // Tested after the kinds above are sifted out, or a 64-byte FD frame would end the reading
    // instead of being stepped over.
    if (len > 8) {
        fail(at, tr("CAN frame length %1 is out of range").arg(len));
        return Stop;
    }
    f->extended = (word & kCanEff) != 0;
    f->remote = (word & kCanRtr) != 0;
    f->id = f->extended ? word & 0x1FFFFFFFu : word & 0x7FFu;
    f->len = len;
    memset(f->data, 0, sizeof f->data);
    // A remote frame may state a length without carrying data, so 8 captured bytes are enough for
    // it.
    if (!f->remote) {
        if (captured < kCanHeaderBytes + len) {
            fail(at, tr("the CAN frame is cut short (%1 bytes)").arg(captured));
            return Stop;
        }
        memcpy(f->data, data + kCanHeaderBytes, len);
    }
    return GotFrame;
}
