#include "logloader.h"

#include "logreader.h"
#include "ulbuffer.h"

#include <limits>
#include <QCoreApplication>
#include <QDateTime>
#include <vector>

namespace {

// Local milliseconds since midnight of a time, with the offset to local time looked up once
// per hour of the log rather than per frame.
class LocalClock
{
public:
    quint32 msecsOfDay(qint64 timeUs)
    {
        // Rounded down without an intermediate that could overflow near the ends of the range.
        const qint64 ms = timeUs / 1000 - (timeUs % 1000 < 0 ? 1 : 0);
        const qint64 hour = ms >= 0 ? ms / kHourMs : (ms - kHourMs + 1) / kHourMs;
        if (hour != m_hour) {
            m_hour = hour;
            m_offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc()) * 1000;
        }
        return quint32(((ms + m_offsetMs) % kDayMs + kDayMs) % kDayMs);
    }

private:
    static constexpr qint64 kHourMs = 3600000;
    static constexpr qint64 kDayMs = 24 * kHourMs;
    qint64 m_hour = std::numeric_limits<qint64>::min();
    qint64 m_offsetMs = 0;
};

} // namespace

LogLoader::LogLoader(const QString &path, QObject *parent) : QThread(parent), m_path(path) {}

LogLoader::~LogLoader()
{
    cancel();
    wait();
}

void LogLoader::run()
{
    load();
}

int LogLoader::percent() const
{
    const qint64 total = m_size.load();
    if (total <= 0) return isFinished() ? 100 : 0;
    return int(qBound(qint64(0), qint64(m_bytesRead.load() * 100 / total), qint64(100)));
}

QList<int> LogLoader::channels() const
{
    QMutexLocker lock(&m_channelMutex);
    QList<int> out;
    for (const auto &c : m_counts)
        out.append(c.first);
    return out;
}

qint64 LogLoader::frameCount(int channel) const
{
    QMutexLocker lock(&m_channelMutex);
    const auto it = m_counts.find(channel);
    return it == m_counts.end() ? 0 : it->second;
}

UlBuffer *LogLoader::buffer(int channel) const
{
    QMutexLocker lock(&m_channelMutex);
    const auto it = m_buffers.find(channel);
    return it == m_buffers.end() ? nullptr : it->second.get();
}

std::unique_ptr<UlBuffer> LogLoader::takeBuffer(int channel)
{
    QMutexLocker lock(&m_channelMutex);
    const auto it = m_buffers.find(channel);
    if (it == m_buffers.end()) return nullptr;
    std::unique_ptr<UlBuffer> b = std::move(it->second);
    m_buffers.erase(it);
    return b;
}

UlBuffer *LogLoader::bufferFor(int channel)
{
    QMutexLocker lock(&m_channelMutex);
    std::unique_ptr<UlBuffer> &b = m_buffers[channel];
    if (!b) {
        b = std::make_unique<UlBuffer>();
        b->setChannel(channel);
        m_counts[channel] = 0;
    }
    return b.get();
}

void LogLoader::load()
{
    QString error;
    std::unique_ptr<LogReader> reader = LogReader::open(m_path, &error);
    if (!reader) {
        m_error = error;
        return;
    }
    m_opened = true;
    m_format = reader->format();
    m_size = reader->size();
    m_bytesRead = reader->bytesRead();

    std::vector<LogFrame> batch(kBatchFrames);
    // Frames of a batch gathered per channel, so each store is locked once per batch.
    std::vector<std::vector<UlCanObj>> staged(256);
    std::vector<int> used;
    LocalClock clock;
    bool started = false;
    while (!m_cancel.load()) {
        const int n = reader->read(batch.data(), kBatchFrames);
        if (n > 0 && !started) {
            m_startUs = reader->startUs();
            started = true;
        }
        for (int i = 0; i < n; ++i) {
            const LogFrame &f = batch[size_t(i)];
            std::vector<UlCanObj> &s = staged[f.channel];
            if (s.empty()) {
                used.push_back(f.channel);
                s.reserve(kBatchFrames);
            }
            VCI_CAN_OBJ v{};
            v.ID = f.id;
            // Tenths of milliseconds since the start, as an adapter's stamp, plus one: never 0
            // (which would read as a frame without a stamp), and the same for every frame, so
            // the first interval is as exact as the others. Unsigned, as the times of a file
            // may lie any distance apart; past 2^32 the stamp wraps as an adapter's counter does.
            const quint64 since = f.timeUs > m_startUs ? (quint64(f.timeUs) - quint64(m_startUs)) / 100 : 0;
            v.TimeStamp = quint32(since + 1);
            v.TimeFlag = 1;
            v.RemoteFlag = f.remote ? 1 : 0;
            v.ExternFlag = f.extended ? 1 : 0;
            v.DataLen = f.len > 8 ? 8 : f.len;
            for (int k = 0; k < 8; ++k)
                v.Data[k] = f.data[k];
            UlCanObj obj;
            obj.set(v, f.tx, clock.msecsOfDay(f.timeUs));
            s.push_back(obj);
        }
        for (const int ch : used) {
            std::vector<UlCanObj> &s = staged[size_t(ch)];
            const int stored = bufferFor(ch)->appendStored(s.data(), int(s.size()));
            {
                QMutexLocker lock(&m_channelMutex);
                m_counts[ch] += stored;
            }
            m_frames += stored;
            if (stored < int(s.size()) && m_error.isEmpty())
                m_error = QCoreApplication::translate("LogLoader",
                                                      "Channel %1 holds more frames than can be shown; "
                                                      "the first %2 are loaded.")
                              .arg(ch)
                              .arg(m_counts[ch]);
            s.clear();
        }
        used.clear();
        m_bytesRead = reader->bytesRead();
        if (n == 0 || !m_error.isEmpty()) break;
    }
    if (!m_error.isEmpty()) return;
    if (reader->failed())
        m_error = reader->errorString();
    else if (!reader->atEnd() && m_cancel.load())
        m_cancelled = true;
}
