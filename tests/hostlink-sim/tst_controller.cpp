// One controller without sockets: the load counters the status answer carries, and the
// registers and adapter memory that mirror the node's health.
#include <hostlinksim/controller.h>

#include <gtest/gtest.h>

using namespace hostlinksim;
using namespace std::chrono_literals;

TEST(Controller, LoadCountersCoverTheTimeSinceTheLastRead)
{
    const auto t0 = Controller::Clock::time_point{} + 100s;
    struct Case
    {
        const char *what;
        std::chrono::milliseconds elapsed;
        uint64_t bits;
        uint32_t busy, idle;
    };
    // 125 kbit/s.
    const Case cases[] = {
        {"one second of demo traffic", 1000ms, 16830, 16830, 108170},
        {"half a second", 500ms, 8000, 8000, 54500},
        {"more than the bus carries is capped", 1000ms, 200000, 125000, 0},
        {"a long gap counts as its last second", 4000ms, 100000, 25000, 100000},
        {"nothing on the bus", 1000ms, 0, 0, 125000},
    };
    for (const Case &c : cases) {
        Controller ctl(0, 64, t0);
        ctl.setTiming(false, 0x03, 0x1C);
        ctl.node.bits = c.bits;
        uint32_t busy = 0, idle = 0;
        ctl.loadCounters(t0 + c.elapsed, &busy, &idle);
        EXPECT_EQ(busy, c.busy) << c.what;
        EXPECT_EQ(idle, c.idle) << c.what;
    }

    // Read again within 200 ms, the same figures; later, only what came since.
    Controller ctl(0, 64, t0);
    ctl.setTiming(false, 0x03, 0x1C);
    ctl.node.bits = 12500;
    uint32_t busy = 0, idle = 0;
    ctl.loadCounters(t0 + 1s, &busy, &idle);
    ctl.node.bits += 999;
    uint32_t busy2 = 0, idle2 = 0;
    ctl.loadCounters(t0 + 1s + 100ms, &busy2, &idle2);
    EXPECT_EQ(busy2, busy);
    EXPECT_EQ(idle2, idle);
    ctl.node.bits = 12500 + 6250;
    ctl.loadCounters(t0 + 2s, &busy, &idle);
    EXPECT_EQ(busy, 6250u);
    EXPECT_EQ(idle, 118750u);
}

TEST(Controller, HealthReachesRegistersAndMemory)
{
    Controller ctl(1, 2, Controller::Clock::now());
    std::vector<uint8_t> memory(0x10000, 0);
    ctl.setStarted(true);
    ctl.node.errors.tec = 130;
    ctl.node.errors.rec = 5;
    ctl.node.errorFrames = 0x01020304;
    ctl.node.arbitrationLosses = 7;
    ctl.node.tx.resize(2); // transmit buffer full
    ctl.node.changed = true;
    ctl.sync(memory);
    EXPECT_EQ(ctl.regs[kRegStatus], 0x40) << "error warning; buffer neither empty nor free";
    EXPECT_EQ(ctl.regs[kRegTxErrors], 130);
    EXPECT_EQ(ctl.regs[kRegRxErrors], 5);
    const size_t at = kHealthMemory + 16;
    EXPECT_EQ(memory[at], 0x04);
    EXPECT_EQ(memory[at + 3], 0x01);
    EXPECT_EQ(memory[at + 4], 7);
    EXPECT_TRUE(ctl.health().errorPassive);

    // Bus-off put the node into reset mode: the registers follow.
    ctl.node.errors.enterBusOff();
    ctl.node.started = false;
    ctl.node.tx.clear();
    ctl.node.changed = true;
    ctl.sync(memory);
    EXPECT_EQ(ctl.regs[kRegStatus], 0x80 | 0x40 | 0x08 | 0x04);
    EXPECT_EQ(ctl.regs[kRegMode] & kModeReset, kModeReset);
    EXPECT_FALSE(ctl.state.started);
    EXPECT_TRUE(ctl.health().busOff);

    // A memory too small for the health words is left alone rather than overrun.
    std::vector<uint8_t> tiny(16, 0);
    ctl.node.changed = true;
    ctl.sync(tiny);
    EXPECT_EQ(tiny, std::vector<uint8_t>(16, 0));
}
