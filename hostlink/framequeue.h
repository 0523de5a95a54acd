// First-in first-out queue of frame records with its own lock and a manual-reset not-empty
// event. A growable ring: appends and removals are memcpy of whole runs, nothing is allocated
// per frame, and the storage grows by doubling (unbounded) or drops its oldest records beyond
// a limit.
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
    // limit 0: unbounded.
    explicit FrameQueue(std::size_t limit = 0) : limit_(limit) {}
    FrameQueue(const FrameQueue &) = delete;
    FrameQueue &operator=(const FrameQueue &) = delete;

    // Appends n records; sets the not-empty event when the queue was empty.
    void append(const VCI_CAN_OBJ *records, std::size_t n);
    // Moves up to max of the oldest records into out, in order; resets the event when emptied.
    std::size_t take(VCI_CAN_OBJ *out, std::size_t max);
    std::size_t count();
    void clear();

    // Waits up to timeoutMs (negative: without limit) for the queue to hold a record. No lock held.
    bool waitNotEmpty(int timeoutMs) { return notEmpty_.wait(timeoutMs); }

private:
    void grow(std::size_t needed);
    void dropOldest(std::size_t n);

    const std::size_t limit_;
    std::mutex lock_;
    std::vector<VCI_CAN_OBJ> ring_; // capacity a power of two
    std::size_t head_ = 0;          // index of the oldest record
    std::size_t size_ = 0;
    os::Event notEmpty_{true};
};

} // namespace hostlink

#endif
