/*
 * Decodes the host's packets and builds the replies. A command goes through handle, which answers
 * adapter-wide requests from the configuration or the memory image first and then passes the rest
 * to the addressed controller; an empty result means that no answer is sent. Transmit packets take
 * another path: decodeTransmit checks their shape and finds the channel, and acknowledgement
 * builds the reply carrying the number of accepted frames. Sizes are checked before the bytes they
 * cover are read.
 */
#include "hostlinksim/commandprotocol.h"

#include <algorithm>
#include <string>

namespace hostlinksim {

namespace {

constexpr size_t kRecordSize = 19;
constexpr size_t kMaxRecordsPerPacket = 3;
// The first four bytes of an answer are its header.
constexpr size_t kMaxAnswerData = kAnswerSize - 4;

AnswerPacket answerWith(uint8_t code, std::initializer_list<uint8_t> data)
{
    return CommandProtocol::answer(code, data.begin(), data.size());
}

// The low byte goes first: 0x0102 is sent as 02 01.
AnswerPacket answerWord(uint8_t code, uint16_t word)
{
    return answerWith(code, {uint8_t(word & 0xFF), uint8_t(word >> 8)});
}

AnswerPacket answerText(uint8_t code, const std::string &text)
{
    return CommandProtocol::answer(code, reinterpret_cast<const uint8_t *>(text.data()),
                                   std::min(text.size(), kMaxAnswerData));
}

// The check byte brings the sum of the whole request to zero modulo 256. For 12 07 04 00 10 00 08
// the sum is 0x35, so the check byte is CB.
bool checkByteOk(const uint8_t *p, size_t size)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = static_cast<uint8_t>(sum + p[i]);
    return sum == 0;
}

} // namespace

CommandProtocol::CommandProtocol(const AdapterConfig &config, std::vector<Controller> &controllers,
                                 std::vector<uint8_t> &memory)
    : config_(config), controllers_(controllers), memory_(memory)
{
}

int CommandProtocol::channelCount() const
{
    // Taking the smaller count keeps a channel that passes the test in handle a valid index into
    // controllers_.
    return std::min<int>(config_.channelCount, static_cast<int>(controllers_.size()));
}

AnswerPacket CommandProtocol::answer(uint8_t code, const uint8_t *data, size_t size, bool ok)
{
    AnswerPacket packet{};
    // Data that do not fit are cut off, not refused.
    size = std::min(size, kMaxAnswerData);
    packet[0] = 0x12;
    packet[1] = code;
    // Bit 7 reports success and the low four bits hold the data size plus one: a two-byte answer
    // gives 0x83, an empty failure 0x01. Byte 3 stays zero.
    packet[2] = static_cast<uint8_t>((ok ? 0x80 : 0x00) | ((size + 1) & 0x0F));
    for (size_t i = 0; i < size; ++i)
        packet[4 + i] = data[i];
    return packet;
}

std::optional<AnswerPacket> CommandProtocol::handle(const uint8_t *p, size_t size, Clock::time_point now)
{
    if (!p || size < 4 || p[0] != 0x12) return std::nullopt;
    const uint8_t code = p[1];

    // These commands address no channel, so they are handled before byte 4 is read as one.
    switch (code) {
    case kCmdHardwareVersion:
        return answerWord(code, config_.hardwareVersion);
    case kCmdFirmwareVersion:
        return answerWord(code, config_.firmwareVersion);
    case kCmdChannelCount:
        return answerWith(code, {config_.channelCount});
    case kCmdSerialText:
        return answerText(code, config_.serialNumber);
    case kCmdTypeText:
        return answerText(code, config_.hardwareType);
    case kCmdBlockRead:
        return blockRead(p, size);
    case kCmdBlockWrite:
        return blockWrite(p, size);
    default:
        break;
    }

    // Channel commands: byte 4 holds the channel in bits 4..5. A channel the adapter does
    // not have gets no answer, as a controller that is not there cannot give one.
    if (size < 5) return std::nullopt;
    const int ch = (p[4] >> 4) & 0x03;
    if (ch >= channelCount()) return std::nullopt;
    Controller &c = controllers_[size_t(ch)];

    switch (code) {
    case kCmdTiming:
        if (size < 7) return std::nullopt;
        c.setTiming(p[4] & 0x80, p[5], p[6]);
        c.sync(memory_); // a reset channel's registers are not kept up by the bus
        return answerWith(code, {});
    case kCmdFilter:
        // The filter takes eight bytes from byte 5 on, hence at least 13 in all.
        if (size < 13) return std::nullopt;
        c.setFilter(p[4] & 0x40, p + 5);
        return answerWith(code, {});
    case kCmdStart:
        c.setStarted(true);
        return answerWith(code, {});
    case kCmdReset:
        c.resetChannel();
        c.sync(memory_); // a reset channel's registers are not kept up by the bus
        return answerWith(code, {});
    case kCmdStatus: {
        uint32_t a, b;
        c.loadCounters(now, &a, &b);
        // The status register comes first, then both 32-bit load counters, each with its low byte
        // first.
        const uint8_t data[9] = {c.regs[kRegStatus], uint8_t(a),       uint8_t(a >> 8),
                                 uint8_t(a >> 16),   uint8_t(a >> 24), uint8_t(b),
                                 uint8_t(b >> 8),    uint8_t(b >> 16), uint8_t(b >> 24)};
        return answer(code, data, sizeof data);
    }
    case kCmdRegisterRead:
        if (size < 6) return std::nullopt;
        return answerWith(code, {c.readRegister(p[5])});
    case kCmdRegisterWrite:
        if (size < 7) return std::nullopt;
        c.writeRegister(p[5], p[6]);
        c.sync(memory_);
        return answerWith(code, {});
    default:
        return std::nullopt; // unknown to this adapter: no answer
    }
}

// 12 07 04 00 lo hi count check. A bad request is answered with bit 7 of byte 2 clear.
std::optional<AnswerPacket> CommandProtocol::blockRead(const uint8_t *p, size_t size) const
{
    if (size < 8) return answer(kCmdBlockRead, nullptr, 0, false);
    const unsigned address = p[4] | unsigned(p[5]) << 8;
    const unsigned count = p[6];
    // The range test looks at the end of the block: with 64 KiB of memory, 8 bytes at 0xFFF8 pass
    // and 8 at 0xFFF9 fail. The sum cannot wrap, as the address has 16 bits and count is at most 8
    // by then.
    if (!checkByteOk(p, 8) || count < 1 || count > 8 || address + count > memory_.size())
        return answer(kCmdBlockRead, nullptr, 0, false);
    return answer(kCmdBlockRead, memory_.data() + address, count);
}

// 12 08 (count+4) 00 lo hi count data... check.
std::optional<AnswerPacket> CommandProtocol::blockWrite(const uint8_t *p, size_t size)
{
    if (size < 8) return answer(kCmdBlockWrite, nullptr, 0, false);
    const unsigned address = p[4] | unsigned(p[5]) << 8;
    const unsigned count = p[6];
    // The order matters: count is bounded first, then size is compared with it, and only then does
    // the checksum read 8 + count bytes. Two data bytes need a packet of at least 10. Nothing is
    // written unless every test passes.
    if (count < 1 || count > 8 || size < 8 + count || !checkByteOk(p, 8 + count) ||
        address + count > memory_.size())
        return answer(kCmdBlockWrite, nullptr, 0, false);
    std::copy(p + 7, p + 7 + count, memory_.begin() + address);
    return answer(kCmdBlockWrite, nullptr, 0);
}

CommandProtocol::Transmit CommandProtocol::decodeTransmit(const uint8_t *packet, size_t size)
{
    Transmit t;
    // Accepts exactly 19, 38 or 57 bytes, that is one to three whole records; anything else
    // returns the default Transmit.
    const bool wellFormed = packet && size >= kRecordSize && size <= kMaxRecordsPerPacket * kRecordSize &&
                            size % kRecordSize == 0;
    if (!wellFormed) return t;
    t.records = size / kRecordSize;
    // The first record's info byte decides the channel for the whole packet; bits 4 and 5 hold it,
    // as in encodeRecord.
    t.channel = (packet[6] >> 4) & 0x03;
    return t;
}

AnswerPacket CommandProtocol::acknowledgement(int channel, size_t accepted)
{
    AnswerPacket ack{};
    // The first byte tells an acknowledgement from a command answer, which starts with 0x12.
    ack[0] = 0x13;
    ack[1] = static_cast<uint8_t>(channel);
    ack[2] = static_cast<uint8_t>(accepted);
    return ack;
}

} // namespace hostlinksim
