#ifndef LOGRECORDER_H
#define LOGRECORDER_H

#include "logwriter.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <QThread>
#include <vector>

// Streams frames to a log file from a thread of its own, so that whoever produces them (a
// receive thread, the send thread, a command-line read loop) only copies them into a queue.
// The file is in time order: frames wait kReorderUs behind the PC clock, time enough for every
// channel's reader to hand over what it has seen, and are merged by time.
// What the file holds is flushed at least every kFlushMs. A write failure stops the
// recording: the file is cut back to its last complete block and closed, failedSignal()
// carries the reason, and later frames are counted as dropped.
class LogRecorder : public QThread
{
    Q_OBJECT
public:
    static constexpr int kFlushMs = 250;
    static constexpr qint64 kReorderUs = 1000000;
    // Frames queued beyond this are dropped and counted (32 MiB of queue).
    static constexpr size_t kMaxQueued = 1u << 20;

    explicit LogRecorder(QObject *parent = nullptr);
    ~LogRecorder() override;

    // Opens the file (in the caller's thread, so that a file that cannot be made is known at
    // once) and starts the writing thread. False with errorString() when the file cannot be made.
    // channelNames name the channels' interfaces in formats that carry them.
    bool startRecording(const QString &path, LogWriter::Format format, qint64 startUs, int channelCount,
                        const QStringList &channelNames = {});
    // Writes what is queued, ends the file and waits for the thread. False if the file is not
    // complete (errorString() says why).
    bool stopRecording();

    // Any thread.
    void push(const LogFrame *frames, int count);

    bool isRecording() const { return m_recording.load(); }
    QString fileName() const { return m_path; }
    LogWriter::Format format() const { return m_format; }
    qint64 framesWritten() const { return m_framesWritten.load(); }
    qint64 bytesWritten() const { return m_bytesWritten.load(); }
    // Frames of one channel in the file, once the recording has stopped.
    qint64 framesWritten(int channel) const
    {
        return m_channelFrames[qBound(0, channel, LogWriter::kMaxChannels - 1)];
    }
    qint64 framesReceived() const { return m_framesIn.load(); } // pushed, dropped ones included
    qint64 dropped() const { return m_dropped.load(); }
    bool failed() const { return m_failed.load(); }
    QString errorString() const;

signals:
    // A write failed; the recording has stopped.
    void failedSignal(const QString &error);

protected:
    void run() override;

private:
    std::unique_ptr<LogWriter> m_writer;
    QString m_path;
    LogWriter::Format m_format = LogWriter::Csv;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<LogFrame> m_queue;
    bool m_stop = false;
    QString m_error;
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_failed{false};
    std::atomic<qint64> m_framesWritten{0};
    std::atomic<qint64> m_bytesWritten{0};
    std::atomic<qint64> m_framesIn{0};
    std::atomic<qint64> m_dropped{0};
    qint64 m_channelFrames[LogWriter::kMaxChannels] = {};
};

#endif
