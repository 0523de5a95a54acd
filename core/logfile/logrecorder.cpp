/*
 * Writes frames to a log file from a thread of its own, so that push() only has to copy them into
 * a queue. run() swaps the queue out, merges it into a time-ordered list and writes what is older
 * than the reorder window. m_mutex guards the queue, the stop flag and the error text. While the
 * thread runs, the writer belongs to run() alone; stopRecording() releases it only after the
 * thread has ended.
 */
#include "logrecorder.h"

#include "logtimebase.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <limits>

LogRecorder::LogRecorder(QObject *parent) : QThread(parent) {}

LogRecorder::~LogRecorder()
{
    // The thread must have ended before the QThread object goes away, and its last frames are
    // written on the way.
    stopRecording();
}

bool LogRecorder::startRecording(const QString &path, LogWriter::Format format, qint64 startUs,
                                 int channelCount, const QStringList &channelNames)
{
    if (isRunning()) stopRecording();
    m_path = path;
    m_format = format;
    m_writer = LogWriter::create(format);
    m_writer->setChannelNames(channelNames);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_stop = false;
        m_error.clear();
    }
    m_failed = false;
    m_framesWritten = 0;
    m_bytesWritten = 0;
    m_framesIn = 0;
    m_dropped = 0;
    std::fill(std::begin(m_channelFrames), std::end(m_channelFrames), 0);
    if (!m_writer->open(path, startUs, channelCount)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = m_writer->errorString();
        m_writer.reset();
        return false;
    }
    // Set before start(), because run() clears it on failure and a later assignment could undo
    // that.
    m_recording = true;
    start();
    return true;
}

bool LogRecorder::stopRecording()
{
    // With no recording open, this repeats the outcome of the last one.
    if (!m_writer) return !m_failed.load();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so that the thread cannot miss it between testing its condition and
        // going to sleep.
        m_stop = true;
    }
    m_wake.notify_one();
    wait();
    m_recording = false;
    m_writer.reset();
    return !m_failed.load();
}

void LogRecorder::push(const LogFrame *frames, int count)
{
    if (count <= 0) return;
    m_framesIn.fetch_add(count);
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // run() reads m_stop and takes the queue under this same lock, so nothing can be added
        // after its final swap.
        if (m_stop || m_failed.load() || !m_recording.load()) {
            m_dropped.fetch_add(count);
            return;
        }
        // When the queue has room for 10 and 25 frames arrive, the first 10 are taken and 15 count
        // as dropped.
        const size_t room = m_queue.size() < kMaxQueued ? kMaxQueued - m_queue.size() : 0;
        const size_t take = qMin<size_t>(room, size_t(count));
        // The thread sleeps only while the queue is empty, so only the push that ends this state
        // has to wake it.
        wake = m_queue.empty();
        m_queue.insert(m_queue.end(), frames, frames + take);
        if (take < size_t(count)) m_dropped.fetch_add(qint64(count) - qint64(take));
    }
    if (wake) m_wake.notify_one();
}

QString LogRecorder::errorString() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void LogRecorder::run()
{
    using Clock = std::chrono::steady_clock;
    const auto byTime = [](const LogFrame &a, const LogFrame &b) { return a.timeUs < b.timeUs; };
    std::vector<LogFrame> batch;
    batch.reserve(4096);
    // Frames held back until no frame of another channel (or a sent one) can come before them
    // any more, in time order.
    std::vector<LogFrame> pending;
    pending.reserve(4096);
    Clock::time_point flushedAt = Clock::now();
    bool stop = false;
    bool ok = true;
    while (!stop && ok) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The deadline wakes the thread even when no frames arrive, so held-back frames still
            // get written and flushed.
            m_wake.wait_until(lock, flushedAt + std::chrono::milliseconds(kFlushMs),
                              [this] { return m_stop || !m_queue.empty(); });
            stop = m_stop;
            // Swapping keeps both vectors' storage: memory stays flat however long it runs.
            batch.swap(m_queue);
        }
        if (!batch.empty()) {
            // A stable sort keeps frames with equal times in the order they arrived.
            std::stable_sort(batch.begin(), batch.end(), byTime);
            const auto middle = pending.insert(pending.end(), batch.begin(), batch.end());
            // Both halves are sorted already, so merging is enough: 10, 30 and a new 20 become 10,
            // 20, 30. On equal times the frames held longer stay first.
            std::inplace_merge(pending.begin(), middle, pending.end(), byTime);
            batch.clear();
        }
        // What is older than the window goes to the file; at the end, everything. A queue
        // grown past its bound goes out at once, in order as far as it got.
        const qint64 cutoff = stop ? std::numeric_limits<qint64>::max() : logWallClockUs() - kReorderUs;
        // Finds the first frame later than the cutoff; a frame exactly at the cutoff is written.
        auto end = std::upper_bound(pending.begin(), pending.end(), cutoff,
                                    [](qint64 t, const LogFrame &f) { return t < f.timeUs; });
        if (pending.end() - end > std::ptrdiff_t(kMaxQueued))
            end = pending.end() - std::ptrdiff_t(kMaxQueued);
        if (end != pending.begin()) {
            ok = m_writer->write(pending.data(), int(end - pending.begin()));
            pending.erase(pending.begin(), end);
        }
        if (ok && Clock::now() - flushedAt >= std::chrono::milliseconds(kFlushMs)) {
            ok = m_writer->flush();
            flushedAt = Clock::now();
        }
        m_framesWritten = m_writer->framesWritten();
        m_bytesWritten = m_writer->bytesWritten();
    }
    // close() stands first so that it runs even after a failed write.
    ok = m_writer->close() && ok;
    // The counts are copied here because stopRecording() destroys the writer.
    for (int ch = 0; ch < LogWriter::kMaxChannels; ++ch)
        m_channelFrames[ch] = m_writer->framesWritten(ch);
    m_framesWritten = m_writer->framesWritten();
    m_bytesWritten = m_writer->bytesWritten();
    if (!ok) {
        QString error = m_writer->errorString();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_error = error;
            // Frames still queued or held back will not reach the file, so they count as dropped.
            m_dropped.fetch_add(qint64(m_queue.size() + pending.size()));
            m_queue.clear();
        }
        // Set after the error text, so whoever sees the failure finds its reason.
        m_failed = true;
        m_recording = false;
        emit failedSignal(error);
    }
}
