/*
 * Blocks a caller on the condition variable until the flag is set or the wait runs out.
 */
#include "platform.h"

#include <chrono>

namespace hostlink::os {

bool Event::wait(int timeoutMs)
{
    // Only manual reset may skip the mutex, since auto reset must also clear the flag.
    if (manual_ && isSet()) return true;
    std::unique_lock<std::mutex> g(m_);
    auto ready = [this] { return state_.load(std::memory_order_relaxed); };
    if (timeoutMs < 0)
        cv_.wait(g, ready);
    else if (!cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), ready))
        return false;
    if (!manual_) state_.store(false, std::memory_order_relaxed);
    return true;
}

} // namespace hostlink::os
