// The canbus module's VCI calls over Qt's virtual CAN bus.
#include "canbus_fixture.h"

#include <atomic>

namespace {

// Every kind of frame the VCI carries: standard, extended, remote, 0 to 8 data bytes, edge ids.
const std::vector<VCI_CAN_OBJ> &everyKind()
{
    static const std::vector<VCI_CAN_OBJ> frames = {
        makeFrame(0x7FF, false, {1, 2, 3, 4, 5, 6, 7, 8}),
        makeFrame(0x000, false, {}),
        makeFrame(0x123, false, {0xAB}),
        makeFrame(0x1FFFFFFF, true, {0xFF, 0x00, 0x80, 0x7F, 0x01}),
        makeFrame(0x00000800, true, {}),
        makeFrame(0x321, false, {0, 0, 0}, true),
        makeFrame(0x1ABCDEF0, true, {0, 0, 0, 0, 0, 0, 0, 0}, true),
        makeFrame(0x555, false, {}, true),
    };
    return frames;
}

} // namespace

TEST_F(CanbusTest, FramesTravelBothWaysWithEveryFieldIntact)
{
    openAndStart(0);
    LinePeer peer(port);
    syncPeer(peer, 0);

    // Module to peer.
    std::vector<VCI_CAN_OBJ> out = everyKind();
    ASSERT_EQ(VCI_Transmit(kCanbus, 0, 0, out.data(), uint32_t(out.size())), out.size());
    for (const VCI_CAN_OBJ &f : out) {
        PeerFrame seen;
        ASSERT_TRUE(peer.read(seen)) << "missing " << peerOf(f);
        EXPECT_EQ(seen, peerOf(f));
    }

    // Peer to module: the fields come back, stamped and never with the "sent by us" stamp 0.
    for (const VCI_CAN_OBJ &f : out)
        peer.write(peerOf(f));
    const std::vector<VCI_CAN_OBJ> in = receive(0, 0, out.size());
    ASSERT_EQ(in.size(), out.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(peerOf(in[i]), peerOf(out[i]));
        EXPECT_EQ(in[i].TimeFlag, 1);
        EXPECT_NE(in[i].TimeStamp, 0u);
        EXPECT_EQ(in[i].SendType, 0);
        EXPECT_EQ(in[i].Reserved[0] | in[i].Reserved[1] | in[i].Reserved[2], 0);
    }
    // Stamps in 0.1 ms: two frames a known time apart differ by about that much.
    peer.write(PeerFrame{1, false, false, {}});
    const auto first = receive(0, 0, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    peer.write(PeerFrame{2, false, false, {}});
    const auto second = receive(0, 0, 1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    const uint32_t tenths = second[0].TimeStamp - first[0].TimeStamp;
    EXPECT_GE(tenths, 1900u);
    EXPECT_LE(tenths, 4000u);
}

TEST_F(CanbusTest, ChannelsAreSeparateBusesAndBoardInfoNamesThem)
{
    openAndStart(0, {0, 1});
    VCI_BOARD_INFO info{};
    ASSERT_EQ(VCI_ReadBoardInfo(kCanbus, 0, &info), 1u);
    EXPECT_EQ(info.ChannelCount, 2);
    EXPECT_STREQ(info.HardwareType, "virtualcan");
    // The interface names, as far as they fit into the serial field.
    EXPECT_EQ(std::string(info.SerialNumber), bus(0).substr(0, 19));

    LinePeer peer1(port, 1);
    syncPeer(peer1, 0, 1);
    peer1.write(PeerFrame{0x11, false, false, {1}});
    EXPECT_EQ(receive(0, 1, 1).size(), 1u);
    EXPECT_EQ(VCI_GetReceiveNum(kCanbus, 0, 0), 0u);
}

TEST_F(CanbusTest, SelfReceptionReturnsOnlyFramesSentWithIt)
{
    openAndStart(0);
    LinePeer peer(port);
    syncPeer(peer, 0);
    std::vector<VCI_CAN_OBJ> out = {
        makeFrame(0x100, false, {0}, false, 0), makeFrame(0x101, false, {1}, false, 2),
        makeFrame(0x102, false, {2}, false, 1), makeFrame(0x103, true, {3}, false, 3),
        makeFrame(0x104, false, {4}, false, 0),
    };
    ASSERT_EQ(VCI_Transmit(kCanbus, 0, 0, out.data(), uint32_t(out.size())), out.size());
    // All reach the bus...
    for (const VCI_CAN_OBJ &f : out) {
        PeerFrame seen;
        ASSERT_TRUE(peer.read(seen));
        EXPECT_EQ(seen, peerOf(f));
    }
    // ...and only send types 2 and 3 come back, in order, as received frames.
    const auto back = receive(0, 0, 3, 500);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(peerOf(back[0]), peerOf(out[1]));
    EXPECT_EQ(peerOf(back[1]), peerOf(out[3]));
    EXPECT_EQ(back[0].SendType, 0);
    EXPECT_NE(back[0].TimeStamp, 0u);
}

TEST_F(CanbusTest, AcceptanceFilterActsAsTheControllerDoes)
{
    struct Case
    {
        const char *name;
        bool single;
        uint32_t acc, mask;
        std::vector<std::pair<PeerFrame, bool>> frames; // frame, passes
    };
    const std::vector<Case> cases = {
        {"open",
         true,
         0,
         0xFFFFFFFF,
         {{{0x123, false, false, {}}, true},
          {{0x1ABCDEF0, true, false, {1}}, true},
          {{0x7, false, true, {0}}, true}}},
        {"single standard id",
         true,
         0x123u << 21,
         0x001FFFFF,
         {{{0x123, false, false, {1, 2}}, true},
          {{0x124, false, false, {1, 2}}, false},
          {{0x123, true, false, {}}, false},
          {{0x123, false, true, {0}}, true}}},
        {"single standard id, rtr and first data byte",
         true,
         (0x123u << 21) | (0xABu << 8),
         0x000F00FF,
         {{{0x123, false, false, {0xAB, 9}}, true},
          {{0x123, false, false, {0xAC}}, false},
          {{0x123, false, false, {}}, true},
          {{0x123, false, true, {0, 0}}, false}}},
        {"dual standard ids",
         false,
         (0x100u << 21) | (0x200u << 5),
         0x001F001F,
         {{{0x100, false, false, {0x55}}, true},
          {{0x200, false, false, {}}, true},
          {{0x300, false, false, {}}, false},
          {{0x100, false, true, {}}, true}}},
        {"single extended id",
         true,
         0x1ABCDEF0u << 3,
         0x00000007,
         {{{0x1ABCDEF0, true, false, {}}, true},
          {{0x1ABCDEF1, true, false, {}}, false},
          {{0x1ABCDEF0, true, true, {}}, true},
          {{0x100, false, false, {}}, false}}},
        {"dual extended: upper id bits",
         false,
         (0x1ABCDEF0u >> 13) << 16,
         0x00000000,
         {{{0x1ABCDEF0, true, false, {}}, true},
          {{0x1ABCC000, true, false, {}}, true},
          {{0x0FFFFFFF, true, false, {}}, false},
          {{0x00001FFF, true, false, {}}, true}}},
    };
    openAndStart(0);
    openAndStart(1); // a witness with an open filter on the same bus
    LinePeer peer(port);
    syncPeer(peer, 0);
    syncPeer(peer, 1);
    VCI_ClearBuffer(kCanbus, 0, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VCI_INIT_CONFIG cfg = config(c.acc, c.mask, c.single);
        ASSERT_EQ(VCI_InitCAN(kCanbus, 0, 0, &cfg), 1u);
        std::vector<PeerFrame> expected;
        for (const auto &[f, passes] : c.frames) {
            peer.write(f);
            if (passes) expected.push_back(f);
        }
        // Once the witness has every frame, the filtered channel has seen them too.
        ASSERT_EQ(receive(1, 0, c.frames.size()).size(), c.frames.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto got = receive(0, 0, expected.size() + 1, 200);
        std::vector<PeerFrame> seen;
        for (const auto &f : got)
            seen.push_back(peerOf(f));
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(CanbusTest, BadConfigurationsFailWithAClearError)
{
    writeIni(defaultIni() + "[DEVICE2]\nPLUGIN=nosuchplugin\nCHANNEL0=can0\n" +
             "[DEVICE3]\nPLUGIN=virtualcan\nCHANNEL0=tcp://127.0.0.1:" + std::to_string(port) + "/can7\n" +
             "[DEVICE4]\nPLUGIN=virtualcan\n" + "[DEVICE5]\nPLUGIN=virtualcan\nCHANNEL0=" + bus(0) +
             "\nCHANNEL2=" + bus(1) + "\n" + "[DEVICE6]\nPLUGIN=socketcan\nCHANNEL0=nosuchcan0\n");
    struct OpenCase
    {
        uint32_t index;
        uint32_t err;
    } opens[] = {{2, kErrPlugin}, {4, kErrConfig}, {5, kErrConfig}, {7, kErrConfig}, {16, 0}};
    for (const OpenCase &c : opens) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(VCI_OpenDevice(kCanbus, c.index, 0), 0u);
        if (c.err) {
            EXPECT_EQ(errCode(c.index), c.err);
        }
        EXPECT_EQ(errCode(c.index), 0u); // reading clears
    }

    // An interface the plugin does not have opens, but fails to start, with a code per channel.
    ASSERT_EQ(VCI_OpenDevice(kCanbus, 3, 0), 1u);
    VCI_INIT_CONFIG c = config();
    ASSERT_EQ(VCI_InitCAN(kCanbus, 3, 0, &c), 1u);
    EXPECT_EQ(VCI_StartCAN(kCanbus, 3, 0), 0u);
    EXPECT_EQ(errCode(3, 0) & kErrNoDevice, kErrNoDevice);
    VCI_CAN_OBJ f = makeFrame(1, false, {});
    EXPECT_EQ(VCI_Transmit(kCanbus, 3, 0, &f, 1), 0u);

    // Listen-only where the back-end has no such mode: refused, so nothing is ever acknowledged.
    ASSERT_EQ(VCI_OpenDevice(kCanbus, 6, 0), 1u);
    VCI_INIT_CONFIG listen = config(0, 0xFFFFFFFF, true, 1);
    EXPECT_EQ(VCI_InitCAN(kCanbus, 6, 0, &listen), 0u);
    EXPECT_EQ(errCode(6, 0), kErrUnsupported);
    // A second open of an open device, and calls on a channel the device does not have.
    EXPECT_EQ(VCI_OpenDevice(kCanbus, 6, 0), 0u);
    EXPECT_EQ(VCI_InitCAN(kCanbus, 6, 1, &c), 0u);
    EXPECT_EQ(errCode(6) & kErrNotOpen, kErrNotOpen);

    // A file named by the environment that does not exist.
    ::setenv("TRELLMON_CANBUS_INI", (dir / "absent.ini").c_str(), 1);
    EXPECT_EQ(VCI_OpenDevice(kCanbus, 0, 0), 0u);
    EXPECT_EQ(errCode(0), kErrConfig);
}

TEST_F(CanbusTest, AnUnreachableInterfaceFailsStartWithinItsTimeout)
{
    // Nothing serves a remote address: the plugin keeps connecting, the module gives up.
    writeIni("[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=tcp://192.0.2.1:" + std::to_string(port) + "/can0\n");
    ASSERT_EQ(VCI_OpenDevice(kCanbus, 0, 0), 1u);
    VCI_INIT_CONFIG c = config();
    ASSERT_EQ(VCI_InitCAN(kCanbus, 0, 0, &c), 1u);
    const auto start = Clock::now();
    EXPECT_EQ(VCI_StartCAN(kCanbus, 0, 0), 0u);
    EXPECT_LT(msSince(start), 5000);
    EXPECT_EQ(errCode(0, 0) & kErrNoDevice, kErrNoDevice);
    EXPECT_EQ(VCI_CloseDevice(kCanbus, 0), 1u);
}

TEST_F(CanbusTest, ListenOnlyOnTheVirtualBusReceivesAndNeverTransmits)
{
    ASSERT_EQ(VCI_OpenDevice(kCanbus, 0, 0), 1u);
    VCI_INIT_CONFIG c = config(0, 0xFFFFFFFF, true, 1);
    ASSERT_EQ(VCI_InitCAN(kCanbus, 0, 0, &c), 1u);
    EXPECT_EQ(errCode(0, 0), kErrBitRateNotSet);
    ASSERT_EQ(VCI_StartCAN(kCanbus, 0, 0), 1u);
    LinePeer peer(port);
    syncPeer(peer, 0);
    VCI_CAN_OBJ f = makeFrame(0x42, false, {1});
    EXPECT_EQ(VCI_Transmit(kCanbus, 0, 0, &f, 1), 0u);
    EXPECT_EQ(errCode(0, 0), kErrUnsupported);
    PeerFrame seen;
    EXPECT_FALSE(peer.read(seen, 300));
}

TEST_F(CanbusTest, StopStartAndCloseReopenKeepWorking)
{
    openAndStart(0);
    LinePeer peer(port);
    syncPeer(peer, 0);
    peer.write(PeerFrame{0x10, false, false, {1}});
    ASSERT_TRUE(eventually([] { return VCI_GetReceiveNum(kCanbus, 0, 0) == 1; }));
    // Stopping keeps what was received; starting again needs no new init.
    ASSERT_EQ(VCI_ResetCAN(kCanbus, 0, 0), 1u);
    EXPECT_EQ(VCI_GetReceiveNum(kCanbus, 0, 0), 1u);
    ASSERT_EQ(VCI_StartCAN(kCanbus, 0, 0), 1u);
    EXPECT_EQ(VCI_ClearBuffer(kCanbus, 0, 0), 1u);
    EXPECT_EQ(VCI_GetReceiveNum(kCanbus, 0, 0), 0u);
    // Receive with nothing waiting returns 0 after its wait.
    VCI_CAN_OBJ buf[100];
    const auto start = Clock::now();
    EXPECT_EQ(VCI_Receive(kCanbus, 0, 0, buf, 100, 100), 0u);
    EXPECT_GE(msSince(start), 90);
    ASSERT_EQ(VCI_CloseDevice(kCanbus, 0), 1u);
    EXPECT_EQ(VCI_CloseDevice(kCanbus, 0), 0u);
    EXPECT_EQ(VCI_GetReceiveNum(kCanbus, 0, 0), 0u);
    openAndStart(0);
    LinePeer again(port);
    syncPeer(again, 0);
    VCI_CAN_OBJ f = makeFrame(0x20, false, {2});
    ASSERT_EQ(VCI_Transmit(kCanbus, 0, 0, &f, 1), 1u);
    PeerFrame seen;
    ASSERT_TRUE(again.read(seen));
    EXPECT_EQ(seen, peerOf(f));
}

TEST_F(CanbusTest, ConcurrentTransmitAndReceiveLoseNothing)
{
    openAndStart(0);
    openAndStart(1);
    LinePeer peer(port);
    syncPeer(peer, 0);
    syncPeer(peer, 1);
    constexpr uint32_t kFrames = 5000;
    std::atomic<uint32_t> got{0};
    bool inOrder = true;
    std::thread reader([&] {
        uint32_t next = 0;
        const auto start = Clock::now();
        while (got < kFrames && msSince(start) < 20000) {
            VCI_CAN_OBJ buf[100];
            const uint32_t n = VCI_Receive(kCanbus, 1, 0, buf, 100, 50);
            for (uint32_t i = 0; i < n; ++i)
                inOrder = inOrder && buf[i].ID == (next++ & 0x7FF);
            got += n;
        }
    });
    std::vector<VCI_CAN_OBJ> batch;
    for (uint32_t i = 0; i < kFrames; ++i) {
        batch.push_back(makeFrame(i & 0x7FF, false, {uint8_t(i)}));
        if (batch.size() == 100) {
            ASSERT_EQ(VCI_Transmit(kCanbus, 0, 0, batch.data(), 100), 100u);
            batch.clear();
        }
    }
    reader.join();
    EXPECT_EQ(got, kFrames);
    EXPECT_TRUE(inOrder);
}

// What a frame the bus cannot carry as given does: an identifier too wide for its format is
// refused with an error, and nothing from it on leaves; a length code above 8 goes out as the
// adapter module sends it, with 8 data bytes. A raw bus client is the witness of what left.
TEST_F(CanbusTest, FramesTheBusCannotCarryAreRefusedOrSentAsTheAdapterDoes)
{
    auto withLen = [](VCI_CAN_OBJ f, uint8_t len) {
        f.DataLen = len;
        return f;
    };
    const Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case
    {
        const char *name;
        std::vector<VCI_CAN_OBJ> frames;
        uint32_t taken;
        uint32_t err;
        std::vector<PeerFrame> seen;
    };
    const std::vector<Case> cases = {
        {"largest standard id", {makeFrame(0x7FF, false, {0x11})}, 1, 0, {{0x7FF, false, false, {0x11}}}},
        {"standard id one too wide", {makeFrame(0x800, false, {0x22})}, 0, kErrUnsupported, {}},
        {"largest extended id",
         {makeFrame(0x1FFFFFFF, true, {0x33})},
         1,
         0,
         {{0x1FFFFFFF, true, false, {0x33}}}},
        {"extended id one too wide", {makeFrame(0x20000000, true, {0x44})}, 0, kErrUnsupported, {}},
        {"frames before a bad one go out, none after it",
         {makeFrame(0x100, false, {1}), makeFrame(0x101, true, {2}), makeFrame(0xFFFFFFFF, true, {}, true),
          makeFrame(0x102, false, {3})},
         2,
         kErrUnsupported,
         {{0x100, false, false, {1}}, {0x101, true, false, {2}}}},
        {"remote frame with a standard id too wide",
         {makeFrame(0x103, false, {}), makeFrame(0x1000, false, {0, 0}, true)},
         1,
         kErrUnsupported,
         {{0x103, false, false, {}}}},
        {"length code 12: eight data bytes",
         {withLen(makeFrame(0x200, false, eight), 12)},
         1,
         0,
         {{0x200, false, false, eight}}},
        {"length code 15 remote: eight requested",
         {withLen(makeFrame(0x201, true, {}, true), 15)},
         1,
         0,
         {{0x201, true, true, Bytes(8, 0)}}},
        // The adapter's length field is four bits: a DataLen above 15 keeps its low four.
        {"DataLen 20: length code 4",
         {withLen(makeFrame(0x202, false, eight), 20)},
         1,
         0,
         {{0x202, false, false, {1, 2, 3, 4}}}},
    };
    openAndStart(0);
    LinePeer peer(port);
    syncPeer(peer, 0);
    const PeerFrame marker{0x7E0, false, false, {0xCC}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<VCI_CAN_OBJ> frames = c.frames;
        EXPECT_EQ(VCI_Transmit(kCanbus, 0, 0, frames.data(), uint32_t(frames.size())), c.taken);
        EXPECT_EQ(errCode(0, 0), c.err);
        // Whatever the call put on the bus arrives before a marker sent after it.
        VCI_CAN_OBJ m = makeFrame(marker.id, false, marker.data);
        ASSERT_EQ(VCI_Transmit(kCanbus, 0, 0, &m, 1), 1u);
        std::vector<PeerFrame> seen;
        PeerFrame f;
        while (peer.read(f) && !(f == marker))
            seen.push_back(f);
        ASSERT_EQ(f, marker);
        EXPECT_EQ(seen, c.seen);
    }
    // Self-reception gives back the frame as it went out.
    VCI_ClearBuffer(kCanbus, 0, 0);
    VCI_CAN_OBJ own = withLen(makeFrame(0x203, false, eight, false, 2), 12);
    ASSERT_EQ(VCI_Transmit(kCanbus, 0, 0, &own, 1), 1u);
    const auto back = receive(0, 0, 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(peerOf(back[0]), (PeerFrame{0x203, false, false, eight}));
}

// canbus.ini is read as any private-profile file: names without case, comments, blanks and
// spaces around '='. A line the reader does not know fails the open with the configuration
// bit (the text that names file and line is checked in tst_canbusconfig.cpp).
TEST_F(CanbusTest, CanbusIniNamesAreMatchedWithoutCaseAndUnknownKeysFailTheOpen)
{
    writeIni("; a device of the virtual bus\n\n[device0]\n# one channel\n  plugin = virtualcan \nChannel0=" +
             bus(0) + "\r\n");
    openAndStart(0);
    VCI_BOARD_INFO info{};
    ASSERT_EQ(VCI_ReadBoardInfo(kCanbus, 0, &info), 1u);
    EXPECT_EQ(info.ChannelCount, 1);
    EXPECT_STREQ(info.HardwareType, "virtualcan");
    LinePeer peer(port);
    syncPeer(peer, 0);
    ASSERT_EQ(VCI_CloseDevice(kCanbus, 0), 1u);

    writeIni("[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=" + bus(0) + "\nPLUGN=virtualcan\n");
    EXPECT_EQ(VCI_OpenDevice(kCanbus, 0, 0), 0u);
    EXPECT_EQ(errCode(0), kErrConfig);
    writeIni("PLUGIN=virtualcan\n[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=" + bus(0) + "\n");
    EXPECT_EQ(VCI_OpenDevice(kCanbus, 0, 0), 0u);
    EXPECT_EQ(errCode(0), kErrConfig);
}

// Qt's virtual bus has no bit rate, and the module sets none on socketcan: the init still
// succeeds, and says right after that the rate asked for was not set. Only the init says it.
TEST_F(CanbusTest, ABitRateTheModuleDoesNotSetIsReportedAfterInit)
{
    ASSERT_EQ(VCI_OpenDevice(kCanbus, 0, 0), 1u);
    for (uint32_t ch : {0u, 1u}) {
        SCOPED_TRACE(ch);
        VCI_INIT_CONFIG c = config();
        ASSERT_EQ(VCI_InitCAN(kCanbus, 0, ch, &c), 1u);
        VCI_ERR_INFO e{};
        ASSERT_EQ(VCI_ReadErrInfo(kCanbus, 0, ch, &e), 1u);
        EXPECT_EQ(e.ErrCode, kErrBitRateNotSet);
        EXPECT_STREQ(VCI_ErrorText(e.ErrCode, 0),
                     "the bit rate was not set: this interface keeps the rate the system gave it");
        EXPECT_EQ(errCode(0, ch), 0u); // read once, gone
        ASSERT_EQ(VCI_StartCAN(kCanbus, 0, ch), 1u);
        EXPECT_EQ(errCode(0, ch), 0u);
    }
    // The other channel's init said nothing to this one.
    EXPECT_EQ(errCode(0), 0u);
}

// A caller that stops reading: the module's queue stops at 2^20 frames, keeps the oldest, and
// the error word counts exactly the frames it dropped, once.
TEST_F(CanbusTest, AFullReceiveQueueCountsEveryFrameItDrops)
{
    constexpr uint32_t kQueue = 1u << 20;
    constexpr uint32_t kOver = 1000;
    openAndStart(0);
    LinePeer peer(port);
    syncPeer(peer, 0);
    std::vector<PeerFrame> frames;
    frames.reserve(kQueue + kOver);
    for (uint32_t i = 0; i < kQueue + kOver; ++i)
        frames.push_back(PeerFrame{i & 0x7FF, false, false, {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)}});
    const auto start = Clock::now();
    ASSERT_TRUE(peer.writeAll(frames));
    uint32_t lost = 0;
    ASSERT_TRUE(eventually(
        [&] {
            VCI_ERR_INFO e{};
            VCI_ReadErrInfo(kCanbus, 0, 0, &e);
            if (e.ErrCode & kErrOverflow) lost += VCI_LOST_FRAMES(e);
            EXPECT_EQ(e.ErrCode & ~kErrOverflow, 0u);
            return lost >= kOver;
        },
        90000))
        << "lost " << lost << " after " << msSince(start) << " ms";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(errCode(0, 0), 0u);
    EXPECT_EQ(lost, kOver);
    EXPECT_EQ(VCI_GetReceiveNum(kCanbus, 0, 0), kQueue);
    VCI_CAN_OBJ first[2];
    ASSERT_EQ(VCI_Receive(kCanbus, 0, 0, first, 2, 0), 2u);
    EXPECT_EQ(peerOf(first[0]), frames[0]);
    EXPECT_EQ(peerOf(first[1]), frames[1]);
    std::printf("%u frames through the virtual bus in %lld ms\n", kQueue + kOver, msSince(start));
}
