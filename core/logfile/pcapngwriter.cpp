/*
 * Writes frames as PCAP-NG blocks whose own fields are in the machine's byte order. header() emits
 * the section header and one interface description per expected channel; appendFrame() then adds
 * one packet block per frame. interfaceOf() links the two: it maps a channel to the number of its
 * description, which is its position among those written, so a description must enter the output
 * before the first packet that names it.
 */
#include "pcapngwriter.h"
#include "pcapngformat.h"

#include <cstring>

namespace {
using namespace pcapng;
constexpr quint16 kOptUserAppl = 4;
// Fixed fields 28, the CAN frame 16, the flags option 8, the end of options 4 and the closing
// length 4 make 60. appendFrame() must fill exactly this many.
constexpr int kPacketBlockBytes = 28 + kCanFrameBytes + 8 + 4 + 4;

inline char *put16(char *p, quint16 v)
{
    memcpy(p, &v, 2); // host order: the byte-order magic says which
    return p + 2;
}
inline char *put32(char *p, quint32 v)
{
    memcpy(p, &v, 4);
    return p + 4;
}

void appendOption(QByteArray &out, quint16 code, const QByteArray &value)
{
    char h[4];
    put16(h, code);
    put16(h + 2, quint16(value.size()));
    out.append(h, 4);
    out += value;
    // Pads the value to a multiple of four: one byte gets 3 zeros, four get none.
    out.append((4 - value.size() % 4) % 4, '\0');
}

// Wraps a block body with its type and the total length at both ends.
void appendBlock(QByteArray &out, quint32 type, const QByteArray &body)
{
    char h[8];
    const quint32 total = quint32(body.size() + 12);
    put32(put32(h, type), total);
    out.append(h, 8);
    out += body;
    put32(h, total);
    out.append(h, 4);
}
} // namespace

void PcapngWriter::appendInterface(QByteArray &out, int channel) const
{
    QByteArray body;
    char h[8];
    put32(put16(put16(h, kLinkTypeSocketCan), 0), 0); // link type, reserved, no snap limit
    body.append(h, 8);
    appendOption(body, kIfName, channelName(channel));
    appendOption(body, kIfTsResol, QByteArray(1, char(6))); // microseconds
    appendOption(body, kOptEnd, QByteArray());
    appendBlock(out, kInterfaceDescription, body);
}

void PcapngWriter::header(QByteArray &out)
{
    QByteArray body;
    char h[16];
    char *p = put32(h, kByteOrderMagic);
    p = put16(p, 1);
    p = put16(p, 0);
    memset(p, 0xFF, 8); // section length not given
    body.append(h, 16);
    appendOption(body, kOptUserAppl, "Trellmon");
    appendOption(body, kOptEnd, QByteArray());
    appendBlock(out, kSectionHeader, body);

    m_interfaceOfChannel.clear();
    m_interfaces = 0;
    for (int ch = 0; ch < channelCount(); ++ch)
        interfaceOf(out, ch);
}

// A channel first seen in a frame gets the next number, and its description goes into the block
// ahead of that frame: after channels 0 and 1, a frame of channel 5 makes interface 2, while
// channels 2 to 4 stay at -1.
quint32 PcapngWriter::interfaceOf(QByteArray &block, int channel)
{
    if (channel >= m_interfaceOfChannel.size()) m_interfaceOfChannel.resize(channel + 1, -1);
    int &id = m_interfaceOfChannel[channel];
    if (id < 0) {
        appendInterface(block, channel);
        id = m_interfaces++;
    }
    return quint32(id);
}

void PcapngWriter::appendFrame(QByteArray &block, const LogFrame &f)
{
    const quint32 interface = interfaceOf(block, f.channel);
    char b[kPacketBlockBytes];
    char *p = put32(b, kEnhancedPacket);
    p = put32(p, kPacketBlockBytes);
    p = put32(p, interface);
    // The field is unsigned, so a time before 1970 is written as 0.
    const quint64 t = f.timeUs < 0 ? 0 : quint64(f.timeUs);
    p = put32(p, quint32(t >> 32));
    p = put32(p, quint32(t));
    p = put32(p, kCanFrameBytes);
    p = put32(p, kCanFrameBytes);
    // The Linux CAN frame; its identifier word is big-endian in this link type.
    const quint32 id = f.extended ? (f.id & 0x1FFFFFFFu) | kCanEff : f.id & 0x7FFu;
    const quint32 word = id | (f.remote ? kCanRtr : 0);
    *p++ = char(word >> 24);
    *p++ = char(word >> 16);
    *p++ = char(word >> 8);
    *p++ = char(word);
    *p++ = char(f.len);
    *p++ = 0;
    *p++ = 0;
    *p++ = 0;
    // Eight data bytes are written whatever the length, with zeros for those not in use, to keep
    // the block's size fixed.
    for (int i = 0; i < 8; ++i)
        *p++ = char(f.remote || i >= f.len ? 0 : f.data[i]);
    p = put16(p, kPacketFlags);
    p = put16(p, 4);
    p = put32(p, f.tx ? kOutbound : kInbound);
    p = put32(p, 0); // end of options
    put32(p, kPacketBlockBytes);
    block.append(b, kPacketBlockBytes);
}
