// hostlink-sim: one of the adapter's CAN controllers as the host's commands see it: its register
// file, the channel state the registers stand for, and the node it drives on the bus. Plain data
// and rules, no locks and no I/O; the adapter holds its lock around every call.
#ifndef HOSTLINKSIM_CONTROLLER_H
#define HOSTLINKSIM_CONTROLLER_H

#include "hostlinksim/busmodel.h"
#include "hostlinksim/simulator.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace hostlinksim {

// SJA1000 registers the adapter keeps in step with the commands.
enum : uint8_t {
    kRegMode = 0,
    kRegStatus = 2,
    kRegBtr0 = 6,
    kRegBtr1 = 7,
    kRegArbLost = 11,
    kRegErrCode = 12,
    kRegErrWarning = 13,
    kRegRxErrors = 14,
    kRegTxErrors = 15,
    kRegAcr0 = 16, // 16..19 ACR0..3, 20..23 AMR0..3
};
inline constexpr uint8_t kModeReset = 0x01, kModeListenOnly = 0x02, kModeSingleFilter = 0x08;

class Controller
{
public:
    using Clock = std::chrono::steady_clock;

    // In reset mode, single filter, accepting everything, as after power-up.
    Controller(int channel, size_t transmitBuffer, Clock::time_point plugTime);

    ChannelState state;
    std::array<uint8_t, 256> regs{};
    Node node; // the controller on the bus

    // The timing command: listen-only flag and bus timing. The adapter takes the controller
    // through reset mode to set them and starts the channel afresh (see resetChannel).
    void setTiming(bool listenOnly, uint8_t btr0, uint8_t btr1);
    // The filter command: filter mode, ACR0..3 and AMR0..3.
    void setFilter(bool single, const uint8_t codeAndMask[8]);
    // Start (out of reset mode) or reset. Entering reset mode aborts what waits to be sent, as
    // on the controller; the error counters stay.
    void setStarted(bool started);
    // The reset command: reset mode, and the channel starts afresh: error counters back to 0,
    // so that a sender left alone on its bus is error active again once stopped. A bus-off
    // controller still owes its recovery after the next start.
    void resetChannel();
    // A register write as the SJA1000 takes it: the mode register's reset bit at any time; its
    // listen-only and filter bits, bus timing, acceptance code and mask, warning limit and error
    // counters only in reset mode. Other registers just keep the value.
    void writeRegister(uint8_t address, uint8_t value);
    // Reading a capture register frees it for the next event, as on the controller.
    uint8_t readRegister(uint8_t address);
    // Sets a register from outside (tests); the error counters follow, so that the bus goes on
    // from the values set.
    void setRegister(uint8_t address, uint8_t value);

    // Mirrors the node's state into the registers and into the adapter memory the host reads
    // (error frames and arbitration losses at kHealthMemory + 16 * channel).
    void sync(std::vector<uint8_t> &memory);

    // The two load counters of the status answer: busy and idle bit times since the previous
    // status read (at most the last second), or the values fixed by fixLoad.
    void loadCounters(Clock::time_point now, uint32_t *busy, uint32_t *idle);
    void fixLoad(uint32_t busy, uint32_t idle);

    ChannelHealth health() const;

private:
    int channel_;
    // Load counters over a sliding window, unless fixed by the test.
    Clock::time_point windowStart_;
    uint64_t windowBits_ = 0;
    uint32_t loadA_ = 0, loadB_ = 0;
    bool fixedLoad_ = false;
};

} // namespace hostlinksim

#endif
