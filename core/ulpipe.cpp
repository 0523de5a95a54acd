/*
 * Passes frame lists between threads through four static queues, one per channel number. push()
 * and pop() signal the two conditions that waitForData() and waitForRoom() sleep on. The mutex
 * guards the queue and the wake-up counter, while an atomic copy of the length serves count() and
 * isEmpty() without locking.
 */
#include "ulpipe.h"

#include <chrono>

UlPipe &UlPipe::instance(int channel)
{
    static UlPipe pipes[4];
    // The mask keeps the index in range: channel 5 gives pipe 1.
    return pipes[channel & 3];
}

void UlPipe::push(const CanData &data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.enqueue(data);
    m_count = static_cast<int>(m_queue.size());
    m_notEmpty.notify_all();
}

CanData UlPipe::pop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queue.isEmpty()) return CanData();
    CanData head = m_queue.dequeue();
    m_count = static_cast<int>(m_queue.size());
    m_drained.notify_all();
    return head;
}

void UlPipe::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_count = 0;
    m_drained.notify_all();
}

bool UlPipe::waitForData(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // wakeAll() counts only against this snapshot: one issued earlier does not end this wait.
    const unsigned wakeups = m_wakeups;
    m_notEmpty.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return !m_queue.isEmpty() || wakeups != m_wakeups; });
    return !m_queue.isEmpty();
}

bool UlPipe::waitForRoom(int maxCount, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const unsigned wakeups = m_wakeups;
    m_drained.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_queue.size() <= maxCount || wakeups != m_wakeups; });
    return m_queue.size() <= maxCount;
}

void UlPipe::wakeAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_wakeups;
    m_notEmpty.notify_all();
    m_drained.notify_all();
}
