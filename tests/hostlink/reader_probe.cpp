// A caller of its own process that reads both channels of a device index as the analyser does
// (VCI_Receive, 100 frames, 50 ms wait) and adds up the lost frames VCI_ReadErrInfo reports.
// The test stops and continues the whole process to make it fall behind.
//
// Prints "ready" once both channels are started; on a line "stop" on its standard input it
// reads until both channels stay quiet for 500 ms and prints
// "<frames 0> <lost 0> <frames 1> <lost 1> <other error bits>".
#include "vci.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint32_t kType = VCI_DEV_USB2;

struct Channel
{
    uint64_t frames = 0, lost = 0;
};

uint32_t otherErrors = 0;

// Reads what waits; returns the frames taken.
uint32_t readOnce(uint32_t index, uint32_t ch, Channel &c, int waitMs)
{
    VCI_CAN_OBJ buf[100];
    const uint32_t n = VCI_Receive(kType, index, ch, buf, 100, waitMs);
    c.frames += n;
    VCI_ERR_INFO info{};
    if (VCI_ReadErrInfo(kType, index, ch, &info) == 1) {
        if (info.ErrCode & VCI_ERR_RX_OVERFLOW) c.lost += VCI_LOST_FRAMES(info);
        otherErrors |= info.ErrCode & ~uint32_t(VCI_ERR_RX_OVERFLOW);
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    const uint32_t index = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 0;
    if (VCI_OpenDevice(kType, index, 0) != 1) return 3;
    VCI_INIT_CONFIG cfg{0, 0xFFFFFFFF, 0, 1, 0x00, 0x14, 0}; // everything, 1 Mbit/s
    for (uint32_t ch = 0; ch < 2; ++ch) {
        VCI_ClearBuffer(kType, index, ch);
        if (VCI_InitCAN(kType, index, ch, &cfg) != 1 || VCI_StartCAN(kType, index, ch) != 1) return 4;
    }
    std::atomic<bool> stop{false};
    std::thread([&stop] {
        std::string line;
        char c;
        while (read(0, &c, 1) > 0 && line != "stop")
            if (c != '\n') line += c;
        stop = true;
    }).detach();
    std::printf("ready\n");
    std::fflush(stdout);

    Channel channels[2];
    while (!stop)
        for (uint32_t ch = 0; ch < 2; ++ch)
            readOnce(index, ch, channels[ch], 50);
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(500)) {
        uint32_t n = 0;
        for (uint32_t ch = 0; ch < 2; ++ch)
            n += readOnce(index, ch, channels[ch], 20);
        if (n) quietSince = std::chrono::steady_clock::now();
    }
    std::printf("%llu %llu %llu %llu %u\n", static_cast<unsigned long long>(channels[0].frames),
                static_cast<unsigned long long>(channels[0].lost),
                static_cast<unsigned long long>(channels[1].frames),
                static_cast<unsigned long long>(channels[1].lost), otherErrors);
    std::fflush(stdout);
    VCI_CloseDevice(kType, index);
    return 0;
}
