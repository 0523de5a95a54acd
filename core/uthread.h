#ifndef UTHREAD_H
#define UTHREAD_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <QMutex>
#include <QThread>

// Base of every worker thread: a running flag that the loop tests at the top of each cycle.
class UThread : public QThread
{
    Q_OBJECT
public:
    UThread();
    explicit UThread(QObject *parent);

    // Sets the running flag before the thread exists, so that a stop() issued before run()
    // begins is not lost.
    void start(Priority priority = InheritPriority);

    bool isRunFlagSet() const { return m_bRunning.load(); }

    // Clears the running flag and waits until run() has returned, so that no device call of
    // this thread is in flight afterwards. timeoutMs < 0 waits without limit. Returns whether
    // the thread has finished. Must not be called from the thread itself.
    bool stopAndWait(int timeoutMs = -1);

protected:
    void run() override;

    // Called at the top of run(): sets the running flag unless start() armed it already.
    void beginRun();

    // Wakes whatever else the thread may be waiting on, so a stop takes effect at once.
    virtual void wakeUp() {}

    // Waits of the worker: wake() ends a waitWake() of a sequence number it has seen.
    // Plain std primitives, so a race checker sees every hand-over.
    unsigned wakeSequence();
    void waitWake(unsigned seen, std::chrono::steady_clock::time_point until);
    void wake();
    // Sleeps until the given time unless stopped first; returns whether still running.
    bool sleepUnlessStopped(std::chrono::steady_clock::time_point until);

    std::atomic<bool> m_bRunning{false};
    QMutex m_mutex;

public slots:
    // Clears the running flag, sleeps 20 ms and ends the event loop; does not wait.
    void stop();

private:
    std::atomic<bool> m_armed{false};
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCond;
    unsigned m_wakeSeq = 0;
};

#endif
