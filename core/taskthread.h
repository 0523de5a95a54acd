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
    bool runTask(const taskObj &task, int initialCount, int tasksDone);
    bool isCycling() const;

    taskQueue m_queue; // guarded by m_mutex
    std::atomic<int> m_page{-1};
    bool m_carry = false;
    const unsigned long m_channel;
};

#endif
