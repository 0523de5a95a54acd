#ifndef TASKTHREAD_H
#define TASKTHREAD_H

#include "taskobj.h"
#include "uthread.h"
#include <atomic>

// The producer half of a channel's send pipeline: turns each repetition of each task into
// one frame list and pushes it into the channel's pipe, keeping the pipe short.
class taskThread : public UThread
{
    Q_OBJECT
public:
    static constexpr int kPipeHighWater = 10;
    // Frames of concurrent rows due together that share one entry of the pipe.
    static constexpr int kEntryFrames = 100;
    // The channel's send strategy for a task-page run.
    enum Strategy { Orderly = 0, Recyclable = 1, Concurrent = 2 };

    explicit taskThread(unsigned long channel = 0);
    taskThread(QObject *parent, unsigned long channel);

    void setPage(int page) { m_page = page; }
    int getPage() const { return m_page.load(); }
    unsigned long channel() const { return m_channel; }

public slots:
    void setTaskQueue(taskQueue &queue);
    void clearAll();

signals:
    void changeStatus();
    void startSignal();

protected:
    void run() override;
    void wakeUp() override;
    // Carry step of the data increase from byte start upwards.
    void incData(CanObj &frame, int start);

public:
    // The rules, applied to a frame after it was queued. Public for their tests.
    static void increaseId(CanObj &frame, uint32_t &aligned, int idFormat);
    void increaseData(CanObj &frame);

private:
    enum class Outcome { Done, Stopped, Replaced };
    bool runTask(const taskObj &task, int initialCount, int tasksDone);
    // Every task on its own interval at once: one deadline per task, earliest first.
    Outcome runConcurrent(const taskQueue &queue, unsigned generation);
    // One repetition of frames built from the working frame, which the rules then advance;
    // false when stopped on the way (the partly built burst is dropped).
    bool buildBurst(CanObj &frame, uint32_t &aligned, const taskObj &task, bool tail, CanData &burst);
    // Pushes a burst and waits while the pipe is long; false when stopped.
    bool pushBurst(const CanData &burst);
    bool isCycling() const;
    bool isConcurrent() const;

    taskQueue m_queue; // guarded by m_mutex
    std::atomic<int> m_page{-1};
    bool m_carry = false;
    std::atomic<unsigned> m_generation{0}; // bumped whenever the task queue is replaced
    const unsigned long m_channel;
};

#endif
