#ifndef PCAPNGWRITER_H
#define PCAPNGWRITER_H

#include "logwriter.h"

#include <QVector>

// The next-generation packet capture format: a section header, one interface description
// per CAN channel ("canN", link type 227, the Linux CAN frame: identifier with its flags in
// network byte order, length, three reserved bytes, eight data bytes) and one enhanced packet
// block per frame, with microsecond wall-clock times and the direction (inbound for received
// frames, outbound for frames the analyser sent).
class PcapngWriter : public LogWriter
{
public:
    PcapngWriter() : LogWriter(Pcapng) {}

protected:
    void header(QByteArray &out) override;
    void appendFrame(QByteArray &block, const LogFrame &frame) override;

private:
    void appendInterface(QByteArray &out, int channel) const;
    // Interface number of a channel; a channel not described yet gets its description now.
    quint32 interfaceOf(QByteArray &block, int channel);

    QVector<int> m_interfaceOfChannel; // -1: none yet
    int m_interfaces = 0;
};

#endif
