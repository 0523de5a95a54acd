#include "taskthread.h"

#include "frametext.h"
#include "ulglobalset.h"
#include "ulpipe.h"
#include <QMutexLocker>
#include <vector>

taskThread::taskThread(unsigned long channel) : UThread(), m_channel(channel) {}

taskThread::taskThread(QObject *parent, unsigned long channel) : UThread(parent), m_channel(channel) {}

void taskThread::setTaskQueue(taskQueue &queue)
{
    {
        QMutexLocker lock(&m_mutex);
        m_queue = queue;
        ++m_generation;
    }
    wake();
}

void taskThread::clearAll()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    ++m_generation;
}

void taskThread::wakeUp()
{
    UlPipe::instance(static_cast<int>(m_channel)).wakeAll();
}

bool taskThread::isCycling() const
{
    return m_page.load() != 0 &&
           UlGlobalSet::instance().channel[m_channel & 3].sendStrategy.load() == Recyclable;
}

bool taskThread::isConcurrent() const
{
    return m_page.load() != 0 &&
           UlGlobalSet::instance().channel[m_channel & 3].sendStrategy.load() == Concurrent;
}

void taskThread::run()
{
    int initialCount;
    {
        QMutexLocker lock(&m_mutex);
        initialCount = static_cast<int>(m_queue.size());
    }
    int tasksDone = 0;
    beginRun();
    UlPipe::instance(static_cast<int>(m_channel)).clear(); // nothing left from an earlier send
    emit changeStatus();
    emit startSignal();

    while (m_bRunning) {
        const unsigned seen = wakeSequence();
        bool empty;
        {
            QMutexLocker lock(&m_mutex);
            empty = m_queue.isEmpty();
        }
        if (empty) {
            // Idle until setTaskQueue or a stop.
            waitWake(seen, std::chrono::steady_clock::now() + std::chrono::seconds(1));
            continue;
        }
        if (isConcurrent()) {
            taskQueue snapshot;
            unsigned generation;
            {
                QMutexLocker lock(&m_mutex);
                snapshot = m_queue;
                generation = m_generation.load();
            }
            const Outcome outcome = runConcurrent(snapshot, generation);
            if (outcome == Outcome::Stopped) break;
            if (outcome == Outcome::Done) {
                QMutexLocker lock(&m_mutex);
                if (m_generation.load() == generation) m_queue.clear();
            }
            continue;
        }
        for (int i = 0;; ++i) {
            taskObj task;
            {
                QMutexLocker lock(&m_mutex);
                if (i >= m_queue.size()) break;
                task = m_queue.at(i);
            }
            if (!runTask(task, initialCount, tasksDone)) {
                m_page = -1;
                return;
            }
            ++tasksDone;
        }
        if (!isCycling()) {
            QMutexLocker lock(&m_mutex);
            m_queue.clear();
        }
    }
    m_page = -1;
}

bool taskThread::buildBurst(CanObj &frame, uint32_t &aligned, const taskObj &task, bool tail, CanData &burst)
{
    const int frames = task.frames;
    for (int j = 0; j < frames; ++j) {
        if (!m_bRunning) return false; // the partly built burst is dropped
        const int idFormat = UlGlobalSet::instance().idFormat.load();
        frame.groupEndFlag = (j == frames - 1);
        frame.tailFlag = tail && j == frames - 1;
        if (idFormat == UlGlobalSet::IdAlignLeft)
            frame.ID = frametext::fromLeftAligned(aligned, frame.ExternFlag == 1);
        burst.push(frame);
        if (task.idRule == 1) increaseId(frame, aligned, idFormat);
        if (task.dataRule == 1) increaseData(frame);
    }
    frame.tailFlag = false;
    frame.groupEndFlag = false;
    return true;
}

bool taskThread::pushBurst(const CanData &burst)
{
    UlPipe &pipe = UlPipe::instance(static_cast<int>(m_channel));
    pipe.push(burst);
    // Back-pressure: the write thread wakes us as it drains.
    while (pipe.count() > kPipeHighWater) {
        if (!m_bRunning) return false;
        pipe.waitForRoom(kPipeHighWater, 100);
    }
    return true;
}

static bool hasTemplate(const taskObj &task)
{
    return task.size() > 0 && !task.groups.first().isEmpty();
}

bool taskThread::runTask(const taskObj &task, int initialCount, int tasksDone)
{
    if (!hasTemplate(task)) return m_bRunning; // no template: nothing to send
    CanObj frame = task.groups.first().queue.first();
    frame.tailFlag = false;
    frame.groupEndFlag = false;
    uint32_t aligned = frame.ID; // the running identifier in left-aligned form
    m_carry = false;
    const int times = task.times;
    using Clock = std::chrono::steady_clock;
    Clock::time_point pushedAt{};

    for (int k = 0; k < times; ++k) {
        if (!m_bRunning) return false;
        CanData burst;
        const bool tail = !isCycling() && tasksDone == initialCount - 1 && k == times - 1;
        if (!buildBurst(frame, aligned, task, tail, burst)) return false;
        if (!pushBurst(burst)) return false;
        if (task.interval > 0) {
            // The pause runs from when this push was due, not from when it finished, so the
            // time spent building and queuing does not stretch every period. A push that fell
            // behind (a full pipe) starts the count afresh instead of catching up in a burst.
            const Clock::time_point now = Clock::now();
            const Clock::duration interval = std::chrono::milliseconds(task.interval);
            pushedAt = (k == 0 || now - pushedAt > interval + interval) ? now : pushedAt + interval;
            if (!sleepUnlessStopped(pushedAt + interval)) return false;
        }
    }
    return m_bRunning;
}

taskThread::Outcome taskThread::runConcurrent(const taskQueue &queue, unsigned generation)
{
    using Clock = std::chrono::steady_clock;
    struct Row
    {
        taskObj task;
        CanObj frame;
        uint32_t aligned = 0;
        bool carry = false;
        int done = 0; // repetitions queued
        Clock::time_point due;
    };
    // Every row starts at the same instant; each keeps its own deadline, counted from that
    // instant by whole intervals, so late wake-ups do not add up over a long run.
    const Clock::time_point start = Clock::now();
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(queue.size()));
    for (const taskObj &task : queue) {
        if (!hasTemplate(task) || task.frames < 1 || task.times < 1) continue;
        Row row;
        row.task = task;
        row.frame = task.groups.first().queue.first();
        row.frame.tailFlag = false;
        row.frame.groupEndFlag = false;
        row.aligned = row.frame.ID;
        row.due = start;
        rows.push_back(row);
    }
    int unfinished = static_cast<int>(rows.size());

    while (unfinished > 0) {
        if (!m_bRunning) return Outcome::Stopped;
        if (m_generation.load() != generation) return Outcome::Replaced;
        auto earliest = [&rows]() -> Row * {
            Row *next = nullptr;
            for (Row &row : rows) {
                if (row.done < row.task.times && (!next || row.due < next->due)) next = &row;
            }
            return next;
        };
        if (earliest()->due > Clock::now()) {
            if (!sleepUnlessStopped(earliest()->due)) return Outcome::Stopped;
            continue; // the queue may have been replaced meanwhile
        }
        // Rows due at the same moment go out in one transmit, back to back on the bus, rather
        // than each behind the others' round trips to the adapter.
        const Clock::time_point now = Clock::now();
        CanData entry;
        for (Row *row = earliest(); row && row->due <= now; row = earliest()) {
            if (!entry.isEmpty() && entry.size() + row->task.frames > kEntryFrames) break;
            const bool lastOfRow = row->done == row->task.times - 1;
            m_carry = row->carry;
            if (!buildBurst(row->frame, row->aligned, row->task, lastOfRow && unfinished == 1, entry))
                return Outcome::Stopped;
            row->carry = m_carry;
            ++row->done;
            if (lastOfRow && --unfinished == 0) break;
            if (row->task.interval <= 0) {
                row->due = now + std::chrono::microseconds(1); // next round, not this one again
            } else {
                const Clock::duration interval = std::chrono::milliseconds(row->task.interval);
                row->due += interval;
                // Held up far beyond a period (a full pipe): go on from now, without a burst of
                // catch-up frames.
                if (now - row->due > interval) row->due = now + interval;
            }
        }
        // One batch: only its last frame closes it.
        for (int i = 0; i < entry.size(); ++i)
            entry.queue[i].groupEndFlag = i == entry.size() - 1;
        if (!pushBurst(entry)) return Outcome::Stopped;
    }
    return m_bRunning ? Outcome::Done : Outcome::Stopped;
}

void taskThread::increaseId(CanObj &frame, uint32_t &aligned, int idFormat)
{
    const bool ext = frame.ExternFlag == 1;
    if (idFormat == UlGlobalSet::IdAlignLeft) {
        // Step the register form; the frame's identifier is derived from it before queuing.
        aligned = ext ? aligned + 8 : ((aligned + 0x20) & 0xFFFF);
        return;
    }
    const uint32_t next = frame.ID + 1;
    frame.ID = next > (ext ? 0x1FFFFFFFu : 0x7FFu) ? 0 : next;
}

void taskThread::increaseData(CanObj &frame)
{
    if (frame.Data[0] == 0xFF) m_carry = true;
    frame.Data[0] = static_cast<uint8_t>(frame.Data[0] + 1);
    if (!m_carry) return;
    if (frame.Data[1] != 0xFF) {
        ++frame.Data[1];
        m_carry = false;
    } else if (frame.DataLen <= 2) {
        std::fill(std::begin(frame.Data), std::end(frame.Data), 0);
        m_carry = false;
    } else {
        incData(frame, 2);
    }
}

void taskThread::incData(CanObj &frame, int start)
{
    const int len = qMin<int>(frame.DataLen, 8);
    for (int i = start; i < len; ++i) {
        if (frame.Data[i] != 0xFF) {
            ++frame.Data[i];
            m_carry = false;
            return;
        }
    }
    std::fill(std::begin(frame.Data), std::end(frame.Data), 0);
    m_carry = false;
}
