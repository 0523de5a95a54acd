#include "ulpipe.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

UlPipe &UlPipe::instance(int channel)
{
    static UlPipe pipes[4];
    return pipes[channel & 3];
}

void UlPipe::push(const CanData &data)
{
    QMutexLocker lock(&m_mutex);
    m_queue.enqueue(data);
    m_count = static_cast<int>(m_queue.size());
    m_notEmpty.wakeAll();
}

CanData UlPipe::pop()
{
    QMutexLocker lock(&m_mutex);
    if (m_queue.isEmpty()) return CanData();
    CanData head = m_queue.dequeue();
    m_count = static_cast<int>(m_queue.size());
    m_drained.wakeAll();
    return head;
}

void UlPipe::clear()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_count = 0;
    m_drained.wakeAll();
}

bool UlPipe::waitForData(int timeoutMs)
{
    QMutexLocker lock(&m_mutex);
    const unsigned wakeups = m_wakeups;
    QDeadlineTimer deadline(timeoutMs);
    while (m_queue.isEmpty() && wakeups == m_wakeups)
        if (!m_notEmpty.wait(&m_mutex, deadline)) break;
    return !m_queue.isEmpty();
}

bool UlPipe::waitForRoom(int maxCount, int timeoutMs)
{
    QMutexLocker lock(&m_mutex);
    const unsigned wakeups = m_wakeups;
    QDeadlineTimer deadline(timeoutMs);
    while (m_queue.size() > maxCount && wakeups == m_wakeups)
        if (!m_drained.wait(&m_mutex, deadline)) break;
    return m_queue.size() <= maxCount;
}

void UlPipe::wakeAll()
{
    QMutexLocker lock(&m_mutex);
    ++m_wakeups;
    m_notEmpty.wakeAll();
    m_drained.wakeAll();
}
