#include "taskthread.h"

#include "frametext.h"
#include "ulglobalset.h"
#include "ulpipe.h"
#include <QMutexLocker>

taskThread::taskThread(unsigned long channel) : UThread(), m_channel(channel) {}

taskThread::taskThread(QObject *parent, unsigned long channel) : UThread(parent), m_channel(channel) {}

void taskThread::setTaskQueue(taskQueue &queue)
{
    {
        QMutexLocker lock(&m_mutex);
        m_queue = queue;
    }
    wake();
}

void taskThread::clearAll()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
}

void taskThread::wakeUp()
{
    UlPipe::instance(static_cast<int>(m_channel)).wakeAll();
}

bool taskThread::isCycling() const
{
    return m_page.load() != 0 && UlGlobalSet::instance().channel[m_channel & 3].sendStrategy.load() != 0;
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

bool taskThread::runTask(const taskObj &task, int initialCount, int tasksDone)
{
    if (task.size() == 0 || task.groups.first().isEmpty()) return m_bRunning; // no template: nothing to send
    CanObj frame = task.groups.first().queue.first();
    frame.tailFlag = false;
    frame.groupEndFlag = false;
    uint32_t aligned = frame.ID; // the running identifier in left-aligned form
    m_carry = false;
    UlPipe &pipe = UlPipe::instance(static_cast<int>(m_channel));
    const int times = task.times;
    const int frames = task.frames;
    using Clock = std::chrono::steady_clock;
    Clock::time_point pushedAt{};

    for (int k = 0; k < times; ++k) {
        if (!m_bRunning) return false;
        CanData burst;
        for (int j = 0; j < frames; ++j) {
            if (!m_bRunning) return false; // the partly built burst is dropped
            const int idFormat = UlGlobalSet::instance().idFormat.load();
            frame.groupEndFlag = (j == frames - 1);
            frame.tailFlag =
                !isCycling() && tasksDone == initialCount - 1 && k == times - 1 && j == frames - 1;
            if (idFormat == UlGlobalSet::IdAlignLeft)
                frame.ID = frametext::fromLeftAligned(aligned, frame.ExternFlag == 1);
            burst.push(frame);
            if (task.idRule == 1) increaseId(frame, aligned, idFormat);
            if (task.dataRule == 1) increaseData(frame);
        }
        pipe.push(burst);
        // Back-pressure: the write thread wakes us as it drains.
        while (pipe.count() > kPipeHighWater) {
            if (!m_bRunning) return false;
            pipe.waitForRoom(kPipeHighWater, 100);
        }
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
