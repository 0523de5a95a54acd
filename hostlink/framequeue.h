// First-in first-out queue of frame records with its own lock and a manual-reset not-empty
// event. A growable ring: appends and removals are memcpy of whole runs, nothing is allocated
// per frame, and the storage grows by doubling up to a limit, if any; beyond it the queue drops
// either its oldest records or the new ones that do not fit.
#ifndef HOSTLINK_FRAMEQUEUE_H
#define HOSTLINK_FRAMEQUEUE_H

#include "platform.h"
#include "vci.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace hostlink {

class FrameQueue
{
public:
    enum class Overflow { DropOldest, DropNewest };
    // limit 0: unbounded.
    explicit FrameQueue(std::size_t limit = 0, Overflow overflow = Overflow::DropOldest)
        : limit_(limit), overflow_(overflow)
    {
    }
    FrameQueue(const FrameQueue &) = delete;
    FrameQueue &operator=(const FrameQueue &) = delete;

    // Appends n records; sets the not-empty event when the queue was empty. Returns how many
    // records the limit dropped (old or new).
    std::size_t append(const VCI_CAN_OBJ *records, std::size_t n);
    // Moves up to max of the oldest records into out, in order; resets the event when emptied.
    std::size_t take(VCI_CAN_OBJ *out, std::size_t max);
    std::size_t count();
    void clear();

    // Waits up to timeoutMs (negative: without limit) for the queue to hold a record. No lock held.
    bool waitNotEmpty(int timeoutMs) { return notEmpty_.wait(timeoutMs); }
    // Sets the not-empty event without a record, so that a waiter wakes and looks why; the next
    // take that finds the queue empty resets it.
    void wakeWaiters() { notEmpty_.set(); }

private:
    void grow(std::size_t needed);
    void dropOldest(std::size_t n);

    const std::size_t limit_;
    const Overflow overflow_;
    std::mutex lock_;
    std::vector<VCI_CAN_OBJ> ring_; // capacity a power of two
    std::size_t head_ = 0;          // index of the oldest record
    std::size_t size_ = 0;
    os::Event notEmpty_{true};
};

} // namespace hostlink

#endif
