#include "savethread.h"

#include "csvline.h"
#include "localclock.h"
#include "logtimebase.h"
#include "ulbuffer.h"
#include "ulglobalset.h"

#include <QFile>

saveThread::saveThread(QObject *parent, int channel, QString fileName)
    : UThread(parent), m_channel(channel), m_fileName(std::move(fileName))
{
}

void saveThread::run()
{
    beginRun();
    m_error.clear();
    if (m_format != LogWriter::Csv) {
        saveLog();
        return;
    }

    QFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        m_error = file.errorString();
        return;
    }

    UlBuffer &buffer = UlBuffer::instance(m_channel);
    const UlGlobalSet &global = UlGlobalSet::instance();
    const UlChannelOptions &options = global.channel[m_channel];

    // Frames that arrive during the save are not written.
    const int n = buffer.count();
    if (n == 0) return;

    // Lines are collected and written in large blocks, not flushed one by one; a stop
    // still leaves only complete lines, since a block always ends with a line end.
    constexpr int kBlock = 1 << 20;
    QByteArray block;
    block.reserve(kBlock + 4096);
    block += csvline::header(global.idFormat.load() == UlGlobalSet::IdAlignLeft).toUtf8();
    block += '\n';

    const csvline::Words words = csvline::Words::translated();
    csvline::Base base;
    bool ok = true;
    for (int i = 0; ok && m_bRunning.load(); ++i) {
        if (i == n || i % kStatusStep == 0) emit statusSignal(i);
        if (i == n) break;
        const CanObjStr frame = buffer.getFrame(i);
        // The buffer was emptied meanwhile: there is nothing left to write.
        if (frame.index.isEmpty()) break;
        csvline::Settings s;
        s.leftAligned = global.idFormat.load() == UlGlobalSet::IdAlignLeft;
        s.comparative = options.timeMode.load() == 1;
        s.hex = options.numberBase.load() != 0;
        csvline::appendLine(block, frame, s, base, words);
        if (block.size() >= kBlock) {
            ok = file.write(block) == block.size();
            block.truncate(0);
        }
    }
    if (ok && !block.isEmpty()) ok = file.write(block) == block.size();
    if (!ok || !file.flush()) m_error = file.errorString();
    file.close();
    if (m_error.isEmpty() && file.error() != QFileDevice::NoError) m_error = file.errorString();
}

// The buffer keeps the PC time of each frame as the time of day; the day is the save's, or
// the one before for times later than now (a capture that ran over midnight).
static qint64 storedFrameUs(const UlCanObj &obj, qint64 midnightUs, int nowMs)
{
    const qint64 ms = obj.msecs();
    const qint64 dayUs = 86400000000LL;
    return midnightUs + ms * 1000 - (ms > nowMs + 60000 ? dayUs : 0);
}

// A time of day (on the day of midnightUs) moved to the day that puts it nearest to nearUs.
static qint64 nearestDayUs(qint64 us, qint64 nearUs)
{
    const qint64 dayUs = 86400000000LL;
    while (us - nearUs > dayUs / 2)
        us -= dayUs;
    while (nearUs - us > dayUs / 2)
        us += dayUs;
    return us;
}

void saveThread::saveLog()
{
    std::unique_ptr<LogWriter> writer = LogWriter::create(m_format);
    UlBuffer &buffer = UlBuffer::instance(m_channel);
    const int n = buffer.count();
    const qint64 nowUs = logWallClockUs();
    const int nowMs = int(localMsecsSinceMidnight());
    const qint64 midnightUs = nowUs - qint64(nowMs) * 1000 - nowUs % 1000;

    UlCanObj obj;
    qint64 startUs = nowUs;
    if (n > 0 && buffer.getObj(0, obj)) startUs = storedFrameUs(obj, midnightUs, nowMs);
    if (!writer->open(m_fileName, startUs, m_channel + 1)) {
        m_error = writer->errorString();
        return;
    }
    constexpr int kBatch = 256;
    LogFrame batch[kBatch];
    int k = 0;
    bool ok = true;
    for (int i = 0; ok && m_bRunning.load(); ++i) {
        if (i == n || i % kStatusStep == 0) emit statusSignal(i);
        if (i == n) break;
        // The buffer was emptied meanwhile: there is nothing left to write.
        if (!buffer.getObj(i, obj)) break;
        const bool sent = obj.isSend();
        // A received frame at the time the table shows for it: the adapter's clock, shared by
        // the adapter's channels; a sent one at its PC time.
        qint64 us = storedFrameUs(obj, midnightUs, nowMs);
        const qint64 adapter10 = sent ? -1 : buffer.frameTimes(i, false).adapterTime;
        if (adapter10 >= 0) us = nearestDayUs(midnightUs + adapter10 * 100, us);
        batch[k++] = LogFrame::fromVci(obj.frame, m_channel, sent, us);
        if (k == kBatch) {
            ok = writer->write(batch, k);
            k = 0;
        }
    }
    if (ok && k > 0) writer->write(batch, k);
    if (!writer->close()) m_error = writer->errorString();
}
