/*
 * Keeps frame records in a power-of-two ring, so positions wrap with a mask and a copy takes at
 * most two runs. Appending applies the limit before it writes, and an emptied queue hands back
 * large storage. The public methods take the lock themselves; grow and dropOldest rely on it being
 * held.
 */
#include "framequeue.h"

#include <algorithm>
#include <cstring>

namespace hostlink {

namespace {
constexpr std::size_t kInitialCapacity = 1024;
// Storage above this is handed back once the queue runs empty, so one burst does not pin memory.
constexpr std::size_t kKeepCapacity = 1u << 16;
} // namespace

// Lays the records out afresh with the oldest at index 0. From an empty ring, 1025 needed gives
// 2048.
void FrameQueue::grow(std::size_t needed)
{
    std::size_t cap = ring_.empty() ? kInitialCapacity : ring_.size();
    while (cap < needed)
        cap *= 2;
    if (cap == ring_.size()) return;
    std::vector<VCI_CAN_OBJ> bigger(cap);
    const std::size_t first = std::min(size_, ring_.size() - head_);
    if (size_) {
        std::memcpy(bigger.data(), ring_.data() + head_, first * sizeof(VCI_CAN_OBJ));
        std::memcpy(bigger.data() + first, ring_.data(), (size_ - first) * sizeof(VCI_CAN_OBJ));
    }
    ring_.swap(bigger);
    head_ = 0;
}

// Needs n no larger than size_, or the unsigned count wraps.
void FrameQueue::dropOldest(std::size_t n)
{
    head_ = (head_ + n) & (ring_.size() - 1);
    size_ -= n;
}

std::size_t FrameQueue::append(const VCI_CAN_OBJ *records, std::size_t n)
{
    if (n == 0) return 0;
    std::lock_guard<std::mutex> g(lock_);
    const bool wasEmpty = size_ == 0;
    std::size_t dropped = 0;
    if (limit_ && overflow_ == Overflow::DropNewest) { // what is queued stays, the rest goes
        // With a limit of 1000, 990 queued and 30 new, room is 10 and 20 are dropped.
        const std::size_t room = limit_ - std::min(limit_, size_);
        if (n > room) {
            dropped = n - room;
            n = room;
        }
        if (n == 0) return dropped;
    } else if (limit_ && n > limit_) { // only the newest `limit_` can stay
        dropped = n - limit_;
        records += n - limit_;
        n = limit_;
    }
    // With a limit of 1000, 990 queued and 1500 new, 500 were cut above and 990 queued ones go,
    // 1490 in all.
    if (limit_ && size_ + n > limit_) dropped += size_ + n - limit_;
    if (size_ + n > ring_.size()) {
        // Dropping first keeps the size asked of grow within the limit.
        if (limit_ && size_ + n > limit_) dropOldest(size_ + n - limit_);
        if (size_ + n > ring_.size()) grow(size_ + n);
    } else if (limit_ && size_ + n > limit_) {
        dropOldest(size_ + n - limit_);
    }
    const std::size_t mask = ring_.size() - 1;
    const std::size_t tail = (head_ + size_) & mask;
    const std::size_t first = std::min(n, ring_.size() - tail);
    std::memcpy(ring_.data() + tail, records, first * sizeof(VCI_CAN_OBJ));
    std::memcpy(ring_.data(), records + first, (n - first) * sizeof(VCI_CAN_OBJ));
    size_ += n;
    if (wasEmpty) notEmpty_.set();
    return dropped;
}

std::size_t FrameQueue::take(VCI_CAN_OBJ *out, std::size_t max)
{
    std::lock_guard<std::mutex> g(lock_);
    const std::size_t n = std::min(max, size_);
    if (n) {
        const std::size_t first = std::min(n, ring_.size() - head_);
        std::memcpy(out, ring_.data() + head_, first * sizeof(VCI_CAN_OBJ));
        std::memcpy(out + first, ring_.data(), (n - first) * sizeof(VCI_CAN_OBJ));
        dropOldest(n);
    }
    if (size_ == 0) {
        head_ = 0;
        // The next append then starts again from kInitialCapacity.
        if (ring_.size() > kKeepCapacity) std::vector<VCI_CAN_OBJ>().swap(ring_);
        // Reset under the lock, so it cannot wipe out the set of an append that has just added
        // records.
        notEmpty_.reset();
    }
    return n;
}

std::size_t FrameQueue::count()
{
    std::lock_guard<std::mutex> g(lock_);
    return size_;
}

void FrameQueue::clear()
{
    std::lock_guard<std::mutex> g(lock_);
    size_ = 0;
    head_ = 0;
    if (ring_.size() > kKeepCapacity) std::vector<VCI_CAN_OBJ>().swap(ring_);
    notEmpty_.reset();
}

} // namespace hostlink
