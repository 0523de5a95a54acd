// Helpers for tests that drive kernel modules through BusGate's VCI functions.
#ifndef TESTS_VCITESTUTIL_H
#define TESTS_VCITESTUTIL_H

#include "vci.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

inline long long msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Polls cond every millisecond until it holds or timeoutMs passes.
template <class F> bool eventually(F cond, int timeoutMs = 3000)
{
    const auto start = Clock::now();
    // The condition is tested before the clock, so it runs at least once even with a timeout of 0,
    // and one that already holds returns without sleeping.
    while (!cond()) {
        if (msSince(start) > timeoutMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline VCI_CAN_OBJ makeFrame(uint32_t id, bool extended, const Bytes &data, bool remote = false,
                             uint8_t sendType = 0)
{
    VCI_CAN_OBJ f{};
    f.ID = id;
    f.ExternFlag = extended ? 1 : 0;
    f.RemoteFlag = remote ? 1 : 0;
    f.SendType = sendType;
    // DataLen takes the full size of data while the copy below stops at eight bytes: ten bytes in
    // give DataLen 10 with the first eight stored.
    f.DataLen = static_cast<uint8_t>(data.size());
    for (std::size_t i = 0; i < data.size() && i < 8; ++i)
        f.Data[i] = data[i];
    return f;
}

#endif
