// Commands, transmission and reception through BusGate, hostlink and the emulated adapter.
#include "hostlink_fixture.h"
#include "raw_adapter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// ---- transmission ---------------------------------------------------------------------------

struct PacketCase
{
    // Frames handed over in one VCI_Transmit call. Zero is a case too and goes with an empty
    // packetFrames.
    uint32_t frames;
    uint16_t firmware;
    std::vector<std::size_t> packetFrames; // frames per transfer, in order
};

// Googletest wants one fixture class that provides both the set-up and GetParam(), hence the two
// bases and the empty body; the other parameterised classes below are built the same way.
class TransmitPackets : public HostlinkTest, public ::testing::WithParamInterface<PacketCase>
{
};

// The number of frames modulo 3 decides the first packet: 5 frames go as 2 + 3, 100 as 1 + 33 * 3,
// and 3 as a single full packet because there is no remainder to send.
TEST_P(TransmitPackets, FirstPacketCarriesTheRemainderThenThrees)
{
    const PacketCase &c = GetParam();
    auto &a = plug("adapter0", c.firmware);
    openStarted();
    std::vector<VCI_CAN_OBJ> frames;
    for (uint32_t i = 0; i < c.frames; ++i)
        frames.push_back(makeFrame(0x100 + i, false, {uint8_t(i)}));
    // Cleared after opening, so that the packets counted below come from this call alone.
    a.clearLog();
    EXPECT_EQ(VCI_Transmit(kUsb2, 0, 0, frames.data(), c.frames), c.frames);
    // Without acknowledgements the call may return before the adapter has read everything.
    EXPECT_TRUE(eventually([&] { return a.transmitPackets().size() >= c.packetFrames.size(); }, 1000));
    const auto packets = a.transmitPackets();
    // The wait above is content with too many packets as well. This exact comparison catches a
    // surplus, and it keeps p within packetFrames in the loop.
    ASSERT_EQ(packets.size(), c.packetFrames.size());
    // Runs on across packets and is not reset for each one, so the identifiers must continue where
    // the previous packet ended.
    std::size_t next = 0;
    for (std::size_t p = 0; p < packets.size(); ++p) {
        ASSERT_EQ(packets[p].size(), c.packetFrames[p] * 19) << "packet " << p;
        // Frames go out in order: identifier bytes 7..10 of each record.
        for (std::size_t r = 0; r < c.packetFrames[p]; ++r, ++next) {
            const uint8_t *rec = packets[p].data() + r * 19;
            uint32_t id;
            std::memcpy(&id, rec + 7, 4);
            // A standard identifier is stored shifted left by 5 bits, lowest byte first. Frame 0
            // has identifier 0x100, stored as 0x2000 in the bytes 00 20 00 00. The memcpy relies
            // on a little-endian host.
            EXPECT_EQ(id >> 5, 0x100 + next);
        }
    }
    // The empty call is covered too: it returns 0 frames, which must not be mistaken for a failure
    // that leaves an error behind.
    EXPECT_EQ(errorOf(0, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TransmitPackets,
                         ::testing::Values(PacketCase{100, 0x0102,
                                                      [] {
                                                          // 100 % 3 is 1, so the list is a single 1 followed
                                                          // by 33 threes, 34 packets in all. The same split is
                                                          // expected from both firmware versions; only the
                                                          // waiting for acknowledgements differs between them.
                                                          std::vector<std::size_t> v{1};
                                                          v.insert(v.end(), 33, 3);
                                                          return v;
                                                      }()},
                                           PacketCase{100, 0x0101,
                                                      [] {
                                                          std::vector<std::size_t> v{1};
                                                          v.insert(v.end(), 33, 3);
                                                          return v;
                                                      }()},
                                           PacketCase{5, 0x0102, {2, 3}}, PacketCase{5, 0x0101, {2, 3}},
                                           PacketCase{3, 0x0102, {3}}, PacketCase{1, 0x0101, {1}},
                                           PacketCase{0, 0x0102, {}}));

struct EncodingCase
{
    uint32_t id;
    bool extended;
    bool remote;
    // Goes into record byte 5 unchanged. From 2 upwards the frame is also expected back on the
    // sending channel.
    uint8_t sendType;
    uint32_t channel;
    Bytes idBytes; // record bytes 7..10
    uint8_t info;  // record byte 6 for two data bytes
};

class IdentifierEncoding : public HostlinkTest, public ::testing::WithParamInterface<EncodingCase>
{
};

// Encodes a frame through VCI_Transmit and compares the raw record, then injects a record with the
// same info and identifier bytes and expects the original fields back. An error made symmetrically
// in both directions still fails against the fixed bytes of the case.
TEST_P(IdentifierEncoding, RecordBytesBothWays)
{
    const EncodingCase &c = GetParam();
    auto &a = plug();
    openStarted();
    a.clearLog();
    VCI_CAN_OBJ f = makeFrame(c.id, c.extended, {0xA5, 0x5A}, c.remote, c.sendType);
    ASSERT_EQ(VCI_Transmit(kUsb2, 0, c.channel, &f, 1), 1u);
    ASSERT_TRUE(eventually([&] { return a.transmitPackets().size() == 1; }));
    if (c.sendType >= 2) { // self-reception: the frame comes back to its own channel first
        // The echo has to be taken out here. Left in the queue, it would be what the receive after
        // injectRecord returns, in place of the injected frame.
        auto self = receiveN(0, c.channel, 1);
        ASSERT_EQ(self.size(), 1u);
        EXPECT_EQ(self[0].ID, c.id);
    }
    const auto packets = a.transmitPackets();
    ASSERT_EQ(packets.size(), 1u);
    const Bytes &r = packets[0];
    ASSERT_EQ(r.size(), 19u);
    // In received records bytes 0 to 3 carry the time stamp and byte 4 the marker code; on
    // transmission all five stay zero.
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 5), Bytes(5, 0));
    EXPECT_EQ(r[5], c.sendType);
    // The info byte combines 0x80 for extended, 0x40 for remote and 0x10 for channel 1 with the
    // data length in the low bits. A remote frame on channel 1 with length 2 gives 0x40 + 0x10 +
    // 0x02 = 0x52.
    EXPECT_EQ(r[6], c.info);
    EXPECT_EQ(Bytes(r.begin() + 7, r.begin() + 11), c.idBytes);
    EXPECT_EQ(r[11], 0xA5);
    EXPECT_EQ(r[12], 0x5A);

    // The same bytes arriving from the adapter decode to the same frame.
    std::array<uint8_t, 19> rec{};
    // The time stamp is stored lowest byte first, so 78 56 34 12 must be read as 0x12345678.
    rec[0] = 0x78, rec[1] = 0x56, rec[2] = 0x34, rec[3] = 0x12;
    // The channel travels in this byte, which is why the injected record turns up on c.channel
    // without being told where to go. Byte 5 stays zero, and SendType is expected to be 0 on
    // reception.
    rec[6] = c.info;
    std::copy(c.idBytes.begin(), c.idBytes.end(), rec.begin() + 7);
    rec[11] = 0xA5, rec[12] = 0x5A;
    a.injectRecord(rec);
    auto got = receiveN(0, c.channel, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ID, c.id);
    EXPECT_EQ(got[0].ExternFlag, c.extended ? 1 : 0);
    EXPECT_EQ(got[0].RemoteFlag, c.remote ? 1 : 0);
    EXPECT_EQ(got[0].DataLen, 2);
    EXPECT_EQ(got[0].TimeStamp, 0x12345678u);
    EXPECT_EQ(got[0].TimeFlag, 1);
    EXPECT_EQ(got[0].SendType, 0);
    // Reserved[0] takes record byte 4, which is zero for an ordinary frame.
    EXPECT_EQ(got[0].Reserved[0], 0);
}

// Standard identifiers are shifted left by 5 and extended ones by 3, then stored lowest byte
// first. 0x123 becomes 0x2460, bytes 60 24 00 00; 0x12345 becomes 0x91A28, bytes 28 1A 09 00. The
// largest identifiers, 0x7FF and 0x1FFFFFFF, show that no upper bit is lost.
INSTANTIATE_TEST_SUITE_P(
    Ids, IdentifierEncoding,
    ::testing::Values(EncodingCase{0x123, false, false, 0, 0, {0x60, 0x24, 0x00, 0x00}, 0x02},
                      EncodingCase{0x12345, true, false, 1, 0, {0x28, 0x1A, 0x09, 0x00}, 0x82},
                      EncodingCase{0x7FF, false, true, 2, 1, {0xE0, 0xFF, 0x00, 0x00}, 0x52},
                      EncodingCase{0x1FFFFFFF, true, false, 3, 1, {0xF8, 0xFF, 0xFF, 0xFF}, 0x92},
                      EncodingCase{0, false, false, 0, 0, {0, 0, 0, 0}, 0x02}),
    [](const auto &info) {
        // Test names must be unique within the suite and made of letters, digits and underscores.
        // The first case becomes Std123_SendType0.
        char name[40];
        std::snprintf(name, sizeof name, "%s%X_SendType%u", info.param.extended ? "Ext" : "Std",
                      info.param.id, info.param.sendType);
        return std::string(name);
    });

// Sends a mix of longest, empty, remote and extended frames once in each direction. All five go in
// one call, so the order across packets (2 + 3) is checked along with the fields.
TEST_F(HostlinkTest, FramesCrossTheBusWithEveryFieldIntact)
{
    plug();
    openStarted();
    std::vector<VCI_CAN_OBJ> sent = {
        makeFrame(0x7FF, false, {1, 2, 3, 4, 5, 6, 7, 8}),
        makeFrame(0x1FFFFFFF, true, {0xFF, 0x00, 0x80}),
        makeFrame(0x000, false, {}),
        makeFrame(0x555, false, {}, true),
        makeFrame(0x0ABCDEF, true, {9}),
    };
    // First from channel 0 to 1, then from 1 to 0.
    for (uint32_t from = 0; from < 2; ++from) {
        const uint32_t to = 1 - from;
        ASSERT_EQ(VCI_Transmit(kUsb2, 0, from, sent.data(), uint32_t(sent.size())), sent.size());
        auto got = receiveN(0, to, sent.size());
        ASSERT_EQ(got.size(), sent.size()) << "from channel " << from;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].ID, sent[i].ID);
            EXPECT_EQ(got[i].ExternFlag, sent[i].ExternFlag);
            EXPECT_EQ(got[i].RemoteFlag, sent[i].RemoteFlag);
            EXPECT_EQ(got[i].DataLen, sent[i].DataLen);
            // A remote frame requests data and carries none, so there are no data bytes to
            // compare.
            if (!sent[i].RemoteFlag) {
                EXPECT_EQ(Bytes(got[i].Data, got[i].Data + got[i].DataLen),
                          Bytes(sent[i].Data, sent[i].Data + sent[i].DataLen));
            }
            EXPECT_EQ(got[i].TimeFlag, 1);
            EXPECT_EQ(got[i].SendType, 0);
            EXPECT_EQ(got[i].Reserved[0], 0);
            EXPECT_EQ(got[i].Reserved[2], 0);
        }
        // In the second pass this holds for channel 1 only because the first pass took all five
        // frames out of its queue.
        EXPECT_EQ(VCI_GetReceiveNum(kUsb2, 0, from), 0u); // normal send does not come back
    }
}

TEST_F(HostlinkTest, SelfReceptionReturnsTheFrameToTheSender)
{
    plug();
    openStarted();
    VCI_CAN_OBJ f = makeFrame(0x321, false, {7}, false, 2);
    ASSERT_EQ(VCI_Transmit(kUsb2, 0, 0, &f, 1), 1u);
    // Self-reception comes on top of normal delivery: the other channel still gets the frame.
    EXPECT_EQ(receiveN(0, 1, 1).size(), 1u);
    auto self = receiveN(0, 0, 1);
    ASSERT_EQ(self.size(), 1u);
    EXPECT_EQ(self[0].ID, 0x321u);
}

struct AckCase
{
    const char *name;
    uint16_t firmware;
    // Keeps the adapter from acknowledging at all, in contrast to ackLimit, which makes it accept
    // fewer frames than it was sent.
    bool withholdAcks;
    // Upper limit on the frames accepted from each packet, not from the whole call; -1 sets no
    // limit.
    int ackLimit;
    uint32_t frames;
    // Return value of VCI_Transmit: with acknowledgements, the sum of the accepted counts up to
    // where the call stopped.
    uint32_t expected;
    // Packets that must reach the adapter. After a partial or missing acknowledgement no further
    // one may follow.
    std::size_t packets;
    uint32_t error;
    long long minMs; // the call must take at least this long
};

class Acknowledgements : public HostlinkTest, public ::testing::WithParamInterface<AckCase>
{
};

// Tells waiting from not waiting by the clock as well as by the result: a call that should wait in
// vain must last nearly the full 2000 ms, any other must end well before that.
TEST_P(Acknowledgements, WaitByFirmwareVersion)
{
    const AckCase &c = GetParam();
    auto &a = plug("adapter0", c.firmware);
    openStarted();
    a.withholdAcks(c.withholdAcks);
    a.setAckLimit(c.ackLimit);
    a.clearLog();
    std::vector<VCI_CAN_OBJ> frames(c.frames, makeFrame(0x10, false, {1}));
    const auto start = Clock::now();
    EXPECT_EQ(VCI_Transmit(kUsb2, 0, 0, frames.data(), c.frames), c.expected);
    const auto took = msSince(start);
    EXPECT_GE(took, c.minMs);
    if (c.minMs == 0) {
        // The limit lies below a single 2000 ms time-out, so even one needless wait would exceed
        // it.
        EXPECT_LT(took, 1500); // no acknowledgement was waited for in vain
    }
    EXPECT_TRUE(eventually([&] { return a.transmitPackets().size() >= c.packets; }, 1000));
    // Compared exactly once the expected number has arrived, so that a packet sent after the call
    // should have stopped is noticed.
    EXPECT_EQ(a.transmitPackets().size(), c.packets);
    EXPECT_EQ(errorOf(0, 0), c.error);
}

// PartialAckAfterFullOne traced: 100 frames start with a packet of 1, which is fully accepted; the
// next packet of 3 is cut to 2 by the limit, so the call returns 1 + 2 = 3 after two packets.
// MissingAck sends 4 frames as 1 + 3 and never gets past the first packet. Its 1990 ms leave 10 ms
// for timer granularity.
INSTANTIATE_TEST_SUITE_P(
    Firmware, Acknowledgements,
    ::testing::Values(
        // Old firmware sends no acknowledgements and none is awaited.
        AckCase{"OldFirmwareNeverWaits", 0x0101, true, -1, 9, 9, 3, 0, 0},
        AckCase{"NewFirmwareAcked", 0x0102, false, -1, 9, 9, 3, 0, 0},
        AckCase{"NewerFirmwareAcked", 0x0200, false, -1, 7, 7, 3, 0, 0},
        // 2 of 3 accepted: the call ends with the count accepted so far, without an error.
        AckCase{"PartialAckStops", 0x0102, false, 2, 3, 2, 1, 0, 0},
        AckCase{"PartialAckAfterFullOne", 0x0102, false, 2, 100, 3, 2, 0, 0},
        // No acknowledgement within 2000 ms for the first packet: nothing is known to have gone,
        // 0 and the command error.
        AckCase{"MissingAck", 0x0102, true, -1, 4, 0, 1, VCI_ERR_COMMAND, 1990}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HostlinkTest, TransmitMethodFollowsTheLastInitAcrossReopen)
{
    // Initialised with old firmware: the cached version survives close and reopen.
    plug("adapter0", 0x0101);
    openStarted();
    ASSERT_EQ(VCI_CloseDevice(kUsb2, 0), 1u);
    sim_->unplug("adapter0");
    auto &a = plug("adapter0", 0x0102);
    // Withheld acknowledgements make the chosen method visible: a call that does not wait returns
    // 1 at once, while one that waits returns 0 after 2 s.
    a.withholdAcks(true);
    // Opened without VCI_InitCAN on purpose, because initialising would replace the cached
    // version.
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    VCI_CAN_OBJ f = makeFrame(0x10, false, {});
    auto start = Clock::now();
    EXPECT_EQ(VCI_Transmit(kUsb2, 0, 0, &f, 1), 1u);
    EXPECT_LT(msSince(start), 1500);
    // The next init reads the new version: from now on every packet waits for its acknowledgement.
    VCI_INIT_CONFIG cfg{0, 0xFFFFFFFF, 0, 1, 0, 0x14, 0};
    // Initialising refreshes the board information, and with it the firmware version that decides
    // whether transmits wait.
    ASSERT_EQ(VCI_InitCAN(kUsb2, 0, 0, &cfg), 1u);
    start = Clock::now();
    EXPECT_EQ(VCI_Transmit(kUsb2, 0, 0, &f, 1), 0u);
    EXPECT_GE(msSince(start), 1990);
    EXPECT_EQ(errorOf(0, 0), uint32_t(VCI_ERR_COMMAND));
}

// Frames 0..n-1 of channel 0 with their sequence number in data byte 0.
std::vector<VCI_CAN_OBJ> numberedFrames(uint8_t n)
{
    std::vector<VCI_CAN_OBJ> frames;
    // All frames share identifier 0x100, so only the data byte tells them apart. Being eight bits
    // wide, it allows at most 255 distinct frames per call.
    for (uint8_t i = 0; i < n; ++i)
        frames.push_back(makeFrame(0x100, false, {i}));
    return frames;
}

// Extracts what numberedFrames put in, so that a received sequence can be compared with range() in
// one expectation that shows losses, duplicates and swaps alike.
std::vector<int> sequenceNumbers(const std::vector<VCI_CAN_OBJ> &frames)
{
    std::vector<int> out;
    for (const auto &f : frames)
        out.push_back(f.Data[0]);
    return out;
}

// Half open: range(0, 20) yields 0 to 19, and from >= to yields an empty list.
std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

// The adapter stalls in the middle of a call: 20 frames go as 2 + 6 * 3, the adapter takes six
// packets and then nothing for 3 s, with the seventh written and waiting for its acknowledgement.
// The call gives up after the 2 s acknowledgement time-out with the count of frames
// acknowledged, which is what is on the bus, and the error for the rest.
struct StallCase
{
    const char *name;
    bool replug; // the hung adapter is pulled out and plugged in again instead of resuming
};

class StalledTransmit : public HostlinkTest, public ::testing::WithParamInterface<StallCase>
{
};

// Both variants must end with frames 0 to 19 on channel 1 exactly once, either because the resumed
// adapter delivers the waiting packet or because the test resends what the call did not count.
TEST_P(StalledTransmit, CountsWhatWasAcknowledged)
{
    auto &a = plug();
    openStarted();
    auto frames = numberedFrames(20);
    // The six packets taken hold 2 + 5 * 3 = 17 frames, so the seventh holds the last three,
    // numbers 17 to 19.
    a.stallAfter(6, std::chrono::milliseconds(3000));
    const auto start = Clock::now();
    EXPECT_EQ(VCI_Transmit(kUsb2, 0, 0, frames.data(), 20), 17u);
    EXPECT_GE(msSince(start), 1990);
    EXPECT_EQ(errorOf(0, 0), uint32_t(VCI_ERR_COMMAND));
    EXPECT_EQ(a.framesOnBus(0), 17u);
    std::vector<VCI_CAN_OBJ> got = receiveN(0, 1, 17);
    VCI_CAN_OBJ extra[100];
    // The call gives up after about 2 s of a 3 s stall. This 100 ms look therefore falls before
    // the adapter resumes, when the last three frames cannot have come out yet.
    EXPECT_EQ(VCI_Receive(kUsb2, 0, 1, extra, 100, 100), 0u) << "more went out than was acknowledged";

    // Resumed, the adapter takes the packet that was waiting: its frames go out after the call
    // counted them as not sent, and no answer within the time-out could have said so; a caller
    // resending them would send them twice. Only that one packet is in doubt. Pulled out, the
    // adapter loses it, and the caller resends what was not counted.
    if (GetParam().replug) {
        sim_->unplug("adapter0");
        // The result is ignored, since the adapter behind the device is already gone. The device
        // still has to be closed before it can be opened on the new adapter.
        VCI_CloseDevice(kUsb2, 0);
        // From here on the emulated adapter is a new one; the reference a belongs to the one
        // pulled out and is not used again.
        plug();
        openStarted();
        // Resumes at the returned count: frames.data() + 17 with 3 frames covers numbers 17 to 19.
        EXPECT_EQ(VCI_Transmit(kUsb2, 0, 0, frames.data() + 17, 3), 3u);
        EXPECT_EQ(errorOf(0, 0), 0u);
    }
    // Without the replug nothing was resent, so these three can only be the packet that was
    // waiting when the call gave up.
    const auto rest = receiveN(0, 1, 3);
    got.insert(got.end(), rest.begin(), rest.end());
    // A further 200 ms with nothing arriving rules out that the last three frames were delivered
    // twice.
    EXPECT_EQ(VCI_Receive(kUsb2, 0, 1, extra, 100, 200), 0u);
    EXPECT_EQ(sequenceNumbers(got), range(0, 20));
}

INSTANTIATE_TEST_SUITE_P(Stall, StalledTransmit,
                         ::testing::Values(StallCase{"AdapterResumes", false},
                                           StallCase{"AdapterReplugged", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HostlinkTest, TheOtherChannelsTransmitGoesThroughOnceAStallEnds)
{
    // Both channels' packets travel in order on one pipe, so channel 1's cannot be acknowledged
    // before the adapter takes channel 0's again: it waits out channel 0's time-out, then its own
    // acknowledgement comes as the adapter resumes, within its own 2 s.
    auto &a = plug();
    openStarted();
    // With zero packets allowed through, even the first one is left waiting.
    a.stallAfter(0, std::chrono::milliseconds(3000));
    VCI_CAN_OBJ f0 = makeFrame(0x100, false, {0});
    VCI_CAN_OBJ f1 = makeFrame(0x101, false, {1});
    std::thread first([&] { EXPECT_EQ(VCI_Transmit(kUsb2, 0, 0, &f0, 1), 0u); });
    // Gives channel 0's packet time to enter the pipe first; the order of the two packets is what
    // the test depends on.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Channel 1's own wait begins when channel 0 gives up at about 2000 ms and could last until
    // about 4000 ms. The stall ends at about 3000 ms, inside that span, so the frame is
    // acknowledged.
    EXPECT_EQ(VCI_Transmit(kUsb2, 0, 1, &f1, 1), 1u);
    // Joined before the errors are read, so that channel 0's call has finished. The thread also
    // uses f0 by reference, which has to outlive it.
    first.join();
    EXPECT_EQ(errorOf(0, 0), uint32_t(VCI_ERR_COMMAND));
    EXPECT_EQ(errorOf(0, 1), 0u);
    EXPECT_EQ(a.framesOnBus(1), 1u);
}

// ---- a sender alone on its bus ----------------------------------------------------------------

TEST_F(HostlinkTest, ClosingDropsALoneSendersPendingFrames)
{
    // Channel 1 stays reset: nobody acknowledges channel 0's frames, which it retries until the
    // channel is reset; closing the device resets it.
    auto &a = plug();
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    VCI_INIT_CONFIG cfg{0, 0xFFFFFFFF, 0, 1, 0, 0x14, 0};
    // Only channel 0 is initialised and started. openStarted would start channel 1 as well and
    // give the sender a partner that acknowledges.
    ASSERT_EQ(VCI_InitCAN(kUsb2, 0, 0, &cfg), 1u);
    ASSERT_EQ(VCI_StartCAN(kUsb2, 0, 0), 1u);
    auto frames = numberedFrames(5);
    // The call succeeds although no frame can get across the bus: the adapter's acknowledgement
    // says that it accepted the frames, not that another node received them.
    ASSERT_EQ(VCI_Transmit(kUsb2, 0, 0, frames.data(), 5), 5u);
    // Waiting for error passive makes sure that retries are really under way when the device is
    // closed. In CAN a node enters that state once an error counter exceeds 127.
    ASSERT_TRUE(eventually([&] { return a.health(0).errorPassive; }));

    ASSERT_EQ(VCI_CloseDevice(kUsb2, 0), 1u);
    // Taken after the close. If the count is still the same 50 ms later, the retries have ended
    // and not merely slowed down.
    const uint64_t errorFrames = a.health(0).errorFrames;
    EXPECT_EQ(a.reg(0, 2) & 0x0C, 0x0C); // transmit buffer empty and released
    EXPECT_EQ(a.health(0).txErrors, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(a.health(0).errorFrames, errorFrames);

    // Opened again with both channels started, someone acknowledges: nothing from before goes.
    openStarted();
    VCI_CAN_STATUS st{};
    ASSERT_EQ(VCI_ReadCANStatus(kUsb2, 0, 0, &st), 1u);
    EXPECT_EQ(st.RegTxErrors, 0);
    // The mask 0xCC picks the two error bits 0x80 and 0x40 and the two transmit buffer bits 0x08
    // and 0x04; the remaining status bits may have any value.
    EXPECT_EQ(st.RegStatus & 0xCC, 0x0C); // no error status, transmit buffer empty and released
    VCI_CAN_OBJ buf[100];
    // Had any of the five old frames survived in the adapter, channel 1 could acknowledge it now
    // and it would show up within these 200 ms.
    EXPECT_EQ(VCI_Receive(kUsb2, 0, 1, buf, 100, 200), 0u);
    EXPECT_EQ(a.framesOnBus(0), 0u);
    EXPECT_FALSE(a.health(0).errorPassive);
}

// ---- commands -------------------------------------------------------------------------------

TEST_F(HostlinkTest, CommandBytesAreExact)
{
    auto &a = plug();
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    // Drops what opening the device sent, so that the list below starts with the first command of
    // VCI_InitCAN.
    a.clearLog();
    VCI_INIT_CONFIG cfg{};
    cfg.AccCode = 0x12345678;
    cfg.MaskCode = 0x9ABCDEF0;
    cfg.Filter = 1;
    cfg.BTR0 = 0x31;
    cfg.BTR1 = 0x1C;
    cfg.Mode = 1;
    ASSERT_EQ(VCI_InitCAN(kUsb2, 0, 1, &cfg), 1u);
    ASSERT_EQ(VCI_StartCAN(kUsb2, 0, 1), 1u);
    ASSERT_EQ(VCI_ResetCAN(kUsb2, 0, 0), 1u);
    // For a register write, byte 0 is the register number and byte 1 the value.
    uint8_t reg[2] = {4, 0x77};
    ASSERT_EQ(VCI_SetReference(kUsb2, 0, 1, VCI_REF_REGISTER, reg), 1u);
    // The read takes the register number from reg[0] and puts the value in the same place, which
    // is why reg[0] turns from 4 into 0x77.
    ASSERT_EQ(VCI_GetReference(kUsb2, 0, 1, VCI_REF_REGISTER, reg), 1u);
    EXPECT_EQ(reg[0], 0x77);
    uint8_t status[2];
    ASSERT_EQ(VCI_GetReference(kUsb2, 0, 0, VCI_REF_STATUS, status), 1u);

    // Byte 1 is the command code. In the timing command the third byte, 0x04, counts the bytes
    // after it: 00 90 31 1C. Channel 1 shows as 0x10 in the first parameter byte, joined by 0x80
    // for listen-only (0x90) or 0x40 for the single filter (0x50). Acceptance code and mask go
    // highest byte first, unlike the identifiers in frame records.
    const std::vector<Bytes> expected = {
        {0x12, 0x03, 0x04, 0x00, 0x90, 0x31, 0x1C},                                     // listen-only, ch 1
        {0x12, 0x04, 0x0A, 0x00, 0x50, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, // single filter
        {0x12, 0x01, 0x01, 0x00}, // board information refreshed after init
        {0x12, 0x12, 0x01, 0x00},
        {0x12, 0x13, 0x01, 0x00},
        {0x12, 0x14, 0x01, 0x00},
        {0x12, 0x15, 0x01, 0x00},
        {0x12, 0x0E, 0x02, 0x00, 0x10},
        {0x12, 0x0F, 0x12, 0x00, 0x00},
        {0x12, 0x0C, 0x04, 0x00, 0x10, 4, 0x77},
        {0x12, 0x0D, 0x03, 0x00, 0x10, 4},
        {0x12, 0x06, 0x02, 0x00, 0x00},
    };
    // Compares the whole sequence, so a command that is added, dropped or moved fails the test
    // just as a changed byte does.
    EXPECT_EQ(a.commands(), expected);
    // The bytes alone do not show that they were understood, so the resulting state on the
    // adapter's side is checked as well.
    const auto st = a.channelState(1);
    EXPECT_TRUE(st.listenOnly);
    EXPECT_TRUE(st.singleFilter);
    EXPECT_EQ(st.btr0, 0x31);
    EXPECT_EQ(st.btr1, 0x1C);
    EXPECT_EQ(st.accCode, 0x12345678u);
    EXPECT_EQ(st.maskCode, 0x9ABCDEF0u);
    EXPECT_TRUE(st.started);
    EXPECT_EQ(a.reg(1, 4), 0x77);
}

TEST_F(HostlinkTest, BoardInformation)
{
    hostlinksim::AdapterConfig cfg;
    cfg.hardwareVersion = 0x0203;
    cfg.firmwareVersion = 0x0101;
    cfg.channelCount = 2;
    cfg.serialNumber = "HL1234567";
    cfg.hardwareType = "HOSTLINK-2I";
    sim_->plug(cfg);
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    VCI_BOARD_INFO info;
    // The pattern reveals which fields the call writes: InterruptNumber must turn to 0, while the
    // reserved words keep 0xCCCC.
    std::memset(&info, 0xCC, sizeof info);
    ASSERT_EQ(VCI_ReadBoardInfo(kUsb2, 0, &info), 1u);
    EXPECT_EQ(info.HardwareVersion, 0x0203);
    EXPECT_EQ(info.FirmwareVersion, 0x0101);
    EXPECT_EQ(info.DriverVersion, 0x0100);
    EXPECT_EQ(info.InterfaceVersion, 0x0101);
    EXPECT_EQ(info.InterruptNumber, 0);
    EXPECT_EQ(info.ChannelCount, 2);
    EXPECT_STREQ(info.SerialNumber, "HL1234567");
    EXPECT_STREQ(info.HardwareType, "HOSTLINK-2I");
    EXPECT_EQ(info.Reserved[0], 0xCCCC); // not written

    // 0x13 is one of the five queries that make up the board information. A single missing answer
    // is enough to fail the whole read.
    sim_->adapter("adapter0")->withholdAnswer(0x13, true);
    EXPECT_EQ(VCI_ReadBoardInfo(kUsb2, 0, &info), 0u);
    // The board belongs to no channel, so the error is filed under VCI_DEVICE_CHANNEL and channel
    // 0 stays clear.
    EXPECT_EQ(errorOf(0, VCI_DEVICE_CHANNEL), uint32_t(VCI_ERR_COMMAND));
    EXPECT_EQ(errorOf(0, VCI_DEVICE_CHANNEL), 0u); // reading cleared it
    EXPECT_EQ(errorOf(0, 0), 0u);
}

TEST_F(HostlinkTest, MissingAnswerFailsWithCommandError)
{
    auto &a = plug();
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    // 0x0E is the command that VCI_StartCAN sends.
    a.withholdAnswer(0x0E, true);
    const auto start = Clock::now();
    EXPECT_EQ(VCI_StartCAN(kUsb2, 0, 1), 0u);
    // The wait for an answer lasts 1000 ms; 10 ms are allowed for timer granularity.
    EXPECT_GE(msSince(start), 990);
    EXPECT_EQ(errorOf(0, 1), uint32_t(VCI_ERR_COMMAND));
    // Reading an error clears it, so the second query returns 0.
    EXPECT_EQ(errorOf(0, 1), 0u);
    EXPECT_EQ(errorOf(0, 0), 0u);
    a.withholdAnswer(0x0E, false);
    // A time-out must not leave the device unusable: the same command works again without
    // reopening.
    EXPECT_EQ(VCI_StartCAN(kUsb2, 0, 1), 1u);
}

TEST_F(HostlinkTest, ALateAnswerIsNotTakenByTheNextCommand)
{
    auto &a = plug();
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    // 1300 ms is longer than the 1000 ms wait, so the answer comes only after the call has failed.
    a.setAnswerDelay(std::chrono::milliseconds(1300));
    EXPECT_EQ(VCI_StartCAN(kUsb2, 0, 0), 0u) << "answered after the 1000 ms wait";
    a.setAnswerDelay(std::chrono::milliseconds(0));
    // About 1600 ms have passed since the command when this ends, 300 ms more than the answer
    // needed.
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // the late answer is in
    // With the new answer withheld, only the stale one from the first call could make this call
    // succeed.
    a.withholdAnswer(0x0E, true);
    EXPECT_EQ(VCI_StartCAN(kUsb2, 0, 0), 0u) << "no answer to this call came";
    a.withholdAnswer(0x0E, false);
    EXPECT_EQ(VCI_StartCAN(kUsb2, 0, 0), 1u);
    // Nor does an answer to another command of the same slot count.
    a.withholdAnswer(0x03, true);
    a.withholdAnswer(0x04, true);
    a.setAnswerDelay(std::chrono::milliseconds(1300));
    VCI_INIT_CONFIG cfg{0, 0xFFFFFFFF, 0, 1, 0, 0x14, 0};
    // The timing command 0x03 is answered again, 1300 ms late, while the filter command 0x04 stays
    // unanswered. Initialising moves on after 1000 ms without the timing answer, which then
    // arrives during the wait for the filter answer, some 300 ms in, and must not pass for it.
    a.withholdAnswer(0x03, false);
    EXPECT_EQ(VCI_InitCAN(kUsb2, 0, 0, &cfg), 0u) << "the timing answer is late, the filter one missing";
}

TEST_F(HostlinkTest, ALateAcknowledgementIsNotTakenByTheNextTransmit)
{
    // Script per transmit packet: after how many ms the ack comes, and the count it accepts.
    struct Step
    {
        int delayMs;
        uint8_t accepted;
    };
    // The first acknowledgement misses the 2000 ms wait. The second accepts 0 frames, so a call
    // that took the stale one would return 1 and give itself away. The third shows that normal
    // operation goes on.
    const std::vector<Step> script = {{2300, 1}, {100, 0}, {0, 1}};
    std::size_t next = 0;
    // Declared after script and next, which its handler uses by reference, so it is destroyed
    // before them.
    RawAdapter raw(root_, "raw");
    raw.serve([&](RawAdapter &adapter, const RawAdapter::Bytes &packet) {
        // Packets beyond the script get no acknowledgement, and the index stays in range.
        if (next >= script.size()) return;
        const Step step = script[next++];
        // Byte 6 of the first record holds the channel in bit 4; the acknowledgement has to name
        // that same channel.
        adapter.sendLater(0, RawAdapter::ack((packet[6] >> 4) & 1, step.accepted), step.delayMs);
    });
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    VCI_INIT_CONFIG cfg{0, 0xFFFFFFFF, 0, 1, 0, 0x14, 0};
    ASSERT_EQ(VCI_InitCAN(kUsb2, 0, 0, &cfg), 1u); // firmware 0x0102: transmits wait for acks
    VCI_CAN_OBJ f = makeFrame(0x10, false, {1});
    EXPECT_EQ(VCI_Transmit(kUsb2, 0, 0, &f, 1), 0u) << "no ack within 2000 ms";
    // The first call ends at about 2000 ms and the late acknowledgement is due at 2300 ms, so it
    // has arrived before the next transmit begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // the late ack is in
    EXPECT_EQ(VCI_Transmit(kUsb2, 0, 0, &f, 1), 0u) << "refused by its own ack";
    EXPECT_EQ(VCI_Transmit(kUsb2, 0, 0, &f, 1), 1u) << "accepted by its own ack";
}

TEST_F(HostlinkTest, InitToleratesAMissingTimingAnswerButNotAMissingFilterAnswer)
{
    auto &a = plug();
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    VCI_INIT_CONFIG cfg{0, 0xFFFFFFFF, 0, 1, 0, 0x14, 0};
    a.withholdAnswer(0x03, true);
    // The timing command goes unanswered here, yet the call reports success. The filter command
    // after it decides the result.
    EXPECT_EQ(VCI_InitCAN(kUsb2, 0, 0, &cfg), 1u);
    a.withholdAnswer(0x03, false);
    a.withholdAnswer(0x04, true);
    EXPECT_EQ(VCI_InitCAN(kUsb2, 0, 0, &cfg), 0u);
    EXPECT_EQ(errorOf(0, 0), uint32_t(VCI_ERR_COMMAND));
}

TEST_F(HostlinkTest, CanStatusReadsRegistersAndLoad)
{
    auto &a = plug();
    openStarted();
    const uint8_t values[] = {0x01, 0x0C, 0x11, 0x22, 0x60, 0x7A, 0x80};
    // Pairs up with values by index. The order is that of the status fields from RegMode to
    // RegTxErrors; RegInterrupt has no register here and is expected to be 0.
    const uint8_t regs[] = {0, 2, 11, 12, 13, 14, 15};
    for (int i = 0; i < 7; ++i)
        a.setReg(1, regs[i], values[i]);
    // The load is the first counter as a share of the sum of both: 30 / (30 + 70) is 30 %.
    a.setLoadCounters(1, 30, 70);
    VCI_CAN_STATUS st;
    ASSERT_EQ(VCI_ReadCANStatus(kUsb2, 0, 1, &st), 1u);
    EXPECT_EQ(st.RegInterrupt, 0);
    EXPECT_EQ(st.RegMode, 0x01);
    EXPECT_EQ(st.RegStatus, 0x0C);
    EXPECT_EQ(st.RegArbLost, 0x11);
    EXPECT_EQ(st.RegErrCode, 0x22);
    EXPECT_EQ(st.RegErrWarning, 0x60);
    EXPECT_EQ(st.RegRxErrors, 0x7A);
    EXPECT_EQ(st.RegTxErrors, 0x80);
    EXPECT_EQ(st.LoadPercent, 30u);

    uint8_t ref[2];
    ASSERT_EQ(VCI_GetReference(kUsb2, 0, 1, VCI_REF_STATUS, ref), 1u);
    // In the two-byte status reference the load is in the second byte.
    EXPECT_EQ(ref[1], 30);
    a.setLoadCounters(1, 0, 70);
    ASSERT_EQ(VCI_GetReference(kUsb2, 0, 1, VCI_REF_STATUS, ref), 1u);
    EXPECT_EQ(ref[1], 0);
    a.setLoadCounters(1, 1, 0xFFFFFFFF); // a 32-bit sum would wrap to 0: no division by zero
    ASSERT_EQ(VCI_GetReference(kUsb2, 0, 1, VCI_REF_STATUS, ref), 1u);
    EXPECT_EQ(ref[1], 0);
    a.setLoadCounters(1, 200, 0xFFFFFF00); // nor a load of 2500 % from a wrapped sum
    ASSERT_EQ(VCI_GetReference(kUsb2, 0, 1, VCI_REF_STATUS, ref), 1u);
    EXPECT_EQ(ref[1], 0);
    // The sum is exactly 0x100000000 and needs 33 bits. Calculated wide enough, 0xC0000000 of it
    // is 75 %.
    a.setLoadCounters(1, 0xC0000000, 0x40000000);
    VCI_CAN_STATUS wide;
    ASSERT_EQ(VCI_ReadCANStatus(kUsb2, 0, 1, &wide), 1u);
    EXPECT_EQ(wide.LoadPercent, 75u);
}

TEST_F(HostlinkTest, CanStatusWithFailingRegisterReadsKeepsTheAddresses)
{
    auto &a = plug();
    openStarted();
    // Differs from the register number 2, so a read that succeeded after all would be noticed
    // below.
    a.setReg(0, 2, 0x55);
    a.setLoadCounters(0, 1, 3);
    a.withholdAnswer(0x0D, true); // every register read times out, the status query is answered
    VCI_CAN_STATUS st;
    // The call still succeeds, because its result hangs on the status query and not on the
    // register reads.
    ASSERT_EQ(VCI_ReadCANStatus(kUsb2, 0, 0, &st), 1u);
    // After the leading 0 for RegInterrupt, each field holds the number of the register that could
    // not be read. A caller therefore cannot tell such a status from a real one by the return
    // value.
    const uint8_t expected[8] = {0, 0, 2, 11, 12, 13, 14, 15};
    EXPECT_EQ(Bytes(reinterpret_cast<uint8_t *>(&st), reinterpret_cast<uint8_t *>(&st) + 8),
              Bytes(expected, expected + 8));
    EXPECT_EQ(st.LoadPercent, 25u);
}

TEST_F(HostlinkTest, CanStatusOfADeadAdapterFails)
{
    plug();
    openStarted();
    sim_->unplug("adapter0");
    VCI_CAN_STATUS st;
    const auto start = Clock::now();
    EXPECT_EQ(VCI_ReadCANStatus(kUsb2, 0, 1, &st), 0u);
    // Seven register reads and one status query at 1000 ms each would take 8000 ms. Staying below
    // that means the call does not sit out every wait on an adapter that is gone.
    EXPECT_LT(msSince(start), 8000);
    EXPECT_EQ(errorOf(0, 1), uint32_t(VCI_ERR_COMMAND));
}

// ---- adapter memory -------------------------------------------------------------------------

struct BlockWriteCase
{
    uint16_t address;
    uint16_t count;
    std::vector<std::pair<uint16_t, uint8_t>> commands; // address and length of each command
};

class BlockWrite : public HostlinkTest, public ::testing::WithParamInterface<BlockWriteCase>
{
};

// Writes a numbered pattern, checks each command byte by byte and the adapter's memory afterwards,
// then reads the block back through the other path.
TEST_P(BlockWrite, SplitAtSixteenByteBoundaries)
{
    const BlockWriteCase &c = GetParam();
    auto &a = plug();
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    // The block starts with a four-byte header, address and count with the low byte first, and the
    // data follows from index 4.
    Bytes data = {uint8_t(c.address), uint8_t(c.address >> 8), uint8_t(c.count), uint8_t(c.count >> 8)};
    for (uint16_t i = 0; i < c.count; ++i)
        data.push_back(uint8_t(0xA0 + i));
    a.clearLog();
    ASSERT_EQ(VCI_SetReference(kUsb2, 0, 0, VCI_REF_BLOCK, data.data()), 1u);
    const auto cmds = commandsWithCode(a, 0x08);
    ASSERT_EQ(cmds.size(), c.commands.size());
    uint16_t offset = 0;
    for (std::size_t i = 0; i < cmds.size(); ++i) {
        SCOPED_TRACE(i);
        const auto [addr, len] = c.commands[i];
        // The length byte covers the zero, the two address bytes, the chunk length and the data,
        // hence len + 4. The check byte at the end is not counted.
        Bytes expected = {0x12, 0x08, uint8_t(len + 4), 0x00, uint8_t(addr), uint8_t(addr >> 8), len};
        for (uint8_t k = 0; k < len; ++k)
            expected.push_back(uint8_t(0xA0 + offset + k));
        uint8_t sum = 0;
        for (uint8_t b : expected)
            sum = uint8_t(sum + b);
        // Makes all bytes of the command add up to 0 modulo 256. For the two bytes A0 A1 at 0x1FE
        // the sum is 0x262, of which 0x62 is kept, so the check byte is 0x9E.
        expected.push_back(uint8_t(0x100 - sum));
        EXPECT_EQ(cmds[i], expected);
        // Position of the next chunk within the whole block, so that the pattern continues across
        // commands.
        offset = uint16_t(offset + len);
    }
    for (uint16_t i = 0; i < c.count; ++i)
        EXPECT_EQ(a.memory(uint16_t(c.address + i)), uint8_t(0xA0 + i));

    // Reading back: chunks of 8 in address order, each with its check byte.
    a.clearLog();
    // One buffer serves as request and result: the header goes in at the front and the data
    // overwrites it from index 0. It needs at least 4 bytes even when only 3 are read.
    Bytes back(std::max<std::size_t>(4, c.count), 0);
    back[0] = uint8_t(c.address), back[1] = uint8_t(c.address >> 8), back[2] = uint8_t(c.count);
    back[3] = uint8_t(c.count >> 8);
    ASSERT_EQ(VCI_GetReference(kUsb2, 0, 0, VCI_REF_BLOCK, back.data()), 1u);
    for (uint16_t i = 0; i < c.count; ++i)
        EXPECT_EQ(back[i], uint8_t(0xA0 + i));
    const auto reads = commandsWithCode(a, 0x07);
    // Rounds up: 16 bytes take 2 reads, 3 bytes take 1.
    ASSERT_EQ(reads.size(), (c.count + 7u) / 8u);
    ASSERT_EQ(reads[0].size(), 8u);
    uint8_t sum = 0;
    // The check byte is part of the logged command, so the sum over the whole of it must be 0.
    for (uint8_t b : reads[0])
        sum = uint8_t(sum + b);
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(reads[0][4], uint8_t(c.address));
    EXPECT_EQ(reads[0][6], std::min<uint16_t>(8, c.count));
}

// The data is cut into groups of eight from the start address, and a group that crosses a multiple
// of 16 is divided there. 16 bytes at 0x0C form the groups 0x0C to 0x13, divided at 0x10 into 4 +
// 4, and 0x14 to 0x1B, which stays whole. Eight bytes at 0x08 end at 0x0F and need no division.
INSTANTIATE_TEST_SUITE_P(Chunks, BlockWrite,
                         ::testing::Values(BlockWriteCase{0x0C, 8, {{0x0C, 4}, {0x10, 4}}},
                                           BlockWriteCase{0x10, 8, {{0x10, 8}}},
                                           BlockWriteCase{0x08, 8, {{0x08, 8}}},
                                           BlockWriteCase{0x0C, 16, {{0x0C, 4}, {0x10, 4}, {0x14, 8}}},
                                           BlockWriteCase{0x1FE, 3, {{0x1FE, 2}, {0x200, 1}}},
                                           BlockWriteCase{0x20, 5, {{0x20, 5}}}),
                         [](const auto &info) {
                             char name[40];
                             std::snprintf(name, sizeof name, "At%04X_Count%u", info.param.address,
                                           info.param.count);
                             return std::string(name);
                         });

TEST_F(HostlinkTest, BlockReadFailureReportsCommandError)
{
    auto &a = plug();
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    a.withholdAnswer(0x07, true);
    // Header for 16 bytes from address 0x0100, which would take two reads of 8 if the first one
    // were answered.
    uint8_t data[16] = {0x00, 0x01, 16, 0};
    EXPECT_EQ(VCI_GetReference(kUsb2, 0, 1, VCI_REF_BLOCK, data), 0u);
    // The error is filed under the channel named in the call, although the memory belongs to the
    // adapter as a whole.
    EXPECT_EQ(errorOf(0, 1), uint32_t(VCI_ERR_COMMAND));
    EXPECT_EQ(commandsWithCode(a, 0x07).size(), 1u); // stopped at the first failure
}

TEST_F(HostlinkTest, OtherReferenceTypesAreIgnored)
{
    auto &a = plug();
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    a.clearLog();
    uint8_t data[8] = {};
    // Unknown types report success without sending anything, so the return value does not tell a
    // caller whether the type is supported.
    EXPECT_EQ(VCI_GetReference(kUsb2, 0, 0, 2, data), 1u);
    EXPECT_EQ(VCI_SetReference(kUsb2, 0, 0, 11, data), 1u);
    EXPECT_EQ(VCI_SetReference(kUsb2, 0, 0, 30, data), 1u);
    EXPECT_TRUE(a.commands().empty());
}

// ---- received frames ------------------------------------------------------------------------

TEST_F(HostlinkTest, MarkerRecordsGoToTheMarkerQueue)
{
    auto &a = plug();
    openStarted();
    std::array<uint8_t, 19> rec{};
    // A byte 4 other than zero is what turns a record into a marker. It comes back in Reserved[0],
    // and byte 5 in Reserved[1].
    rec[4] = 0xE1;
    rec[5] = 0x07;
    rec[6] = 0x10 | 0x03;         // channel 1, three bytes
    rec[7] = 0x60, rec[8] = 0x24; // 0x123
    rec[11] = 0xAB;
    a.injectRecord(rec);
    VCI_CAN_OBJ ordinary = makeFrame(0x10, false, {1});
    ASSERT_EQ(VCI_Transmit(kUsb2, 0, 0, &ordinary, 1), 1u); // arrives on channel 1 after the marker
    // Records are handled in order, so once this frame is there the marker has been dealt with.
    // That only one frame is in the queue shows that the marker went elsewhere.
    ASSERT_EQ(receiveN(0, 1, 1).size(), 1u);
    EXPECT_EQ(VCI_GetReceiveNum(kUsb2, 0, 1), 0u);

    VCI_CAN_OBJ marker{};
    // Marker queues are kept per channel, and an empty one is reported by a return value of 0.
    EXPECT_EQ(VCI_GetReference(kUsb2, 0, 0, VCI_REF_MARKER, &marker), 0u); // other channel: none
    ASSERT_EQ(VCI_GetReference(kUsb2, 0, 1, VCI_REF_MARKER, &marker), 1u);
    EXPECT_EQ(marker.ID, 0x123u);
    EXPECT_EQ(marker.DataLen, 3);
    EXPECT_EQ(marker.Data[0], 0xAB);
    EXPECT_EQ(marker.Reserved[0], 0xE1);
    EXPECT_EQ(marker.Reserved[1], 0x07);
    EXPECT_EQ(marker.Reserved[2], 0);
    EXPECT_EQ(VCI_GetReference(kUsb2, 0, 1, VCI_REF_MARKER, &marker), 0u); // removed
}

TEST_F(HostlinkTest, MarkerQueueKeepsTheNewestThousand)
{
    auto &a = plug();
    openStarted();
    // Five more than the queue holds: records 0 to 4 must be pushed out and 5 to 1004 remain. Byte
    // 6 stays zero, which puts them all on channel 0.
    for (uint32_t i = 0; i < 1005; ++i) {
        std::array<uint8_t, 19> rec{};
        std::memcpy(rec.data(), &i, 4); // time stamp numbers the records
        rec[4] = 0x01;
        a.injectRecord(rec);
    }
    // Send an ordinary frame behind them so we know all markers have been processed.
    VCI_CAN_OBJ f = makeFrame(0x10, false, {});
    // Sent from channel 1 because it then arrives on channel 0, behind the markers.
    ASSERT_EQ(VCI_Transmit(kUsb2, 0, 1, &f, 1), 1u);
    ASSERT_EQ(receiveN(0, 0, 1).size(), 1u);
    VCI_CAN_OBJ m;
    std::vector<uint32_t> stamps;
    // Each successful call removes the oldest marker, so the loop ends when the queue is empty and
    // leaves the stamps in order of arrival.
    while (VCI_GetReference(kUsb2, 0, 0, VCI_REF_MARKER, &m) == 1)
        stamps.push_back(m.TimeStamp);
    ASSERT_EQ(stamps.size(), 1000u);
    EXPECT_EQ(stamps.front(), 5u);
    EXPECT_EQ(stamps.back(), 1004u);
}

TEST_F(HostlinkTest, ReceiveTakesAtMostTheCapacityInOrder)
{
    plug();
    openStarted();
    std::vector<VCI_CAN_OBJ> frames;
    for (uint32_t i = 0; i < 250; ++i)
        frames.push_back(makeFrame(i, false, {uint8_t(i)}));
    ASSERT_EQ(VCI_Transmit(kUsb2, 0, 0, frames.data(), 250), 250u);
    // All frames have to be queued first, as the calls with a wait time of 0 take only what is
    // already there.
    ASSERT_TRUE(eventually([] { return VCI_GetReceiveNum(kUsb2, 0, 1) == 250; }));
    VCI_CAN_OBJ buf[100];
    EXPECT_EQ(VCI_Receive(kUsb2, 0, 1, buf, 100, 0), 100u);
    EXPECT_EQ(buf[0].ID, 0u);
    EXPECT_EQ(buf[99].ID, 99u);
    EXPECT_EQ(VCI_Receive(kUsb2, 0, 1, buf, 100, 0), 100u);
    EXPECT_EQ(buf[0].ID, 100u);
    // Returns the 50 frames left although there is room for 100: a partly filled buffer is a
    // normal result.
    EXPECT_EQ(VCI_Receive(kUsb2, 0, 1, buf, 100, 50), 50u);
    EXPECT_EQ(buf[49].ID, 249u);
    EXPECT_EQ(VCI_GetReceiveNum(kUsb2, 0, 1), 0u);
}

TEST_F(HostlinkTest, ReceiveAfterClearBufferWaitsItsTime)
{
    plug();
    openStarted();
    VCI_CAN_OBJ f[3] = {makeFrame(1, false, {}), makeFrame(2, false, {}), makeFrame(3, false, {})};
    ASSERT_EQ(VCI_Transmit(kUsb2, 0, 0, f, 3), 3u);
    // Clearing earlier could let a late frame slip into the emptied queue and end the wait below
    // too soon.
    ASSERT_TRUE(eventually([] { return VCI_GetReceiveNum(kUsb2, 0, 1) == 3; }));
    EXPECT_EQ(VCI_ClearBuffer(kUsb2, 0, 1), 1u);
    EXPECT_EQ(VCI_GetReceiveNum(kUsb2, 0, 1), 0u);
    VCI_CAN_OBJ buf[100];
    const auto start = Clock::now();
    EXPECT_EQ(VCI_Receive(kUsb2, 0, 1, buf, 100, 50), 0u);
    EXPECT_GE(msSince(start), 50);
}

// ---- receive pacing: a stream is gathered, a quiet bus and the answers are not -------------

// Receive records numbered first..first+count-1 for one channel, as one transfer of pipe 2.
RawAdapter::Bytes numberedTransfer(uint32_t channel, uint32_t first, uint32_t count)
{
    // Starts out zeroed, so byte 4 marks every record as an ordinary frame and the time stamps are
    // 0.
    RawAdapter::Bytes t(count * 19, 0);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t *r = t.data() + i * 19;
        // Channel in bit 4 and a data length of 8: channel 1 gives 0x18.
        r[6] = uint8_t(channel << 4 | 8);
        r[7] = 0x40; // identifier 0x002 shifted by 5
        const uint32_t seq = first + i;
        // The number fills the first four data bytes in host byte order; the tests copy it back
        // out the same way.
        std::memcpy(r + 11, &seq, 4);
    }
    return t;
}

double medianMs(std::vector<double> v)
{
    // Sorts its own copy. For an even number of values it takes the upper of the two in the
    // middle, and for none it returns 0.
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

TEST_F(HostlinkTest, TheFirstFrameAfterAQuietSpellIsTakenAtOnce)
{
    RawAdapter raw(root_, "raw");
    raw.serve();
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    ASSERT_TRUE(eventually([&] { return raw.connected(); }));
    std::vector<double> waited;
    VCI_CAN_OBJ f[10];
    // With nine rounds the median is the fifth smallest value, so up to four slow rounds do not
    // matter.
    for (uint32_t i = 0; i < 9; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // the bus is quiet
        const auto sent = Clock::now();
        ASSERT_TRUE(raw.send(2, numberedTransfer(0, i, 1)));
        // The 1000 ms are only an upper limit; the call has to return as soon as the single frame
        // is there, although the buffer has room for ten.
        ASSERT_EQ(VCI_Receive(kUsb2, 0, 0, f, 10, 1000), 1u);
        waited.push_back(msBetween(sent, Clock::now()));
        uint32_t seq;
        std::memcpy(&seq, f[0].Data, 4);
        EXPECT_EQ(seq, i);
    }
    // A stream is gathered for up to 32 ms; a lone frame must not wait for that. The median
    // keeps a scheduling hiccup of a busy machine out of it.
    EXPECT_LT(medianMs(waited), 4.0);
}

TEST_F(HostlinkTest, AStreamArrivesWholeWhileCommandsAreAnsweredAtOnce)
{
    RawAdapter raw(root_, "raw");
    raw.serve();
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    ASSERT_TRUE(eventually([&] { return raw.connected(); }));
    // Small transfers in quick succession on both channels, as at full bus load: about
    // 12,000 frames/s for a second and a half.
    constexpr uint32_t kTransfers = 3000, kPerTransfer = 3;
    std::atomic<bool> streamDone{false};
    Clock::time_point lastSent;
    std::thread streamer([&] {
        for (uint32_t k = 0; k < kTransfers; ++k) {
            const uint32_t ch = k % 2;
            // k / 2 counts the transfers per channel, so each channel gets its own unbroken
            // numbering: transfers 0 and 1 both start at 0, transfers 2 and 3 both at 3.
            EXPECT_TRUE(raw.send(2, numberedTransfer(ch, k / 2 * kPerTransfer, kPerTransfer)));
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // Written before streamDone is set. The receiver reads it only after seeing the flag, so
        // the atomic orders the two accesses and no lock is needed.
        lastSent = Clock::now();
        streamDone = true;
    });
    std::vector<std::vector<uint32_t>> got(2);
    Clock::time_point lastTaken;
    std::thread receiver([&] {
        VCI_CAN_OBJ f[100];
        // Ends when all 9000 frames are in. If some are lost, the check on lastSent below ends it
        // 3 s after the stream, so that the test fails instead of hanging.
        while (got[0].size() + got[1].size() < kTransfers * kPerTransfer) {
            bool any = false;
            for (uint32_t ch = 0; ch < 2; ++ch) {
                // A wait time of 0 keeps one channel's empty queue from delaying the other.
                const uint32_t n = VCI_Receive(kUsb2, 0, ch, f, 100, 0);
                for (uint32_t i = 0; i < n; ++i) {
                    uint32_t seq;
                    std::memcpy(&seq, f[i].Data, 4);
                    got[ch].push_back(seq);
                }
                any = any || n > 0;
            }
            if (any)
                lastTaken = Clock::now();
            else if (streamDone && msSince(lastSent) > 3000)
                break;
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Commands meanwhile: their answers come on a pipe of their own and never wait for the
    // stream's gathering.
    std::vector<double> answered;
    while (!streamDone) {
        const auto start = Clock::now();
        // EXPECT and not ASSERT, here and in the threads: leaving the test early would destroy
        // threads that have not been joined, which ends the whole program.
        EXPECT_EQ(VCI_StartCAN(kUsb2, 0, 1), 1u);
        answered.push_back(msBetween(start, Clock::now()));
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    // Both joins come before got, lastSent and lastTaken are read, since the threads write them
    // without a lock.
    streamer.join();
    receiver.join();
    for (uint32_t ch = 0; ch < 2; ++ch) {
        // 3000 / 2 * 3 = 4500 frames for each channel.
        ASSERT_EQ(got[ch].size(), kTransfers / 2 * kPerTransfer) << "channel " << ch;
        for (uint32_t i = 0; i < got[ch].size(); ++i)
            ASSERT_EQ(got[ch][i], i) << "channel " << ch << ": every frame, in order";
    }
    // The median means little with only a few samples, so a minimum number of commands is
    // required.
    ASSERT_GT(answered.size(), 20u);
    EXPECT_LT(medianMs(answered), 4.0);
    // The tail of the stream is not held back either: at most one gather time (32 ms) and a
    // wake-up, with room for a busy machine.
    EXPECT_LT(msBetween(lastSent, lastTaken), 100.0);
}

} // namespace

namespace {

TEST_F(HostlinkTest, DemoTrafficArrivesOnBothChannels)
{
    auto &a = plug();
    // Set before the channels are started; nothing is transmitted in this test, so the frames have
    // to come from the adapter itself.
    a.setProfile(hostlinksim::Profile::Demo);
    openStarted();
    for (uint32_t ch = 0; ch < 2; ++ch) {
        auto got = receiveN(0, ch, 5, 5000);
        ASSERT_GE(got.size(), 5u) << "channel " << ch;
        // Starts at 1 to compare each frame with the one before it. Equal time stamps are allowed.
        for (std::size_t i = 1; i < got.size(); ++i)
            EXPECT_GE(got[i].TimeStamp, got[i - 1].TimeStamp); // adapter time runs forward
        for (const auto &f : got) {
            EXPECT_EQ(f.TimeFlag, 1);
            EXPECT_LE(f.DataLen, 8);
        }
    }
}

// Runs a sender, a receiver and status queries on the same device at once, and expects that no
// frame is lost or moved and no command fails.
TEST_F(HostlinkTest, TransmitReceiveAndCommandsFromSeveralThreads)
{
    auto &a = plug();
    openStarted();
    constexpr uint32_t kBatches = 20, kBatch = 100;
    std::atomic<bool> sendersDone{false};
    std::atomic<uint32_t> statusCalls{0}, statusFailures{0};
    std::thread sender([&] {
        std::vector<VCI_CAN_OBJ> frames(kBatch);
        for (uint32_t b = 0; b < kBatches; ++b) {
            for (uint32_t i = 0; i < kBatch; ++i)
                frames[i] = makeFrame((b * kBatch + i) & 0x7FF, false, {uint8_t(b), uint8_t(i)});
            EXPECT_EQ(VCI_Transmit(kUsb2, 0, 0, frames.data(), kBatch), kBatch);
        }
        sendersDone = true;
    });
    std::thread commander([&] {
        VCI_CAN_STATUS st;
        while (!sendersDone) {
            statusCalls++;
            // Only counted here and judged after the join, so that a failing call is reported once
            // and not in every round.
            if (VCI_ReadCANStatus(kUsb2, 0, 1, &st) != 1) statusFailures++;
        }
    });
    std::vector<VCI_CAN_OBJ> got = receiveN(0, 1, kBatches * kBatch, 15000);
    // Joined before the first ASSERT, which might leave the function while the threads are still
    // running.
    sender.join();
    commander.join();
    ASSERT_EQ(got.size(), kBatches * kBatch);
    for (uint32_t k = 0; k < got.size(); ++k) {
        // Frame 1234 must carry batch 12 and index 34.
        ASSERT_EQ(got[k].Data[0], uint8_t(k / kBatch)) << k;
        ASSERT_EQ(got[k].Data[1], uint8_t(k % kBatch)) << k;
    }
    // Without at least one status call, zero failures would prove nothing.
    EXPECT_GT(statusCalls.load(), 0u);
    EXPECT_EQ(statusFailures.load(), 0u);
    EXPECT_EQ(a.framesOnBus(0), uint64_t(kBatches * kBatch));
}

} // namespace
