#ifndef LOGREADER_H
#define LOGREADER_H

#include "logframe.h"
#include "logwriter.h"

#include <atomic>
#include <memory>
#include <QString>

// Reads the frames of a log file in one of the formats LogWriter writes, as other tools
// write them too. Streams: the file is read in blocks as frames are asked for, so a file of
// any size costs only the frames the caller keeps. Not thread-safe: one thread drives a
// reader (the loading thread), while another may read progress().
class LogReader
{
public:
    // A reader for the file's format: from its suffix, or, when the suffix says nothing, from
    // its first bytes. Null with *error set when the file cannot be opened or is of no format
    // we read.
    static std::unique_ptr<LogReader> open(const QString &path, QString *error);
    static std::unique_ptr<LogReader> create(LogWriter::Format format);

    virtual ~LogReader();

    LogWriter::Format format() const { return m_format; }

    // Opens the file and reads what precedes the first frame (header, start time).
    virtual bool openFile(const QString &path) = 0;
    // Reads up to max frames into frames. Returns how many; 0 at the end of the file or at
    // the first error (failed() then tells which). Frames before an error are returned by the
    // calls before it, so what a broken file holds up to its fault is kept.
    virtual int read(LogFrame *frames, int max) = 0;

    bool atEnd() const { return m_atEnd; }
    bool failed() const { return !m_error.isEmpty(); }
    // Names where the file went wrong: "Line 12: ..." for text formats, "Offset 4096: ..."
    // for binary ones.
    QString errorString() const { return m_error; }

    // Bytes of the file consumed so far and its size, for a progress bar.
    qint64 bytesRead() const { return m_bytesRead.load(); }
    qint64 size() const { return m_size.load(); }

    // The start of the log, microseconds since 1970 UTC: from the file's header where it has
    // one, else the first frame's time. Known after openFile() for formats with a header, and
    // after the first read() for the others.
    qint64 startUs() const { return m_startUs; }

protected:
    explicit LogReader(LogWriter::Format format) : m_format(format) {}

    LogWriter::Format m_format;
    QString m_error;
    bool m_atEnd = false;
    std::atomic<qint64> m_bytesRead{0};
    std::atomic<qint64> m_size{0};
    qint64 m_startUs = 0;
};

#endif
