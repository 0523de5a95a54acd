#include "replayengine.h"

#include "candata.h"
#include "ulbuffer.h"
#include "ulpipe.h"

#include <cmath>

namespace {
using Clock = std::chrono::steady_clock;
const int kPipeHighWater = 10; // entries queued ahead of the write thread
const int kBatch = 100;        // frames in one entry when catching up or playing back to back
} // namespace

ReplayEngine::ReplayEngine(UlBuffer *source, int channel, QObject *parent)
    : UThread(parent), m_source(source), m_channel(channel & 3)
{
}

void ReplayEngine::setOptions(const ReplayOptions &options)
{
    m_options = options;
    if (!(m_options.speed > 0) || !std::isfinite(m_options.speed)) m_options.speed = 1.0;
}

void ReplayEngine::wakeUp()
{
    UlPipe::instance(m_channel).wakeAll();
}

bool ReplayEngine::flush(CanData &batch)
{
    if (batch.isEmpty()) return true;
    batch.queue.last().groupEndFlag = true;
    UlPipe &pipe = UlPipe::instance(m_channel);
    pipe.push(batch);
    m_sent.fetch_add(batch.size());
    batch.clear();
    while (pipe.count() > kPipeHighWater) {
        if (!m_bRunning) return false;
        pipe.waitForRoom(kPipeHighWater, 100);
    }
    return true;
}

bool ReplayEngine::playPass(Clock::time_point &anchor, bool *any)
{
    const bool timed = m_options.timing != ReplayOptions::AsFast;
    const double speed = m_options.timing == ReplayOptions::Scaled ? m_options.speed : 1.0;
    const int total = m_total.load();
    CanData batch;
    bool started = false;
    uint32_t previous = 0;
    double elapsedTicks = 0; // 0.1 ms units of the recording since this pass's first frame
    Clock::time_point due = anchor;

    for (int i = 0; i < total; ++i) {
        if (!m_bRunning) return false;
        m_position = i + 1;
        // A live buffer drops its oldest frames as it fills: indices move down by as many.
        const long long index = i - (m_source->evicted() - m_evictedAtStart);
        UlCanObj stored;
        if (index < 0 || !m_source->getObj(int(index), stored)) continue;
        const VCI_CAN_OBJ &f = stored.frame;
        if (!stored.hasStamp()) continue; // sent by the analyser: no time of its own
        if (!m_options.ids.isEmpty() && !m_options.ids.contains(f.ID)) continue;

        if (started) {
            // Stamps that go back (an adapter reset mid-log) send the frame at once.
            const long long step = (long long)f.TimeStamp - (long long)previous;
            if (step > 0) elapsedTicks += double(step);
        }
        started = true;
        previous = f.TimeStamp;

        CanObj frame;
        frame.ID = f.ID;
        frame.SendType = m_options.sendType;
        frame.RemoteFlag = f.RemoteFlag;
        frame.ExternFlag = f.ExternFlag;
        frame.DataLen = f.DataLen > 8 ? 8 : f.DataLen;
        std::copy(std::begin(f.Data), std::end(f.Data), std::begin(frame.Data));

        if (timed) {
            // Due times count from the pass's start, not from the previous frame, so late
            // wake-ups do not add up.
            due = anchor + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double, std::micro>(elapsedTicks * 100.0 / speed));
            if (due > Clock::now()) {
                if (!flush(batch)) return false;
                if (!sleepUnlessStopped(due)) return false;
                batch.push(frame);
                if (!flush(batch)) return false;
            } else {
                // Behind (or the same instant): frames that are due go out together.
                batch.push(frame);
                if (batch.size() >= kBatch && !flush(batch)) return false;
            }
        } else {
            batch.push(frame);
            if (batch.size() >= kBatch && !flush(batch)) return false;
        }
        *any = true;
    }
    if (!flush(batch)) return false;
    // The next pass starts where this one ended.
    if (timed) anchor = due;
    return m_bRunning;
}

void ReplayEngine::run()
{
    m_completed = false;
    m_sent = 0;
    m_passes = 0;
    m_position = 0;
    beginRun();
    if (!m_source) return;
    m_evictedAtStart = m_source->evicted();
    m_total = m_source->count();

    Clock::time_point anchor = Clock::now();
    bool ok = true;
    for (;;) {
        bool any = false;
        ok = playPass(anchor, &any);
        if (!ok) break;
        m_passes.fetch_add(1);
        // A pass that sent nothing would loop without end.
        if (!m_options.loop || !any) break;
    }
    UlPipe &pipe = UlPipe::instance(m_channel);
    if (!ok) {
        // Stopped: what is still queued is not sent.
        pipe.clear();
        return;
    }
    // Done once the write thread has taken everything.
    while (m_bRunning && !pipe.isEmpty())
        pipe.waitForRoom(0, 100);
    m_completed = m_bRunning.load();
}
