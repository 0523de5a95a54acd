#ifndef LOGLOADER_H
#define LOGLOADER_H

#include "logwriter.h"

#include <atomic>
#include <map>
#include <memory>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

class UlBuffer;

// Loads a log file into the store of an opened log: one UlBuffer per channel found in the
// file, created as the channels appear, each holding every frame of its channel (not bound by
// the live buffer size). Runs in its own thread (start()), or in the caller's (load()).
// Streams: the file is read in batches, so memory is the store and one batch.
//
// Each frame becomes a UlCanObj: its fields from the file, TimeStamp = time since the log's
// start in 0.1 ms units plus 1 (never 0), clock = local ms since midnight of its time, with the
// send flag for frames the analyser sent.
//
// Progress and cancel may be used from any thread while loading; the results once finished()
// is emitted (or load() returned).
class LogLoader : public QThread
{
    Q_OBJECT
public:
    static constexpr int kBatchFrames = 4096;

    explicit LogLoader(const QString &path, QObject *parent = nullptr);
    // Cancels a running load and waits for it.
    ~LogLoader() override;

    QString path() const { return m_path; }

    // Reads the whole file in the calling thread; run() calls it.
    void load();

    // Stops the load within one batch; what was read so far stays.
    void cancel() { m_cancel = true; }
    bool wasCancelled() const { return m_cancelled.load(); }

    // Progress while loading: bytes of the file read and its size, and frames stored.
    qint64 bytesRead() const { return m_bytesRead.load(); }
    qint64 size() const { return m_size.load(); }
    int percent() const;
    qint64 framesLoaded() const { return m_frames.load(); }

    // Results.
    // False when the file could not be opened or is of no format we read (errorString() says
    // why); nothing was loaded then.
    bool opened() const { return m_opened; }
    // The file could not be opened, or broke midway ("Line 12: ..."; the frames before the
    // fault are loaded). Empty after a load that read the whole file, or was cancelled.
    QString errorString() const { return m_error; }
    bool failed() const { return !m_error.isEmpty(); }
    LogWriter::Format format() const { return m_format; }
    // The log's start, microseconds since 1970 UTC (the origin of the stored time stamps).
    qint64 startUs() const { return m_startUs; }

    // Channel numbers found in the file (from 0), ascending. Safe while loading too.
    QList<int> channels() const;
    // Frames stored for a channel; the whole file's with no argument.
    qint64 frameCount(int channel) const;
    qint64 frameCount() const { return m_frames.load(); }
    // A channel's store, owned by the loader until taken; null for a channel not in the file.
    UlBuffer *buffer(int channel) const;
    std::unique_ptr<UlBuffer> takeBuffer(int channel);

protected:
    void run() override;

private:
    UlBuffer *bufferFor(int channel);

    const QString m_path;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<qint64> m_bytesRead{0};
    std::atomic<qint64> m_size{0};
    std::atomic<qint64> m_frames{0};
    bool m_opened = false;
    QString m_error;
    LogWriter::Format m_format = LogWriter::Csv;
    qint64 m_startUs = 0;
    mutable QMutex m_channelMutex; // guards the map below (the buffers lock themselves)
    std::map<int, std::unique_ptr<UlBuffer>> m_buffers;
    std::map<int, qint64> m_counts;
};

#endif
