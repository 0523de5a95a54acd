/*
 * Runs a worker loop for as long as an atomic flag is set. start() arms the flag, beginRun()
 * consumes the arming, and stop() or stopAndWait() clears the flag and wakes sleepers. wake()
 * bumps a sequence number under the mutex, so a wake between reading the number and waiting is not
 * lost.
 */
#include "uthread.h"

#include <QDeadlineTimer>

UThread::UThread() : QThread() {}

UThread::UThread(QObject *parent) : QThread(parent) {}

void UThread::start(Priority priority)
{
    if (isRunning()) return; // as QThread::start: a running thread is left alone
    m_bRunning = true;
    m_armed = true;
    QThread::start(priority);
}

void UThread::beginRun()
{
    // Started through QThread::start directly: nobody armed the flag, so set it here.
    if (!m_armed.exchange(false)) m_bRunning = true;
}

void UThread::run()
{
    beginRun();
    while (m_bRunning)
        msleep(20);
}

unsigned UThread::wakeSequence()
{
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    return m_wakeSeq;
}

void UThread::waitWake(unsigned seen, std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    m_wakeCond.wait_until(lock, until, [&] { return m_wakeSeq != seen || !m_bRunning; });
}

void UThread::wake()
{
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    ++m_wakeSeq;
    m_wakeCond.notify_all();
}

bool UThread::sleepUnlessStopped(std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    m_wakeCond.wait_until(lock, until, [&] { return !m_bRunning; });
    return m_bRunning;
}

void UThread::stop()
{
    m_bRunning = false;
    // Taking the mutex after clearing the flag means a sleeper has either seen the flag or is
    // already waiting and gets the notification.
    wake();
    wakeUp();
    msleep(20);
    quit();
}

bool UThread::stopAndWait(int timeoutMs)
{
    m_bRunning = false;
    wake();
    wakeUp();
    // A thread cannot wait for its own end.
    if (QThread::currentThread() == this) return false;
    quit();
    return wait(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs));
}
