// hostlink-sim: the adapter's side of the command protocol. A request from pipe 1 is decoded,
// carried out on the controllers and the adapter memory, and its answer for pipe 0 encoded; a
// transmit packet from pipe 3 is decoded and its acknowledgement encoded. No sockets, locks or
// threads here, so every request and answer can be checked byte for byte by a table.
#ifndef HOSTLINKSIM_COMMANDPROTOCOL_H
#define HOSTLINKSIM_COMMANDPROTOCOL_H

#include "hostlinksim/controller.h"
#include "hostlinksim/simulator.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace hostlinksim {

// Answers and acknowledgements on pipe 0 are 16 bytes.
inline constexpr size_t kAnswerSize = 16;
using AnswerPacket = std::array<uint8_t, kAnswerSize>;

// Command codes of the host.
enum : uint8_t {
    kCmdHardwareVersion = 0x01,
    kCmdTiming = 0x03,
    kCmdFilter = 0x04,
    kCmdStatus = 0x06,
    kCmdBlockRead = 0x07,
    kCmdBlockWrite = 0x08,
    kCmdRegisterWrite = 0x0C,
    kCmdRegisterRead = 0x0D,
    kCmdStart = 0x0E,
    kCmdReset = 0x0F,
    kCmdFirmwareVersion = 0x12,
    kCmdChannelCount = 0x13,
    kCmdSerialText = 0x14,
    kCmdTypeText = 0x15,
};

class CommandProtocol
{
public:
    using Clock = std::chrono::steady_clock;

    // controllers: the adapter's two controllers (only the first config.channelCount answer);
    // memory: the adapter memory of the block commands (64 KiB).
    CommandProtocol(const AdapterConfig &config, std::vector<Controller> &controllers,
                    std::vector<uint8_t> &memory);

    // Carries out one command message; now is when it arrived (for the load counters). No
    // answer for a message that is not a command, an unknown code, a channel the adapter does
    // not have, or a channel command cut short: a controller that cannot make sense of a
    // request stays silent, and the host's wait for the answer times out. A block command that
    // is malformed is answered with the failure bit (byte 2 bit 7 clear).
    std::optional<AnswerPacket> handle(const uint8_t *request, size_t size, Clock::time_point now);

    // 12 code (ok:80|len+1) 00 data...: len data bytes, at most 12.
    static AnswerPacket answer(uint8_t code, const uint8_t *data, size_t size, bool ok = true);

    // A transmit packet: 1 to 3 records of 19 bytes; records is 0 when the size is anything
    // else. The channel is that of the first record (a packet speaks for one channel).
    struct Transmit
    {
        size_t records = 0;
        int channel = 0;
    };
    static Transmit decodeTransmit(const uint8_t *packet, size_t size);
    // 13 channel accepted, then zeros.
    static AnswerPacket acknowledgement(int channel, size_t accepted);

private:
    int channelCount() const;
    std::optional<AnswerPacket> blockRead(const uint8_t *p, size_t size) const;
    std::optional<AnswerPacket> blockWrite(const uint8_t *p, size_t size);

    const AdapterConfig &config_;
    std::vector<Controller> &controllers_;
    std::vector<uint8_t> &memory_;
};

} // namespace hostlinksim

#endif
