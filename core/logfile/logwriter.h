#ifndef LOGWRITER_H
#define LOGWRITER_H

#include "logframe.h"

#include <memory>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// Writes frames to a log file in one of the formats other tools read. Frames are collected in
// blocks and each block goes to the file whole (one container in BLF), so that a file whose
// writing failed midway is cut back to its last complete block: every frame written before
// the failure stays readable. Not thread-safe: one thread drives a writer.
class LogWriter
{
public:
    enum Format { Csv, Candump, Asc, Blf, Pcapng };
    static constexpr int kFormatCount = 5;

    static std::unique_ptr<LogWriter> create(Format format);
    // "csv", "candump", "asc", "blf", "pcapng".
    static QString formatName(Format format);
    static bool formatFromName(const QString &name, Format *format);
    // The file name suffix of each format ("log" for candump); matched without case.
    static QString suffix(Format format);
    static bool formatFromPath(const QString &path, Format *format);

    virtual ~LogWriter();

    // Creates or truncates the file. startUs is the wall-clock time at which the capture
    // started (microseconds since 1970 UTC); channelCount the channels expected (0..n-1).
    // A path of "-" is standard output.
    bool open(const QString &path, qint64 startUs, int channelCount);
    // The interface name of each channel, for formats that name them ("can0" where none is given).
    void setChannelNames(const QStringList &names);
    QByteArray channelName(int channel) const;
    bool write(const LogFrame *frames, int count);
    // Puts every frame written so far into the file.
    bool flush();
    // Flushes, writes what ends the file and closes it. Returns false if anything failed.
    bool close();

    Format format() const { return m_format; }
    bool isOpen() const { return m_file.isOpen(); }
    bool failed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QString fileName() const { return m_file.fileName(); }
    qint64 framesWritten() const { return m_frames; } // frames in the file
    qint64 bytesWritten() const { return m_bytes; }   // size of the file
    // Frames of one channel in the file (channels from kMaxChannels on count as the last).
    qint64 framesWritten(int channel) const { return m_channelFrames[qBound(0, channel, kMaxChannels - 1)]; }
    static constexpr int kMaxChannels = 16;

protected:
    explicit LogWriter(Format format) : m_format(format) {}

    // What opens the file; called before the first frame (or at close for an empty capture),
    // when startUs() and channelCount() are known.
    virtual void header(QByteArray &out) { Q_UNUSED(out); }
    virtual void appendFrame(QByteArray &block, const LogFrame &frame) = 0;
    // What ends the file, after the last block.
    virtual void footer(QByteArray &out) { Q_UNUSED(out); }
    // Turns a block of appended frames into the bytes that go to the file.
    virtual bool encodeBlock(const QByteArray &block, int frames, QByteArray &out);
    // Uncompressed bytes collected before a block goes to the file.
    virtual int blockBytes() const { return 256 * 1024; }
    // Last words once the footer is in: BLF puts its totals into its header.
    virtual bool finish(QFile &file)
    {
        Q_UNUSED(file);
        return true;
    }

    // The start of the log, whole milliseconds (formats with relative times count from it).
    qint64 startUs() const { return m_startUs; }
    int channelCount() const { return m_channels; }
    // Microseconds of a frame since the start, never below 0.
    qint64 sinceStart(const LogFrame &f) const { return f.timeUs > m_startUs ? f.timeUs - m_startUs : 0; }
    bool writeRaw(const QByteArray &bytes);
    void setError(const QString &error);

private:
    QStringList m_channelNames;
    bool commit();
    bool startFile(qint64 firstFrameUs);

    Format m_format;
    QFile m_file;
    QString m_error;
    QByteArray m_block;
    QByteArray m_encoded;
    int m_blockFrames = 0;
    qint64 m_blockChannelFrames[kMaxChannels] = {};
    qint64 m_channelFrames[kMaxChannels] = {};
    qint64 m_frames = 0;
    qint64 m_bytes = 0;
    qint64 m_startUs = 0;
    int m_channels = 0;
    bool m_started = false;
};

#endif
