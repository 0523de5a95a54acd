#ifndef ULPIPE_H
#define ULPIPE_H

#include "candata.h"
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <QQueue>

// The send queue of one channel: frame lists from the task thread to the write thread.
// The mutex is held for one queue operation only, never while calling out.
class UlPipe
{
public:
    // The pipe of channel 0..3.
    static UlPipe &instance(int channel);

    void push(const CanData &data); // wakes a waiting write thread
    CanData pop();                  // the head; an empty list when there is none
    int count() const { return m_count.load(); }
    bool isEmpty() const { return m_count.load() == 0; }
    void clear();

    // Wait until an entry is queued, wakeAll() is called or timeoutMs passes.
    // Returns whether an entry is queued.
    bool waitForData(int timeoutMs);
    // Wait until at most maxCount entries are queued, wakeAll() is called or timeoutMs
    // passes. Returns whether at most maxCount are queued.
    bool waitForRoom(int maxCount, int timeoutMs);
    void wakeAll();

    UlPipe() = default;

private:
    UlPipe(const UlPipe &) = delete;
    UlPipe &operator=(const UlPipe &) = delete;

    QQueue<CanData> m_queue;
    mutable std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    std::condition_variable m_drained;
    std::atomic<int> m_count{0};
    unsigned m_wakeups = 0; // bumped by wakeAll, ends waits early
};

#endif
