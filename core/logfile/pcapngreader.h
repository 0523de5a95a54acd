#ifndef PCAPNGREADER_H
#define PCAPNGREADER_H

#include "binarylogreader.h"

#include <QHash>
#include <QVector>

// Reads next-generation packet captures of Linux CAN frames (link type 227) in either byte
// order: section headers, interface descriptions (their names give the channels, their time
// resolution and offset the times), and enhanced, simple and old-style packet blocks. Packets
// of other link types, error frames, FD frames and unknown blocks are stepped over.
class PcapngReader : public BinaryLogReader
{
    Q_DECLARE_TR_FUNCTIONS(PcapngReader)

public:
    PcapngReader() : BinaryLogReader(LogWriter::Pcapng) {}

    // Blocks this reader looks into are believed up to this length; others are only skipped.
    static constexpr qint64 kMaxBlock = 16 * 1024 * 1024;

protected:
    bool readHeader() override;
    int readFrames(LogFrame *frames, int max) override;

private:
    struct Interface
    {
        bool can = false;
        quint8 channel = 0;
        quint32 snapLength = 0;
        bool binaryResolution = false; // units of 2^-exponent s, else 10^-exponent s
        quint8 exponent = 6;
        qint64 offsetSeconds = 0;
    };
    enum Result { NoFrame, GotFrame, Stop };

    Result nextBlock(LogFrame *frame);
    bool sectionHeader(const uchar *p, quint32 length, qint64 at);
    bool interfaceDescription(const uchar *p, quint32 length, qint64 at);
    // The packet blocks: enhanced (6), simple (3) and the old packet block (2).
    Result packetBlock(quint32 type, const uchar *p, quint32 length, qint64 at, LogFrame *f);
    // A Linux CAN frame of captured bytes at data.
    Result canFrame(const uchar *data, quint32 captured, qint64 at, LogFrame *f);
    // The first option of code among those from p to end (null if none); false if one runs
    // past end.
    bool findOption(const uchar *p, const uchar *end, quint16 code, const uchar **value,
                    quint16 *length) const;
    // False when the time lies beyond what 64 bits of microseconds hold.
    bool timeUs(const Interface &ifc, quint64 units, qint64 *out) const;
    int channelFor(const QByteArray &name, int index);

    quint16 u16(const uchar *p) const;
    quint32 u32(const uchar *p) const;

    bool m_bigEndian = false; // byte order of the current section
    bool m_haveStart = false;
    qint64 m_lastUs = 0;             // for simple packets, which carry no time
    QVector<Interface> m_interfaces; // of the current section
    QHash<QByteArray, int> m_channelOfName;
    quint32 m_channelsUsed[8] = {}; // a bit per channel 0..255
};

#endif
