#include "uthread.h"

#include <QDeadlineTimer>

UThread::UThread() : QThread() {}

UThread::UThread(QObject *parent) : QThread(parent) {}

void UThread::start(Priority priority)
{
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
    while (m_bRunning) msleep(20);
}

void UThread::stop()
{
    m_bRunning = false;
    wakeUp();
    msleep(20);
    quit();
}

bool UThread::stopAndWait(int timeoutMs)
{
    m_bRunning = false;
    m_armed = false;
    wakeUp();
    if (QThread::currentThread() == this) return false;
    quit();
    return wait(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs));
}
