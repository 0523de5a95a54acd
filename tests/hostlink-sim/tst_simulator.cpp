// The adapter side of the protocol, checked byte for byte through raw sockets on its pipes.
#include "raw_host.h"

#include <hostlinksim/simulator.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <hostlinksim/bus.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace hostlinksim;
using namespace std::chrono_literals;

namespace {

// Drives a simulated adapter through its four pipes and compares what comes back with exact bytes,
// while the adapter's own accessors confirm the state behind the answers. The fixture plugs an
// adapter and connects a raw host before each test, and a test may plug again with another
// configuration. Commands go out on pipe 1 and transmit packets on pipe 3; both are replied to on
// pipe 0, so the two kinds of reply share one stream. Received frames arrive on pipe 2 as 19-byte
// records. Traffic tests bring a channel up first, because a channel in reset neither sends nor
// hears.
bool exists(const std::string &path)
{
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0;
}

// Answers are 16 bytes with a zero tail, so a test spells out just the meaningful head. In a
// command answer, byte 2 is 0x80 plus the number of bytes that count from byte 3 on: 0x83 is
// followed by three such bytes. A head longer than 16 would be cut off silently by the resize.
Bytes answer16(std::initializer_list<uint8_t> head)
{
    Bytes b(head);
    b.resize(16, 0);
    return b;
}

// The time stamp is in bytes 0 to 3, lowest byte first. The casts come before the shifts because a
// byte promotes to int, and a top byte of 0x80 or more shifted by 24 would not fit there.
uint32_t stampOf(const Record &r)
{
    return uint32_t(r[0]) | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 24;
}

class AdapterTest : public ::testing::Test
{
protected:
    // The old host is closed first, then assigning the new simulator destroys the old one, which
    // removes its adapter0 folder before the same name is plugged again. Pointers into the old
    // simulator are dead from then on, hence the fresh adapter pointer. A failed ASSERT here
    // leaves this function but not the test that called it.
    void plug(AdapterConfig config = {})
    {
        host.reset();
        sim = std::make_unique<Simulator>(root.path);
        adapter = &sim->plug(config);
        host = std::make_unique<RawHost>(adapter->path());
        ASSERT_TRUE(host->connected());
        ASSERT_TRUE(waitConnections(4));
    }
    // Polls for up to 3 seconds (300 times 10 ms), since the adapter's count can lag behind a
    // connect or close on the host's side. The final comparison makes a timeout come back as
    // false.
    bool waitConnections(int n)
    {
        for (int i = 0; i < 300 && adapter->connections() != n; ++i)
            std::this_thread::sleep_for(10ms);
        return adapter->connections() == n;
    }
    void SetUp() override { plug(); }

    // Bit timing, filter and start, each answered, as the host brings a channel up.
    void bringUp(int ch, bool listenOnly = false, bool single = true, uint32_t acc = 0, uint32_t mask = ~0u)
    {
        ASSERT_TRUE(host->command(cmdTiming(ch, listenOnly, 0x00, 0x14)));
        ASSERT_TRUE(host->command(cmdFilter(ch, single, acc, mask)));
        ASSERT_TRUE(host->command(cmdStart(ch)));
    }

    // Sends one transmit packet; returns the acknowledgement, if one comes.
    std::optional<Bytes> transmit(const Bytes &packet, int waitMs = 1000)
    {
        EXPECT_TRUE(host->send(3, packet));
        return host->read(0, waitMs);
    }

    // Declaration order matters here: members are destroyed in reverse, so the host disconnects
    // first, the simulator then removes its folders, and the temporary root goes last.
    TempRoot root;
    std::unique_ptr<Simulator> sim;
    Adapter *adapter = nullptr;
    std::unique_ptr<RawHost> host;
};

} // namespace

TEST_F(AdapterTest, PresentsFolderAndFourPipes)
{
    const std::string folder = root.path + "/" + kInterfaceClass + "/adapter0";
    EXPECT_EQ(adapter->path(), folder);
    for (const char *pipe : {"PIPE00", "PIPE01", "PIPE02", "PIPE03"})
        EXPECT_TRUE(exists(folder + "/" + pipe));
    EXPECT_EQ(adapter->connections(), 4);
}

// The cases run in order on one adapter and build on each other: the write of 0x42 to register 14
// of channel 1 has to come before the read that expects it back. Register commands carry the
// channel in the high half of byte 4, so 0x10 is channel 1.
TEST_F(AdapterTest, AnswersEveryCommandWithItsExactBytes)
{
    // Fixed values make the load answer predictable. The bytes all differ, so a wrong byte order
    // or swapped counters would show: 0x01020304 must come back as 04 03 02 01.
    adapter->setLoadCounters(0, 0x01020304, 0x0A0B0C0D);
    struct Case
    {
        Bytes command, answer;
    };
    const Case cases[] = {
        {{0x12, 0x01, 0x01, 0x00}, answer16({0x12, 0x01, 0x83, 0x00, 0x00, 0x02})},
        {{0x12, 0x12, 0x01, 0x00}, answer16({0x12, 0x12, 0x83, 0x00, 0x02, 0x01})},
        {{0x12, 0x13, 0x01, 0x00}, answer16({0x12, 0x13, 0x82, 0x00, 0x02})},
        {{0x12, 0x14, 0x01, 0x00},
         answer16({0x12, 0x14, 0x8A, 0x00, 'H', 'L', '0', '0', '0', '0', '0', '0', '1'})},
        {{0x12, 0x15, 0x01, 0x00},
         answer16({0x12, 0x15, 0x8C, 0x00, 'H', 'O', 'S', 'T', 'L', 'I', 'N', 'K', '-', '2', 'I'})},
        {cmdTiming(0, false, 0x00, 0x1C), answer16({0x12, 0x03, 0x81})},
        {cmdFilter(0, true, 0, ~0u), answer16({0x12, 0x04, 0x81})},
        {cmdStart(0), answer16({0x12, 0x0E, 0x81})},
        {cmdReset(0), answer16({0x12, 0x0F, 0x81})},
        {{0x12, 0x0D, 0x03, 0x00, 0x00, 13}, answer16({0x12, 0x0D, 0x82, 0x00, 96})},
        {{0x12, 0x0C, 0x04, 0x00, 0x10, 14, 0x42}, answer16({0x12, 0x0C, 0x81})},
        {{0x12, 0x0D, 0x03, 0x00, 0x10, 14}, answer16({0x12, 0x0D, 0x82, 0x00, 0x42})},
        {{0x12, 0x06, 0x02, 0x00, 0x00},
         answer16({0x12, 0x06, 0x8A, 0x00, 0x0C, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A})},
    };
    for (const Case &c : cases) {
        const auto got = host->command(c.command);
        ASSERT_TRUE(got) << "no answer to code " << int(c.command[1]);
        EXPECT_EQ(*got, c.answer) << "code " << int(c.command[1]);
    }
    EXPECT_EQ(adapter->reg(1, 14), 0x42);
    // The fixture sends no commands of its own while plugging, so the log holds exactly the cases.
    EXPECT_EQ(adapter->commands().size(), std::size(cases));
    EXPECT_EQ(adapter->commands()[0], cases[0].command);
}

TEST_F(AdapterTest, FirmwareTypeAndChannelCountAreSelectable)
{
    AdapterConfig c;
    c.firmwareVersion = 0x0101;
    c.hardwareType = "HOSTLINK-I";
    c.channelCount = 1;
    // Four head bytes and 12 characters fill the 16-byte answer exactly. Byte 2 of that answer is
    // 0x8D, for 13 bytes: the zero in byte 3 and the 12 characters.
    c.serialNumber = "ABCDEFGHIJKL"; // the longest text an answer carries
    plug(c);
    // The version goes out low byte first; the default 0x0102 reads 02 01 in the test above.
    EXPECT_EQ(*host->command({0x12, 0x12, 0x01, 0x00}), answer16({0x12, 0x12, 0x83, 0x00, 0x01, 0x01}));
    EXPECT_EQ(*host->command({0x12, 0x13, 0x01, 0x00}), answer16({0x12, 0x13, 0x82, 0x00, 0x01}));
    EXPECT_EQ(*host->command({0x12, 0x14, 0x01, 0x00}),
              answer16({0x12, 0x14, 0x8D, 0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'}));
    // A channel the adapter does not have: no answer, so the host times out.
    EXPECT_FALSE(host->command(cmdStart(1), 300));
    EXPECT_FALSE(adapter->channelState(1).started);

    AdapterConfig tooLong;
    // The name is a free one, so that the throw can come only from the 17-character hardware type
    // and not from a clash with adapter0.
    tooLong.name = "other";
    tooLong.hardwareType = "HOSTLINK-2I-EXTRA";
    EXPECT_THROW(sim->plug(tooLong), std::invalid_argument);
}

// Channel 1 is given settings that differ from the defaults, and both views of them are checked:
// the decoded channel state and the raw registers.
TEST_F(AdapterTest, ChannelCommandsSetStateAndRegisters)
{
    ASSERT_TRUE(host->command(cmdTiming(1, true, 0x01, 0x1C)));
    ASSERT_TRUE(host->command(cmdFilter(1, false, 0x11223344, 0x55667788)));
    ChannelState s = adapter->channelState(1);
    EXPECT_TRUE(s.listenOnly);
    EXPECT_FALSE(s.singleFilter);
    EXPECT_EQ(s.btr0, 0x01);
    EXPECT_EQ(s.btr1, 0x1C);
    EXPECT_EQ(s.accCode, 0x11223344u);
    EXPECT_EQ(s.maskCode, 0x55667788u);
    EXPECT_FALSE(s.started);
    // Bit 0 is reset mode, bit 1 listen-only and bit 3 the single filter, so 0x03 has bit 3 clear
    // for the dual filter. Starting clears bit 0 alone, which leaves 0x02.
    EXPECT_EQ(adapter->reg(1, 0), 0x03); // reset mode, listen-only, dual filter
    // Code and mask occupy registers 16 to 23, highest byte first. Register 16 thus holds the top
    // byte of the code and register 23 the lowest byte of the mask, unlike the low-byte-first
    // order of counters and addresses.
    EXPECT_EQ(adapter->reg(1, 16), 0x11);
    EXPECT_EQ(adapter->reg(1, 23), 0x88);
    EXPECT_FALSE(adapter->channelState(0).listenOnly); // channel 0 untouched

    ASSERT_TRUE(host->command(cmdStart(1)));
    EXPECT_TRUE(adapter->channelState(1).started);
    EXPECT_EQ(adapter->reg(1, 0), 0x02);
    ASSERT_TRUE(host->command(cmdReset(1)));
    EXPECT_FALSE(adapter->channelState(1).started);
    EXPECT_EQ(adapter->channelState(1).btr1, 0x1C); // kept for the next start
}

TEST_F(AdapterTest, BlockWriteAndReadOverAdapterMemory)
{
    // The address is low byte first, so 0x20, 0x01 is 0x0120, followed by the length 8 and the
    // data. Byte 2 is 12 for the zero, two address bytes, the length and eight data bytes; the
    // check byte at the end is not counted.
    const Bytes write = withCheck({0x12, 0x08, 12, 0x00, 0x20, 0x01, 8, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(*host->command(write), answer16({0x12, 0x08, 0x81}));
    EXPECT_EQ(adapter->memory(0x0120), 1);
    EXPECT_EQ(adapter->memory(0x0127), 8);
    EXPECT_EQ(adapter->memory(0x0128), 0);

    // The read starts at 0x0125 and runs one byte past the written block, so it returns 6, 7, 8
    // and this value. That shows that the answer comes from memory and not from the last write.
    adapter->setMemory(0x0128, 0xEE);
    EXPECT_EQ(*host->command(withCheck({0x12, 0x07, 0x04, 0x00, 0x25, 0x01, 4})),
              answer16({0x12, 0x07, 0x85, 0x00, 6, 7, 8, 0xEE}));

    // Refused requests are answered with bit 7 of byte 2 clear and change nothing.
    Bytes badCheck = write;
    badCheck.back() ^= 1;
    // Also changes the first data byte, so that a write carried out in spite of its wrong check
    // would leave 0x99 at 0x0120 instead of 1.
    badCheck[7] = 0x99;
    // Besides the bad write these are a read of 9 bytes, a read that runs past the 16-bit address
    // range (0xFFFE plus 4 is 0x10002) and a read with a wrong check byte.
    const Bytes refused[] = {badCheck, withCheck({0x12, 0x07, 0x04, 0x00, 0x00, 0x00, 9}),
                             withCheck({0x12, 0x07, 0x04, 0x00, 0xFE, 0xFF, 4}),
                             Bytes{0x12, 0x07, 0x04, 0x00, 0x20, 0x01, 4, 0x00}};
    for (const Bytes &cmd : refused) {
        const auto got = host->command(cmd);
        ASSERT_TRUE(got);
        EXPECT_EQ((*got)[1], cmd[1]);
        EXPECT_EQ((*got)[2] & 0x80, 0);
    }
    EXPECT_EQ(adapter->memory(0x0120), 1);
}

TEST_F(AdapterTest, SharedBusRoutesBySendType)
{
    bringUp(0);
    bringUp(1);
    struct Case
    {
        uint8_t sendType;
        bool self;
    };
    // Types 2 and 3 also return the frame to the sending channel, so two records are expected
    // instead of one. Types 0 and 1 reach the other channel alone.
    for (const Case &c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, true}}) {
        for (int from = 0; from < 2; ++from) {
            const Bytes rec = txRecord(from, 0x7FF, false, false, c.sendType, {1, 2, 3, 4, 5, 6, 7, 8});
            const auto ack = transmit(rec);
            ASSERT_TRUE(ack);
            EXPECT_EQ(*ack, answer16({0x13, uint8_t(from), 1}));
            const auto got = host->drain();
            ASSERT_EQ(got.size(), c.self ? 2u : 1u) << "send type " << int(c.sendType) << " from " << from;
            for (const Record &r : got) {
                const int ch = (r[6] >> 4) & 3;
                EXPECT_TRUE(ch != from || c.self);
                EXPECT_EQ(r[4], 0);
                EXPECT_EQ(r[5], 0); // send type is not carried to the receiver
                // The mask leaves out bits 4 and 5, the receiving channel, which differs between
                // the two copies. What remains must be length 8 with the frame flags clear.
                EXPECT_EQ(r[6] & 0xCF, 0x08);
                EXPECT_EQ(Bytes(r.begin() + 7, r.end()), Bytes(rec.begin() + 7, rec.end()));
            }
        }
    }
    // The count goes by sending channel even though the bus is shared: four send types from each
    // channel give 4 and 4, not 8 on both.
    EXPECT_EQ(adapter->framesOnBus(0), 4u);
    EXPECT_EQ(adapter->framesOnBus(1), 4u);
}

TEST_F(AdapterTest, ReceivedFramesKeepEveryFieldAndCarryTheTimeStamp)
{
    bringUp(0);
    bringUp(1);
    std::this_thread::sleep_for(20ms);
    // The three records cover an extended frame with the largest 29-bit identifier, a remote frame
    // whose length code is 4, and a standard frame with identifier 0 and no data.
    Bytes packet = txRecord(0, 0x1FFFFFFF, true, false, 0, {0xDE, 0xAD});
    const Bytes remote = txRecord(0, 0x123, false, true, 0, {0, 0, 0, 0});
    const Bytes stdFrame = txRecord(0, 0x000, false, false, 0, {});
    packet.insert(packet.end(), remote.begin(), remote.end());
    packet.insert(packet.end(), stdFrame.begin(), stdFrame.end());
    ASSERT_EQ(*transmit(packet), answer16({0x13, 0, 3}));
    const auto got = host->records(3);
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Bytes(got[i].begin() + 7, got[i].end()),
                  Bytes(packet.begin() + 19 * i + 7, packet.begin() + 19 * i + 19));
        // The frames are sent with channel 0 in byte 6 and heard by channel 1, so the received
        // byte is the same apart from the added 0x10.
        EXPECT_EQ(got[i][6], uint8_t(packet[19 * i + 6] | 0x10));
        // 0.1 ms units since plug-in: at least the 20 ms slept, and not a wall-clock count.
        EXPECT_GE(stampOf(got[i]), 200u);
        EXPECT_LT(stampOf(got[i]), 600000u);
    }
}

TEST_F(AdapterTest, SeparateBusesKeepFramesApart)
{
    AdapterConfig c;
    c.sharedBus = false;
    plug(c);
    bringUp(0);
    bringUp(1);
    // Other nodes on each bus acknowledge; channel 1 does not hear channel 0's bus.
    adapter->setProfile(Profile::Paced, 0.0);
    ASSERT_TRUE(transmit(txRecord(0, 0x10, false, false, 0, {1})));
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(host->drain().empty());
    EXPECT_EQ(adapter->framesOnBus(0), 1u);
    // Send type 2 asks for the sender's own copy. It proves that channel 0 still delivers records,
    // so the silence before was due to the separate buses.
    ASSERT_TRUE(transmit(txRecord(0, 0x10, false, false, 2, {1})));
    const auto got = host->records(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ((got[0][6] >> 4) & 3, 0);
    EXPECT_TRUE(host->drain().empty());
}

TEST_F(AdapterTest, ListenOnlyChannelSendsNothingButHears)
{
    bringUp(0, /*listenOnly=*/true);
    bringUp(1);
    // Even self-reception returns nothing, because the frame is refused on entry: the
    // acknowledgement counts 0 frames taken.
    EXPECT_EQ(*transmit(txRecord(0, 0x10, false, false, 2, {1})), answer16({0x13, 0, 0}));
    EXPECT_TRUE(host->drain().empty());
    EXPECT_EQ(adapter->framesOnBus(0), 0u);
    EXPECT_EQ(*transmit(txRecord(1, 0x11, false, false, 0, {1})), answer16({0x13, 1, 1}));
    const auto got = host->drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ((got[0][6] >> 4) & 3, 0);
}

TEST_F(AdapterTest, ResetChannelNeitherSendsNorReceives)
{
    bringUp(0);
    bringUp(1);
    ASSERT_TRUE(host->command(cmdReset(1)));
    EXPECT_EQ(*transmit(txRecord(1, 0x10, false, false, 2, {1})), answer16({0x13, 1, 0}));
    // The count is 1 although no channel can hear the frame, as it tells just that channel 0 took
    // it for sending.
    EXPECT_EQ(*transmit(txRecord(0, 0x10, false, false, 0, {1})), answer16({0x13, 0, 1}));
    EXPECT_TRUE(host->drain().empty());
    BusFrame f;
    f.id = 0x55;
    // A frame from busFrame goes to the named channel alone, even on the shared bus. Two calls
    // with one record as the result therefore show that channel 1 dropped its frame.
    adapter->busFrame(1, f); // from another node: still nothing while reset
    adapter->busFrame(0, f);
    const auto got = host->drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ((got[0][6] >> 4) & 3, 0);
}

TEST_F(AdapterTest, ReceivingChannelAppliesItsFilter)
{
    bringUp(0);
    // A standard identifier sits in the top 11 bits of the code: 0x123 << 21 is 0x24600000. The
    // mask 0x001FFFFF ignores the 21 bits below, so 0x122 (0x24400000) and 0x124 (0x24800000) both
    // fail.
    bringUp(1, false, true, 0x24600000, 0x001FFFFF); // channel 1 takes standard 0x123 only
    for (uint32_t id : {0x122u, 0x123u, 0x124u})
        ASSERT_TRUE(transmit(txRecord(0, id, false, false, 0, {})));
    const auto got = host->drain();
    ASSERT_EQ(got.size(), 1u);
    // In a record the identifier is shifted left by 5 and stored low byte first: 0x123 << 5 is
    // 0x2460, hence 0x60, 0x24.
    EXPECT_EQ(Bytes(got[0].begin() + 7, got[0].begin() + 11), (Bytes{0x60, 0x24, 0x00, 0x00}));
}

TEST_F(AdapterTest, AcknowledgementsFollowTheFirmware)
{
    AdapterConfig old;
    old.firmwareVersion = 0x0101;
    plug(old);
    bringUp(0);
    bringUp(1);
    Bytes three;
    for (int i = 0; i < 3; ++i) {
        const Bytes r = txRecord(0, 0x100 + i, false, false, 0, {uint8_t(i)});
        three.insert(three.end(), r.begin(), r.end());
    }
    EXPECT_FALSE(transmit(three, 300)); // below 0x0102: no acknowledgement
    // The missing acknowledgement does not mean a lost packet: the frames are still sent and
    // heard.
    EXPECT_EQ(host->drain().size(), 3u);
    EXPECT_EQ(adapter->transmitPackets().size(), 1u);
    EXPECT_EQ(adapter->transmitPackets()[0], three);

    plug(); // 0x0102: one per packet with the count taken
    bringUp(0);
    bringUp(1);
    EXPECT_EQ(*transmit(three), answer16({0x13, 0, 3}));
    // The first 38 bytes are two whole records of 19 bytes, so the count follows the size of each
    // packet.
    EXPECT_EQ(*transmit(Bytes(three.begin(), three.begin() + 38)), answer16({0x13, 0, 2}));
    EXPECT_FALSE(host->read(0, 200)); // exactly one each
    EXPECT_EQ(host->drain().size(), 5u);
}

TEST_F(AdapterTest, AckLimitAndWithheldAcks)
{
    bringUp(0);
    bringUp(1);
    Bytes three;
    for (int i = 0; i < 3; ++i) {
        const Bytes r = txRecord(0, 0x100 + i, false, false, 0, {uint8_t(i)});
        three.insert(three.end(), r.begin(), r.end());
    }
    adapter->setAckLimit(2);
    EXPECT_EQ(*transmit(three), answer16({0x13, 0, 2}));
    const auto got = host->drain();
    ASSERT_EQ(got.size(), 2u); // only the frames taken go on the bus
    // The data byte is the frame's index in the packet, so a 1 in the second record shows that the
    // limit takes frames from the front and drops the tail.
    EXPECT_EQ(got[1][11], 1);

    // A negative limit means no limit. Without this reset the packets below would still be cut to
    // two frames.
    adapter->setAckLimit(-1);
    adapter->withholdAcks(true);
    // Withholding suppresses the reply alone; all three frames must still reach the other channel,
    // unlike with the limit above, which keeps frames off the bus.
    EXPECT_FALSE(transmit(three, 300));
    EXPECT_EQ(host->drain().size(), 3u);
    adapter->withholdAcks(false);
    EXPECT_EQ(*transmit(three), answer16({0x13, 0, 3}));
}

// The first packet is taken normally and sets off the stall. A packet and a command sent during it
// stay in their pipes, while records for the host keep flowing.
TEST_F(AdapterTest, StallHoldsCommandsAndPacketsUntilItEnds)
{
    bringUp(0);
    bringUp(1);
    adapter->stallAfter(1, 1000ms);
    EXPECT_EQ(*transmit(txRecord(0, 0x10, false, false, 0, {0})), answer16({0x13, 0, 1}));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(host->send(3, txRecord(0, 0x10, false, false, 0, {1})));
    ASSERT_TRUE(host->send(1, {0x12, 0x13, 0x01, 0x00}));
    EXPECT_FALSE(host->read(0, 150));
    // Reception goes on meanwhile; the frame of the packet taken before the stall is there.
    BusFrame f;
    f.id = 0x55;
    adapter->busFrame(1, f);
    const auto during = host->records(2, 150);
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0][11], 0);
    EXPECT_EQ(during[1][7], 0xA0); // 0x55 << 5
    // The injected frame is not counted and the second packet is still waiting, so just the first
    // packet's frame has gone out.
    EXPECT_EQ(adapter->framesOnBus(0), 1u);

    // Both taken when the stall ends; between two pipes there is no order.
    std::set<Bytes> answers;
    for (int i = 0; i < 2; ++i)
        if (auto a = host->read(0, 3000)) answers.insert(*a);
    // The stall began when the first packet was taken, slightly before start was read. The 10 ms
    // of slack cover that difference.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 990ms);
    EXPECT_EQ(answers, (std::set<Bytes>{answer16({0x13, 0, 1}), answer16({0x12, 0x13, 0x82, 0x00, 0x02})}));
    const auto after = host->records(1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0][11], 1);
}

TEST_F(AdapterTest, AnswersWithheldOrDelayed)
{
    // The first switch works by command code: the read of registers, 0x0D, goes unanswered while
    // the load query, 0x06, is still served. The second one silences all codes.
    adapter->withholdAnswer(0x0D, true);
    EXPECT_FALSE(host->command({0x12, 0x0D, 0x03, 0x00, 0x00, 0}, 300));
    EXPECT_TRUE(host->command({0x12, 0x06, 0x02, 0x00, 0x00}));
    adapter->withholdAnswer(0x0D, false);
    EXPECT_TRUE(host->command({0x12, 0x0D, 0x03, 0x00, 0x00, 0}));

    adapter->withholdAnswers(true);
    EXPECT_FALSE(host->command({0x12, 0x01, 0x01, 0x00}, 300));
    adapter->withholdAnswers(false);

    adapter->setAnswerDelay(400ms);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(host->send(1, {0x12, 0x13, 0x01, 0x00}));
    // Nothing may come early: this shows that the answer itself is held back, and the time check
    // below then confirms the full delay.
    EXPECT_FALSE(host->read(0, 150));
    const auto got = host->read(0, 3000);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, answer16({0x12, 0x13, 0x82, 0x00, 0x02}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
}

TEST_F(AdapterTest, InjectedRecordsPassUnchanged)
{
    Record marker{};
    for (size_t i = 0; i < marker.size(); ++i)
        marker[i] = uint8_t(0xA0 + i);
    // A nonzero byte 4 sets the marker apart from a received frame, which carries 0 there. Byte 6
    // names channel 1 with length 8. The other bytes count up from 0xA0, so a shifted or rewritten
    // byte would be noticed.
    marker[4] = 0xE1;
    marker[6] = 0x18;
    adapter->injectRecord(marker); // channels reset: markers bypass bus state and filter
    const auto got = host->records(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], marker);
}

// Another program may connect to a pipe and close it again while the host is at work. The host's
// own connections must survive that and keep getting their replies.
TEST_F(AdapterTest, TrialOpenDisturbsNothing)
{
    for (int round = 0; round < 3; ++round)
        for (int pipe = 0; pipe < 4; ++pipe) {
            const int fd = connectPipe(adapter->path() + "/PIPE0" + std::to_string(pipe));
            ASSERT_GE(fd, 0);
            close(fd);
        }
    EXPECT_EQ(*host->command({0x12, 0x13, 0x01, 0x00}), answer16({0x12, 0x13, 0x82, 0x00, 0x02}));
    bringUp(0);
    bringUp(1);
    ASSERT_TRUE(transmit(txRecord(0, 0x10, false, false, 0, {1})));
    EXPECT_EQ(host->drain().size(), 1u);
    // The short connections may still be counted for a moment, so this waits until the host's four
    // are left.
    EXPECT_TRUE(waitConnections(4));
}

TEST_F(AdapterTest, HostReconnectsAfterClosing)
{
    host.reset();
    // Waiting for 0 makes sure that the adapter has noticed the closing, so the next command tests
    // a new connection and not a leftover of the old one.
    EXPECT_TRUE(waitConnections(0));
    host = std::make_unique<RawHost>(adapter->path());
    EXPECT_EQ(*host->command({0x12, 0x13, 0x01, 0x00}), answer16({0x12, 0x13, 0x82, 0x00, 0x02}));
}

TEST_F(AdapterTest, UnplugClosesConnectionsAndRemovesFolder)
{
    const std::string folder = adapter->path();
    sim->unplug("adapter0");
    EXPECT_FALSE(exists(folder));
    // The folder of the interface class goes too, since the last adapter in it has left.
    EXPECT_FALSE(exists(root.path + "/" + kInterfaceClass));
    const auto eof = host->read(2, 2000);
    // A closed pipe gives an empty byte string, whereas a timeout gives no value at all. Both
    // checks are needed to tell the two apart.
    ASSERT_TRUE(eof);
    EXPECT_TRUE(eof->empty());
    // The adapter is still asked after it was unplugged, so the simulator has to keep the object
    // alive beyond that point.
    EXPECT_EQ(adapter->connections(), 0);

    // Plugged again under the same name, it serves anew.
    adapter = &sim->plug(AdapterConfig{});
    host = std::make_unique<RawHost>(adapter->path());
    ASSERT_TRUE(host->connected());
    EXPECT_TRUE(host->command({0x12, 0x13, 0x01, 0x00}));
}

TEST_F(AdapterTest, UnplugAfterATime)
{
    AdapterConfig second;
    second.name = "adapter1";
    Adapter &other = sim->plug(second);
    adapter->unplugAfter(150ms);
    EXPECT_TRUE(exists(adapter->path())); // not yet
    const auto eof = host->read(0, 5000);
    ASSERT_TRUE(eof);
    EXPECT_TRUE(eof->empty());
    // There is no wait between the end of the pipe and this check, so the folder has to be gone
    // before the connections close.
    EXPECT_FALSE(exists(adapter->path()));
    EXPECT_TRUE(exists(other.path())); // the other adapter stays
    // The name adapter1 is still plugged. A name in use throws runtime_error, while an unfit
    // configuration throws invalid_argument.
    EXPECT_THROW(sim->plug(second), std::runtime_error);
}

TEST_F(AdapterTest, SecondProviderDoesNotTakeOverLivePipes)
{
    Simulator second(root.path);
    EXPECT_THROW(second.plug(AdapterConfig{}), std::runtime_error);
    EXPECT_TRUE(exists(adapter->path() + "/PIPE00"));
    EXPECT_TRUE(host->command({0x12, 0x13, 0x01, 0x00}));

    // Socket files nobody serves (a crashed run) are taken over.
    sim.reset();
    const std::string folder = root.path + "/" + kInterfaceClass + "/adapter0";
    ASSERT_EQ(mkdir((root.path + "/" + kInterfaceClass).c_str(), 0700), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Plain files take the place of abandoned sockets: nothing answers a connect on them. Two of
    // the four pipes are enough for a folder left half finished.
    for (const char *pipe : {"/PIPE00", "/PIPE01"})
        close(open((folder + pipe).c_str(), O_CREAT | O_WRONLY, 0600));
    Adapter &again = second.plug(AdapterConfig{});
    RawHost other(again.path());
    ASSERT_TRUE(other.connected());
    EXPECT_TRUE(other.command({0x12, 0x13, 0x01, 0x00}));
}

TEST_F(AdapterTest, DestructionUnplugsEverything)
{
    AdapterConfig second;
    second.name = "adapter1";
    sim->plug(second);
    sim.reset();
    EXPECT_FALSE(exists(root.path + "/" + kInterfaceClass));
    EXPECT_TRUE(exists(root.path)); // the device root stays for others
}

TEST_F(AdapterTest, LoadCountersFollowTheTraffic)
{
    bringUp(0);
    bringUp(1);
    // Nothing on the bus: A is 0 (the host shows 0 %).
    const auto idle = host->command({0x12, 0x06, 0x02, 0x00, 0x10});
    ASSERT_TRUE(idle);
    EXPECT_EQ(Bytes(idle->begin() + 5, idle->begin() + 9), (Bytes{0, 0, 0, 0}));
    std::this_thread::sleep_for(250ms);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(transmit(txRecord(0, 0x10, false, false, 0, {1, 2, 3, 4, 5, 6, 7, 8})));
    std::this_thread::sleep_for(250ms);
    const auto busy = host->command({0x12, 0x06, 0x02, 0x00, 0x10});
    ASSERT_TRUE(busy);
    const uint32_t a = (*busy)[5] | (*busy)[6] << 8 | (*busy)[7] << 16 | uint32_t((*busy)[8]) << 24;
    const uint32_t b = (*busy)[9] | (*busy)[10] << 8 | (*busy)[11] << 16 | uint32_t((*busy)[12]) << 24;
    // Every bit of the 30 frames, seen from the other channel (fewer only if the machine stalled
    // for over a second and the counts were scaled down to one second).
    BusFrame sent;
    sent.id = 0x10;
    sent.dataLen = 8;
    sent.data = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_GT(a, 0u);
    EXPECT_LE(a, 30u * frameBits(sent));
    // The window lasts at least the 500 ms slept, or some 500000 bit times, while 30 frames of 8
    // bytes need about 111 bits each plus stuff bits, which is under 1 percent of it.
    EXPECT_GT(b, a); // a 1 Mbit/s bus is mostly idle with 30 frames in a quarter second
}

TEST_F(AdapterTest, FloodFillsTheBusAndNoMore)
{
    bringUp(0);
    bringUp(1);
    adapter->setProfile(Profile::Flood);
    // On the shared bus both channels hear both channels' frames, each with its own sequence.
    std::map<std::pair<int, uint32_t>, uint32_t> expected;
    const auto start = std::chrono::steady_clock::now();
    size_t seen = 0;
    while (std::chrono::steady_clock::now() - start < 500ms) {
        const auto m = host->read(2, 3000);
        ASSERT_TRUE(m && !m->empty());
        for (size_t i = 0; i + 19 <= m->size(); i += 19) {
            int ch = -1;
            const BusFrame f = decodeRecord(m->data() + i, &ch);
            ASSERT_TRUE(f.id == 0x100 || f.id == 0x101);
            const uint32_t seq = f.data[0] | f.data[1] << 8 | f.data[2] << 16 | uint32_t(f.data[3]) << 24;
            uint32_t &next = expected[{ch, f.id}];
            ASSERT_EQ(seq, next++) << "channel " << ch << " id " << f.id;
            // Both channels hear the same frame, so counting the records of one of them gives the
            // number of frames on the bus.
            if (ch == 0) ++seen;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Two hearing channels times two identifiers: all four streams have to turn up.
    EXPECT_EQ(expected.size(), 4u);
    // Never more frames than 1 Mbit/s carries: at least 111 bits each, stuff bits aside.
    EXPECT_LE(double(seen), seconds * 1e6 / 111);
    EXPECT_GT(seen, 1000u);
    // The bus is full: hardly any idle bits over the load counters' next window.
    ASSERT_TRUE(host->command({0x12, 0x06, 0x02, 0x00, 0x00}));
    std::this_thread::sleep_for(300ms);
    const auto status = host->command({0x12, 0x06, 0x02, 0x00, 0x00});
    ASSERT_TRUE(status);
    const uint32_t a = (*status)[5] | (*status)[6] << 8 | (*status)[7] << 16 | uint32_t((*status)[8]) << 24;
    const uint32_t b =
        (*status)[9] | (*status)[10] << 8 | (*status)[11] << 16 | uint32_t((*status)[12]) << 24;
    EXPECT_GT(a, 0u);
    EXPECT_LE(a, 1000000u);
    // Idle bits may be at most 2 percent of the busy ones.
    EXPECT_LE(b, a / 50);
    adapter->setProfile(Profile::Quiet);
}

// Just channel 0 is started, so the traffic comes from the simulated nodes and the records must
// all name that channel.
TEST_F(AdapterTest, DemoTrafficReachesStartedChannels)
{
    bringUp(0);
    adapter->setProfile(Profile::Demo);
    const auto got = host->records(200, 5000);
    ASSERT_GE(got.size(), 100u);
    std::set<uint32_t> ids;
    for (const Record &r : got) {
        int ch = -1;
        ids.insert(decodeRecord(r.data(), &ch).id);
        EXPECT_EQ(ch, 0); // channel 1 is not started
    }
    EXPECT_TRUE(ids.count(0x0C0));
    EXPECT_TRUE(ids.count(0x1A0));
    EXPECT_TRUE(ids.count(0x0C8));
}

TEST_F(AdapterTest, PacedTrafficFlowsAtTheChannelRate)
{
    bringUp(0); // 1 Mbit/s
    adapter->setProfile(Profile::Paced, 20.0);
    const auto got = host->records(100, 5000);
    EXPECT_GE(got.size(), 100u);
    std::this_thread::sleep_for(300ms);
    const auto status = host->command({0x12, 0x06, 0x02, 0x00, 0x00});
    ASSERT_TRUE(status);
    const uint32_t a = (*status)[5] | (*status)[6] << 8 | (*status)[7] << 16 | uint32_t((*status)[8]) << 24;
    // The host sends nothing here, so frames from other nodes have to count as bus load as well.
    EXPECT_GT(a, 0u);
}

namespace {

// The low-byte-first number in the first four data bytes. Simulated traffic puts its sequence
// there, and an overrun record puts the number of dropped frames in the same place.
uint32_t sequenceOf(const Record &r)
{
    return r[11] | r[12] << 8 | r[13] << 16 | uint32_t(r[14]) << 24;
}

// Register read of one channel.
uint8_t readReg(RawHost &host, int ch, uint8_t address)
{
    const auto a = host.command({0x12, 0x0D, 0x03, 0x00, uint8_t(ch << 4), address});
    EXPECT_TRUE(a);
    return a ? (*a)[4] : 0xEE;
}

// True means that the command was answered, not that the register changed: a write to a locked
// register is answered too.
bool writeReg(RawHost &host, int ch, uint8_t address, uint8_t value)
{
    return bool(host.command({0x12, 0x0C, 0x04, 0x00, uint8_t(ch << 4), address, value}));
}

} // namespace

TEST_F(AdapterTest, SlowChannelTakesTheTimeItsFramesNeed)
{
    // 10 kbit/s on both channels; 12 frames of 8 bytes in 4 packets.
    for (int ch = 0; ch < 2; ++ch) {
        // 0x31, 0x1C divides by 50 with 16 time quanta to a bit, 800 steps in all, against 1 times
        // 8 for the 0x00, 0x14 that bringUp uses. That makes the channel 100 times slower than 1
        // Mbit/s.
        ASSERT_TRUE(host->command(cmdTiming(ch, false, 0x31, 0x1C)));
        ASSERT_TRUE(host->command(cmdFilter(ch, true, 0, ~0u)));
        ASSERT_TRUE(host->command(cmdStart(ch)));
    }
    unsigned bits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < 4; ++p) {
        Bytes packet;
        for (int i = 0; i < 3; ++i) {
            const Bytes r =
                txRecord(0, 0x200 + p * 3 + i, false, false, 0, {1, 2, 3, 4, 5, 6, 7, uint8_t(i)});
            packet.insert(packet.end(), r.begin(), r.end());
            int ch;
            bits += frameBits(decodeRecord(r.data(), &ch));
        }
        // The reply comes once the packet is taken, before its frames have been sent. The next
        // packet therefore queues up in time and the bus has no pause between packets, which the
        // gap check below relies on.
        ASSERT_EQ(*transmit(packet), answer16({0x13, 0, 3}));
    }
    const auto got = host->records(12, 5000);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(got.size(), 12u);
    EXPECT_GE(took, bits / 10000.0); // about 0.15 s
    // Each frame of a packet has its own time stamp: one frame's bits later than the one before.
    for (size_t i = 1; i < got.size(); ++i) {
        int ch;
        // The two divisors of 10000 have different meanings: stamps count 0.1 ms units, and frames
        // run at 10000 bits per second. The allowed 0.0002 s is two units of the stamp.
        const double gap = (stampOf(got[i]) - stampOf(got[i - 1])) / 10000.0;
        EXPECT_NEAR(gap, frameBits(decodeRecord(got[i].data(), &ch)) / 10000.0, 0.0002) << i;
    }
}

TEST_F(AdapterTest, LoneSenderFillsItsBufferAndStopsAtErrorPassive)
{
    AdapterConfig c;
    c.transmitBuffer = 5;
    plug(c);
    bringUp(0); // channel 1 stays reset: nobody acknowledges
    // A frame without an acknowledgement is sent again and adds 8 to the transmit error counter,
    // so 16 attempts reach 128. There the sender is error-passive, and further missing
    // acknowledgements no longer raise the counter, so it does not go bus-off.
    Bytes three;
    for (int i = 0; i < 3; ++i) {
        const Bytes r = txRecord(0, 0x100 + i, false, false, 0, {uint8_t(i)});
        three.insert(three.end(), r.begin(), r.end());
    }
    EXPECT_EQ(*transmit(three), answer16({0x13, 0, 3}));
    EXPECT_EQ(*transmit(three), answer16({0x13, 0, 2})); // the buffer holds 5
    EXPECT_EQ(*transmit(three), answer16({0x13, 0, 0}));
    std::this_thread::sleep_for(100ms);
    const ChannelHealth h = adapter->health(0);
    EXPECT_TRUE(h.errorPassive);
    EXPECT_FALSE(h.busOff);
    EXPECT_EQ(h.txErrors, 128);
    EXPECT_EQ(readReg(*host, 0, 15), 128);        // TX error counter
    // 0xC4 picks bit 7 (bus-off), bit 6 (error status) and bit 2 (transmit buffer released). Just
    // bit 6 may be set.
    EXPECT_EQ(readReg(*host, 0, 2) & 0xC4, 0x40); // error status, buffer full, not bus-off
    EXPECT_EQ(readReg(*host, 0, 12), 0xD9);       // acknowledge error captured
    EXPECT_EQ(adapter->framesOnBus(0), 0u);
    EXPECT_TRUE(host->drain().empty());

    // Channel 1 comes up and acknowledges: the buffer empties, the counter falls.
    bringUp(1);
    const auto got = host->records(5);
    EXPECT_EQ(got.size(), 5u);
    std::this_thread::sleep_for(20ms);
    // Each of the five frames sent successfully takes 1 off the counter: 128 - 5 = 123.
    EXPECT_EQ(adapter->health(0).txErrors, 123);
    EXPECT_EQ(adapter->framesOnBus(0), 5u);
}

TEST_F(AdapterTest, StoppingALoneSenderAbortsWhatWaitsToBeSent)
{
    // The adapter's reset and timing commands start the channel afresh; the mode register's
    // reset bit aborts the frames too but, as on the controller, keeps the error counters.
    struct Case
    {
        const char *what;
        Bytes command;
        int txErrors; // afterwards
    };
    const Case cases[] = {
        {"reset command", cmdReset(0), 0},
        {"timing command", cmdTiming(0, false, 0x00, 0x14), 0},
        {"reset bit in the mode register", {0x12, 0x0C, 0x04, 0x00, 0x00, 0, 0x09}, 128},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh adapter for each case, so that no counters or frames carry over from the case
        // before.
        plug();
        bringUp(0); // channel 1 stays reset: nobody acknowledges
        Bytes three;
        for (int i = 0; i < 3; ++i) {
            const Bytes r = txRecord(0, 0x100 + i, false, false, 0, {uint8_t(i)});
            three.insert(three.end(), r.begin(), r.end());
        }
        ASSERT_EQ(*transmit(three), answer16({0x13, 0, 3}));
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(adapter->health(0).errorPassive);

        ASSERT_TRUE(host->command(c.command));
        const ChannelHealth h = adapter->health(0);
        EXPECT_EQ(h.txErrors, c.txErrors);
        EXPECT_EQ(readReg(*host, 0, 15), c.txErrors);
        // Transmit buffer empty and released; error status only with the counter kept.
        EXPECT_EQ(readReg(*host, 0, 2) & 0x4C, c.txErrors ? 0x4C : 0x0C);

        // Started again, with channel 1 there to acknowledge: nothing from before goes out.
        ASSERT_TRUE(host->command(cmdStart(0)));
        bringUp(1);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(adapter->framesOnBus(0), 0u);
        // A leftover frame might still be failing on the bus without being counted as sent. An
        // unchanged number of error frames rules out such attempts as well.
        EXPECT_EQ(adapter->health(0).errorFrames, h.errorFrames);
        EXPECT_TRUE(host->drain().empty());
        // The channel itself still sends.
        ASSERT_EQ(*transmit(txRecord(0, 0x200, false, false, 0, {9})), answer16({0x13, 0, 1}));
        const auto got = host->records(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0][11], 9);
    }
}

// With send type 1 the frame is dropped after its one failed attempt: 8 on the counter and one
// error frame. Send type 0 under the same conditions would go on to 128.
TEST_F(AdapterTest, SingleSendGivesUpAfterOneAttempt)
{
    bringUp(0);
    ASSERT_EQ(*transmit(txRecord(0, 0x10, false, false, 1, {1})), answer16({0x13, 0, 1}));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(adapter->health(0).txErrors, 8);
    EXPECT_EQ(adapter->health(0).errorFrames, 1u);
    EXPECT_EQ(readReg(*host, 0, 2) & 0x0C, 0x0C); // buffer empty again
}

TEST_F(AdapterTest, HeldBusOffShowsInStatusAndModeAndRecoversWhenReleased)
{
    bringUp(0);
    bringUp(1);
    adapter->holdBusOff(0, true);
    EXPECT_EQ(readReg(*host, 0, 2) & 0x80, 0x80);
    EXPECT_EQ(readReg(*host, 0, 15), 127);
    EXPECT_TRUE(adapter->health(0).busOff);
    // A bus-off controller takes nothing to send.
    EXPECT_EQ(*transmit(txRecord(0, 0x10, false, false, 0, {1})), answer16({0x13, 0, 0}));
    adapter->holdBusOff(0, false);
    // Recovery from bus-off takes 128 runs of 11 recessive bits, which is 1408 bits or about 1.4
    // ms at this rate.
    std::this_thread::sleep_for(50ms); // 1408 bit times at 1 Mbit/s
    EXPECT_FALSE(adapter->health(0).busOff);
    EXPECT_EQ(readReg(*host, 0, 2) & 0x80, 0);
    EXPECT_EQ(readReg(*host, 0, 15), 0);
}

TEST_F(AdapterTest, ErrorRateDrivesTheSenderBusOffUntilRestarted)
{
    bringUp(0);
    bringUp(1);
    adapter->setErrorRate(1.0);
    // Every attempt fails and adds 8 to the sender's counter, so the 32nd brings it to 256 and
    // takes the channel bus-off. The receiver sees those same 32 error frames, which is the lower
    // bound checked below.
    ASSERT_TRUE(transmit(txRecord(0, 0x10, false, false, 0, {1})));
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(adapter->health(0).busOff);
    EXPECT_EQ(readReg(*host, 0, 0) & 0x01, 0x01); // bus-off put it in reset mode
    EXPECT_FALSE(adapter->channelState(0).started);
    EXPECT_GE(adapter->health(1).errorFrames, 32u);
    EXPECT_GT(adapter->health(1).rxErrors, 0);
    EXPECT_TRUE(host->drain().empty());

    // Cleared before the restart, since otherwise the next frame would drive the channel bus-off
    // again.
    adapter->setErrorRate(0.0);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(adapter->health(0).busOff); // no recovery in reset mode
    ASSERT_TRUE(host->command(cmdStart(0)));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(adapter->health(0).busOff);
    ASSERT_EQ(*transmit(txRecord(0, 0x10, false, false, 0, {1})), answer16({0x13, 0, 1}));
    EXPECT_EQ(host->records(1).size(), 1u);
    // Counts kept for the host in adapter memory: error frames, arbitration losses.
    const auto mem = host->command(withCheck({0x12, 0x07, 0x04, 0x00, 0x10, 0xFF, 8}));
    ASSERT_TRUE(mem);
    const uint32_t errors = (*mem)[4] | (*mem)[5] << 8 | (*mem)[6] << 16 | uint32_t((*mem)[7]) << 24;
    EXPECT_EQ(errors, adapter->health(1).errorFrames);
}

TEST_F(AdapterTest, FloodAppliesTheFilterToTheFrameItSends)
{
    // Channel 0 takes 0x100 with data byte 0 = 0x00 only: every 256th of its frames.
    bringUp(0, false, true, 0x20000000, 0x001F00FF);
    adapter->setProfile(Profile::Flood);
    const auto got = host->records(4, 5000);
    adapter->setProfile(Profile::Quiet);
    ASSERT_EQ(got.size(), 4u);
    for (const Record &r : got) {
        int ch;
        const BusFrame f = decodeRecord(r.data(), &ch);
        EXPECT_EQ(f.id, 0x100u);
        EXPECT_EQ(f.data[0], 0);
    }
    // The low byte of the sequence is 0 once in 256 frames. The sequence has to advance for the
    // rejected frames too, and the filter has to look at the data actually sent.
    EXPECT_EQ(sequenceOf(got[1]) - sequenceOf(got[0]), 256u);
}

TEST_F(AdapterTest, LengthCodeAboveEightTravelsAsSent)
{
    bringUp(0);
    bringUp(1);
    Bytes r = txRecord(0, 0x10, false, false, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    // Replaces the length code alone and keeps the channel and flags in the upper half. The code
    // must arrive as 12 while the record still carries eight data bytes.
    r[6] = (r[6] & 0xF0) | 12;
    ASSERT_TRUE(transmit(r));
    const auto got = host->records(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][6] & 0x0F, 12);
    EXPECT_EQ(Bytes(got[0].begin() + 11, got[0].end()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(AdapterTest, RegisterWritesChangeTheChannel)
{
    bringUp(0);
    // In operating mode the timing and acceptance registers are locked.
    ASSERT_TRUE(writeReg(*host, 0, 16, 0x55));
    EXPECT_EQ(readReg(*host, 0, 16), 0x00);
    // Reset mode (channel 1 has not been started): acceptance code and mask for 0x123 only,
    // 1 Mbit/s, listen-only with the single filter, then out of reset through the mode register.
    const uint8_t acc[8] = {0x24, 0x60, 0, 0, 0x00, 0x1F, 0xFF, 0xFF};
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(writeReg(*host, 1, uint8_t(16 + i), acc[i]));
    ASSERT_TRUE(writeReg(*host, 1, 6, 0x00));
    ASSERT_TRUE(writeReg(*host, 1, 7, 0x14));
    // The mode bits are set while the reset bit is still on; the next write clears bit 0 alone,
    // which starts the channel with these settings.
    ASSERT_TRUE(writeReg(*host, 1, 0, 0x0B)); // reset, listen-only, single filter
    ASSERT_TRUE(writeReg(*host, 1, 0, 0x0A)); // out of reset
    const ChannelState st = adapter->channelState(1);
    EXPECT_TRUE(st.started);
    EXPECT_TRUE(st.listenOnly);
    EXPECT_EQ(st.btr0, 0x00);
    EXPECT_EQ(st.btr1, 0x14);
    EXPECT_EQ(st.accCode, 0x24600000u);
    EXPECT_EQ(st.maskCode, 0x001FFFFFu);
    // Listen-only does not acknowledge: channel 0 alone gets no acknowledgement.
    ASSERT_TRUE(transmit(txRecord(0, 0x123, false, false, 0, {})));
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(adapter->health(0).errorPassive);
    // It still hears, through its filter, once another node acknowledges.
    adapter->setProfile(Profile::Paced, 0.0);
    ASSERT_TRUE(transmit(txRecord(0, 0x124, false, false, 0, {})));
    // Asks for two records although one is expected, so that 0x124 would be seen if the filter let
    // it through.
    const auto got = host->records(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Bytes(got[0].begin() + 7, got[0].begin() + 11), (Bytes{0x60, 0x24, 0x00, 0x00}));
    // Mode register reset bit: the channel stops.
    ASSERT_TRUE(writeReg(*host, 1, 0, 0x0B));
    EXPECT_FALSE(adapter->channelState(1).started);
}

TEST_F(AdapterTest, AFullReceiveFifoTellsTheHostWhatItDroppedAndWhere)
{
    AdapterConfig c;
    // Lets the traffic exceed what the bus rate would allow, so that the small FIFO overflows
    // while the host is not reading.
    c.unlimited = true;
    c.receiveFifo = 1000;
    plug(c);
    bringUp(0);
    adapter->setPacedRate(100000);
    adapter->setProfile(Profile::Paced);
    // Not reading for a moment: the FIFO (and the socket) fill, the rest is dropped.
    std::this_thread::sleep_for(500ms);
    auto got = host->records(40000, 300);
    adapter->setProfile(Profile::Quiet);
    // Traffic stops first and the rest is read afterwards, so the counters stand still and the
    // totals below can be compared exactly.
    const auto rest = host->drain();
    got.insert(got.end(), rest.begin(), rest.end());
    ASSERT_GT(adapter->droppedRecords(0), 0u);
    EXPECT_EQ(adapter->droppedRecords(1), 0u);
    EXPECT_EQ(adapter->droppedRecords(), adapter->droppedRecords(0));
    // Every gap in the sequence numbers is announced by an overrun record right where it is,
    // with its exact size; frames plus the counts told make up what the channel heard.
    uint64_t frames = 0, told = 0, overruns = 0;
    bool have = false;
    uint32_t expect = 0;
    for (const Record &r : got) {
        if (r[4] == kOverrunRecord) {
            EXPECT_EQ(r[6], 0x00) << "channel 0, nothing else";
            EXPECT_EQ(r[5] | r[7] | r[8] | r[9] | r[10] | r[15] | r[16] | r[17] | r[18], 0);
            ASSERT_GT(sequenceOf(r), 0u);
            // If the last frame read was number 9, expect is 10; an overrun record telling of 5
            // moves it to 15, which the next frame must carry. Several overrun records in a row
            // add up the same way.
            expect += sequenceOf(r); // the count, in the data bytes' place
            told += sequenceOf(r);
            ++overruns;
            continue;
        }
        ASSERT_EQ(r[4], 0);
        // The first frame has no predecessor to compare with, so it just sets the starting point.
        if (have) {
            ASSERT_EQ(sequenceOf(r), expect) << "a gap no overrun record told of";
        }
        have = true;
        expect = sequenceOf(r) + 1;
        ++frames;
    }
    EXPECT_GT(overruns, 0u);
    // Drops at the very end have to be told as well, even if no frame follows them, or the sum
    // would fall short.
    EXPECT_EQ(told, adapter->droppedRecords(0));
    EXPECT_EQ(frames + told, adapter->framesReceived(0));
}
