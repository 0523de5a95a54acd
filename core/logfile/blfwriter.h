#ifndef BLFWRITER_H
#define BLFWRITER_H

#include "logwriter.h"

// The binary log of the common bus analysers: a 144-byte file header ("LOGG", the start time,
// totals), then log containers ("LOBJ" objects of type 10) holding zlib-compressed CAN_MESSAGE
// objects (type 1) with nanosecond times since the start. Each block is one container, so a
// file cut back to its last complete block is a valid file.
class BlfWriter : public LogWriter
{
public:
    BlfWriter() : LogWriter(Blf) {}

    static constexpr int kFileHeaderSize = 144;
    static constexpr int kCanMessageSize = 48;
    static constexpr int kContainerHeaderSize = 32;

protected:
    void header(QByteArray &out) override;
    void appendFrame(QByteArray &block, const LogFrame &frame) override;
    bool encodeBlock(const QByteArray &block, int frames, QByteArray &out) override;
    int blockBytes() const override { return 128 * 1024; }
    bool finish(QFile &file) override;

private:
    QByteArray fileHeader() const;

    qint64 m_lastUs = 0;
    qint64 m_containers = 0;
};

#endif
