#ifndef BLFREADER_H
#define BLFREADER_H

#include "binarylogreader.h"

// Reads the binary log of the common bus analysers as our writer and others write it: the
// "LOGG" file header with its start time, then objects, mostly log containers (zlib-compressed
// or stored) whose objects may run on into the next container. CAN messages (types 1 and 86)
// become frames; every other object is stepped over by its size.
class BlfReader : public BinaryLogReader
{
    Q_DECLARE_TR_FUNCTIONS(BlfReader)

public:
    BlfReader();
    ~BlfReader() override;

    // No length field is believed beyond these.
    static constexpr qint64 kMaxHeader = 64 * 1024;
    static constexpr qint64 kMaxContainer = 64 * 1024 * 1024;
    static constexpr qint64 kMaxObject = 64 * 1024 * 1024;

protected:
    bool readHeader() override;
    int readFrames(LogFrame *frames, int max) override;

private:
    enum Parsed { Frame, Skipped, Damaged };
    // One whole object of size bytes at p; a CAN message fills *frame. Damaged sets *why.
    Parsed parseObject(const uchar *p, quint32 size, LogFrame *frame, QString *why) const;
    // The next object at the top of the file; a container's objects go to m_data. False at
    // the end of the file or at a fault.
    bool nextFileObject(LogFrame *frame, bool *gotFrame);
    bool loadContainer(const uchar *p, quint32 size, qint64 at);
    bool inflateInto(const uchar *src, qint64 srcLen, qint64 dst, qint64 declared);
    // File offset of the container the byte m_data[index] came from.
    qint64 containerOf(qint64 index) const { return index < m_newStart ? m_carryOffset : m_containerOffset; }

    QByteArray m_data;     // objects unpacked from containers
    qint64 m_dataPos = 0;  // the first not yet read
    qint64 m_dataLen = 0;  // bytes held
    qint64 m_newStart = 0; // where the last container's objects begin; before it, carried over
    qint64 m_carryOffset = 0;
    qint64 m_containerOffset = 0;
    std::unique_ptr<struct z_stream_s> m_zlib;
};

#endif
