// The command protocol on its own: requests in, answers out, no sockets. One table run in order
// on one adapter, so that each step also shows what the steps before it changed.
#include <hostlinksim/commandprotocol.h>

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace hostlinksim;

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = CommandProtocol::Clock;

// The last byte made so that all bytes sum to 0, as block commands need.
Bytes withCheck(Bytes b)
{
    // The sum is kept to eight bits, so it wraps at 256. For the block read 12 07 04 00 25 01 04
    // it comes to 0x47, the byte added is 0xB9, and 0x47 + 0xB9 = 0x100 leaves 0.
    uint8_t sum = 0;
    for (uint8_t v : b)
        sum = static_cast<uint8_t>(sum + v);
    b.push_back(static_cast<uint8_t>(-sum));
    return b;
}

// Builds an expected answer from its leading bytes and fills the rest with zeros up to
// kAnswerSize. A comparison therefore also proves that no stray bytes follow the data. The
// optional return type lets it stand beside std::nullopt, the expectation for silence.
std::optional<Bytes> answer(std::initializer_list<uint8_t> head)
{
    Bytes b(head);
    b.resize(kAnswerSize, 0);
    return b;
}

// The protocol works on the fixture's own controllers and memory, so tests can set these up after
// construction and inspect them after a request. The protocol member must stay last: members are
// initialised in order of declaration, and it is built from the three above it.
struct Fixture
{
    explicit Fixture(AdapterConfig c = {}) : config(std::move(c))
    {
        // Two controllers are made whatever the configuration says. With channelCount 1, a refusal
        // of channel 1 thus comes from the configured count and not from a short vector.
        for (int ch = 0; ch < 2; ++ch)
            controllers.emplace_back(ch, 64, Clock::now());
    }
    // Keeps "no answer" distinct from an answer of zeros. For an empty request the pointer may be
    // null, with size 0.
    std::optional<Bytes> send(const Bytes &request)
    {
        const auto a = protocol.handle(request.data(), request.size(), Clock::now());
        if (!a) return std::nullopt;
        return Bytes(a->begin(), a->end());
    }

    AdapterConfig config;
    std::vector<Controller> controllers;
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0);
    CommandProtocol protocol{config, controllers, memory};
};

std::string hex(const std::optional<Bytes> &b)
{
    if (!b) return "(no answer)";
    std::string s;
    // Two digits, a space and the terminating zero.
    char buf[4];
    for (uint8_t v : *b) {
        snprintf(buf, sizeof buf, "%02X ", v);
        s += buf;
    }
    return s;
}

} // namespace

// In an answer, byte 2 has its top bit set on success, and its low four bits count the bytes from
// byte 3 on. The serial number gives 0x8A: one zero byte plus nine characters make 10. A refused
// block command answers 0x01 instead.
TEST(CommandProtocol, RequestsAndAnswersInOrder)
{
    Fixture f;
    // These two bytes lie just below the later block write to 0x0127. The read of four bytes from
    // 0x0125 then has to return old and new data together: 6, 7, 8, 0xEE. Addresses travel low
    // byte first, so 0x0125 is sent as 25 01.
    f.memory[0x0125] = 6;
    f.memory[0x0126] = 7;
    // Fixed load figures make the status answer independent of the clock. All their bytes differ,
    // so the expected answer also pins the order, lowest byte first.
    f.controllers[1].fixLoad(0x01020304, 0x0A0B0C0D);
    struct Step
    {
        const char *what;
        Bytes request;
        std::optional<Bytes> expected;
    };
    const std::optional<Bytes> none;
    // The order of the steps matters: a register write is accepted only in reset mode, so the same
    // command is tried before and after the start. In the first timing step byte 4 is 0x90: bits
    // 4..5 give channel 1 and the top bit asks for listen-only. Mode then reads 0x0B, which is
    // reset 0x01, listen-only 0x02 and single filter 0x08. The read past the end starts at 0xFFFE,
    // and four bytes from there would reach 0x10002 in a memory of 0x10000.
    const Step steps[] = {
        // Board queries.
        {"hardware version", {0x12, 0x01, 0x00, 0x00}, answer({0x12, 0x01, 0x83, 0x00, 0x00, 0x02})},
        {"firmware version", {0x12, 0x12, 0x00, 0x00}, answer({0x12, 0x12, 0x83, 0x00, 0x02, 0x01})},
        {"channel count", {0x12, 0x13, 0x00, 0x00}, answer({0x12, 0x13, 0x82, 0x00, 0x02})},
        {"serial number",
         {0x12, 0x14, 0x00, 0x00},
         answer({0x12, 0x14, 0x8A, 0x00, 'H', 'L', '0', '0', '0', '0', '0', '0', '1'})},
        {"hardware type",
         {0x12, 0x15, 0x00, 0x00},
         answer({0x12, 0x15, 0x8C, 0x00, 'H', 'O', 'S', 'T', 'L', 'I', 'N', 'K', '-', '2', 'I'})},
        // Channel set-up; byte 4 bits 4..5 the channel.
        {"timing, listen-only, channel 1",
         {0x12, 0x03, 0x00, 0x00, 0x90, 0x03, 0x1C},
         answer({0x12, 0x03, 0x81})},
        {"mode shows listen-only and reset",
         {0x12, 0x0D, 0x00, 0x00, 0x10, 0x00},
         answer({0x12, 0x0D, 0x82, 0x00, 0x0B})},
        {"BTR0 as set", {0x12, 0x0D, 0x00, 0x00, 0x10, 0x06}, answer({0x12, 0x0D, 0x82, 0x00, 0x03})},
        {"dual filter, channel 0",
         {0x12, 0x04, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0xFF, 0xFF},
         answer({0x12, 0x04, 0x81})},
        {"ACR1 as set", {0x12, 0x0D, 0x00, 0x00, 0x00, 0x11}, answer({0x12, 0x0D, 0x82, 0x00, 0x22})},
        {"mode: single-filter bit gone",
         {0x12, 0x0D, 0x00, 0x00, 0x00, 0x00},
         answer({0x12, 0x0D, 0x82, 0x00, 0x01})},
        {"BTR1 written in reset mode",
         {0x12, 0x0C, 0x00, 0x00, 0x00, 0x07, 0x14},
         answer({0x12, 0x0C, 0x81})},
        {"start channel 0", {0x12, 0x0E, 0x00, 0x00, 0x00}, answer({0x12, 0x0E, 0x81})},
        {"mode out of reset", {0x12, 0x0D, 0x00, 0x00, 0x00, 0x00}, answer({0x12, 0x0D, 0x82, 0x00, 0x00})},
        {"BTR1 write refused while running: answered, kept",
         {0x12, 0x0C, 0x00, 0x00, 0x00, 0x07, 0x1C},
         answer({0x12, 0x0C, 0x81})},
        {"BTR1 unchanged", {0x12, 0x0D, 0x00, 0x00, 0x00, 0x07}, answer({0x12, 0x0D, 0x82, 0x00, 0x14})},
        {"reset channel 0", {0x12, 0x0F, 0x00, 0x00, 0x00}, answer({0x12, 0x0F, 0x81})},
        {"status of channel 1: status register and both load counters",
         {0x12, 0x06, 0x00, 0x00, 0x10},
         answer({0x12, 0x06, 0x8A, 0x00, 0x0C, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A})},
        // Adapter memory.
        {"block write", withCheck({0x12, 0x08, 0x06, 0x00, 0x27, 0x01, 2, 8, 0xEE}),
         answer({0x12, 0x08, 0x81})},
        {"block read", withCheck({0x12, 0x07, 0x04, 0x00, 0x25, 0x01, 4}),
         answer({0x12, 0x07, 0x85, 0x00, 6, 7, 8, 0xEE})},
        {"block read, bad check byte",
         {0x12, 0x07, 0x04, 0x00, 0x25, 0x01, 4, 0x00},
         answer({0x12, 0x07, 0x01})},
        {"block read of 9 bytes", withCheck({0x12, 0x07, 0x04, 0x00, 0x00, 0x00, 9}),
         answer({0x12, 0x07, 0x01})},
        {"block read of 0 bytes", withCheck({0x12, 0x07, 0x04, 0x00, 0x00, 0x00, 0}),
         answer({0x12, 0x07, 0x01})},
        {"block read past the end", withCheck({0x12, 0x07, 0x04, 0x00, 0xFE, 0xFF, 4}),
         answer({0x12, 0x07, 0x01})},
        {"block read cut short", {0x12, 0x07, 0x04, 0x00, 0x25}, answer({0x12, 0x07, 0x01})},
        {"block write missing its data",
         {0x12, 0x08, 0x06, 0x00, 0x27, 0x01, 4, 0x00},
         answer({0x12, 0x08, 0x01})},
        {"block write cut short", {0x12, 0x08, 0x06}, none},
        {"memory kept after refused writes", withCheck({0x12, 0x07, 0x04, 0x00, 0x27, 0x01, 2}),
         answer({0x12, 0x07, 0x83, 0x00, 8, 0xEE})},
        // What gets no answer at all.
        {"empty message", {}, none},
        {"three bytes", {0x12, 0x01, 0x00}, none},
        {"not a command", {0x13, 0x01, 0x00, 0x00}, none},
        {"unknown code", {0x12, 0x55, 0x00, 0x00, 0x00}, none},
        {"channel command without channel byte", {0x12, 0x0E, 0x00, 0x00}, none},
        {"channel 2 on a two-channel adapter", {0x12, 0x0E, 0x00, 0x00, 0x20}, none},
        {"timing cut short", {0x12, 0x03, 0x00, 0x00, 0x00, 0x03}, none},
        {"filter cut short", {0x12, 0x04, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0xFF}, none},
        {"register read cut short", {0x12, 0x0D, 0x00, 0x00, 0x00}, none},
        {"register write cut short", {0x12, 0x0C, 0x00, 0x00, 0x00, 0x07}, none},
    };
    // Compared as text so that a failure prints both byte sequences beside the step's name.
    for (const Step &s : steps)
        EXPECT_EQ(hex(f.send(s.request)), hex(s.expected)) << s.what;

    // The effects, as the bus will see them.
    EXPECT_TRUE(f.controllers[1].state.listenOnly);
    EXPECT_FALSE(f.controllers[0].state.singleFilter);
    // Unlike block addresses, the filter's code and mask arrive highest byte first: 11 22 33 44
    // becomes 0x11223344.
    EXPECT_EQ(f.controllers[0].state.accCode, 0x11223344u);
    EXPECT_EQ(f.controllers[0].state.maskCode, 0x0000FFFFu);
    // 0x14 was written in reset mode; the later 0x1C was acknowledged but did not take effect.
    EXPECT_EQ(f.controllers[0].state.btr1, 0x14);
    // The reset step has to undo the earlier start in both places, the controller's own state and
    // the node that the bus model looks at.
    EXPECT_FALSE(f.controllers[0].state.started);
    EXPECT_FALSE(f.controllers[0].node.started);
}

TEST(CommandProtocol, SingleChannelAdapterAndCaptureRegisters)
{
    AdapterConfig config;
    config.channelCount = 1;
    config.serialNumber = "ABCDEFGHIJKL"; // twelve bytes: the most an answer holds
    Fixture f(config);
    EXPECT_EQ(f.send({0x12, 0x13, 0x00, 0x00}), answer({0x12, 0x13, 0x82, 0x00, 0x01}));
    EXPECT_EQ(f.send({0x12, 0x14, 0x00, 0x00}),
              answer({0x12, 0x14, 0x8D, 0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'}));
    EXPECT_EQ(f.send({0x12, 0x0E, 0x00, 0x00, 0x00}), answer({0x12, 0x0E, 0x81}));
    EXPECT_EQ(f.send({0x12, 0x0E, 0x00, 0x00, 0x10}), std::nullopt) << "no second controller";

    // A capture register holds its event until it is read.
    Controller &c = f.controllers[0];
    // Puts the event on the node by hand, then sync carries it into the registers, where register
    // 12 returns it. The read also has to clear errorCaptured on the node, which the last check
    // proves.
    c.node.errorCapture = 0xD9;
    c.node.errorCaptured = true;
    c.node.changed = true;
    c.sync(f.memory);
    EXPECT_EQ(f.send({0x12, 0x0D, 0x00, 0x00, 0x00, 12}), answer({0x12, 0x0D, 0x82, 0x00, 0xD9}));
    EXPECT_FALSE(c.node.errorCaptured);
}

// Whatever arrives, the answer is either none or a well-formed answer to that very code.
TEST(CommandProtocol, NoRequestMakesItFall)
{
    // One fixture serves all 256 x 21 x 3 = 16128 requests, so each meets whatever state the
    // earlier ones left behind.
    Fixture f;
    for (int code = 0; code < 256; ++code) {
        for (size_t size = 0; size <= 20; ++size) {
            // As a channel byte, 0x00 selects channel 0 and 0x5A channel 1, while 0xFF selects
            // channel 3, which this adapter does not have.
            for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x5A)}) {
                Bytes request(size, fill);
                // The first byte marks a command, without which a request is dropped before its
                // code counts. The size checks keep the shortest requests from being written past
                // their end.
                if (size > 0) request[0] = 0x12;
                if (size > 1) request[1] = uint8_t(code);
                const auto a = f.send(request);
                if (!a) continue;
                ASSERT_EQ((*a)[0], 0x12);
                ASSERT_EQ((*a)[1], code);
                // 13 is the leading zero byte plus at most twelve bytes of data.
                ASSERT_LE((*a)[2] & 0x0F, 13);
            }
        }
    }
    EXPECT_EQ(f.protocol.handle(nullptr, 0, Clock::now()), std::nullopt);
}

// A packet is one to three records of 19 bytes each, and its size alone decides whether it is
// accepted. 57 bytes give three records; 20 bytes are no multiple, and 76 would be four, so both
// give none.
TEST(CommandProtocol, TransmitPacketsAndAcknowledgements)
{
    struct Case
    {
        size_t size;
        uint8_t infoByte; // byte 6: channel in bits 4..5
        size_t records;
        int channel;
    };
    // Rejected packets report channel 0 even where the info byte says 1. The last case decodes
    // 0x30 to channel 3: decoding does not compare the channel with an adapter's channel count.
    const Case cases[] = {
        {0, 0x00, 0, 0},  {18, 0x10, 0, 0}, {19, 0x10, 1, 1}, {20, 0x10, 0, 0},
        {38, 0x00, 2, 0}, {57, 0x10, 3, 1}, {76, 0x10, 0, 0}, {19, 0x30, 1, 3},
    };
    for (const Case &c : cases) {
        Bytes packet(c.size, 0);
        // Packets too short to have a byte 6 are left as they are.
        if (c.size > 6) packet[6] = c.infoByte;
        const auto t = CommandProtocol::decodeTransmit(packet.data(), packet.size());
        EXPECT_EQ(t.records, c.records) << c.size;
        EXPECT_EQ(t.channel, c.channel) << c.size;
    }
    // A null pointer yields no records even with a size that would otherwise be valid.
    EXPECT_EQ(CommandProtocol::decodeTransmit(nullptr, 19).records, 0u);

    // The two arguments become bytes 1 and 2, and the rest of the answer is zero.
    const auto ack = CommandProtocol::acknowledgement(1, 3);
    EXPECT_EQ(Bytes(ack.begin(), ack.end()), *answer({0x13, 0x01, 0x03}));
}
