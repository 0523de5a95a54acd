// The module against processes none of our code is in: Qt's canbusutil listening on the
// virtual bus (and serving it), and the bus going away with it.
#include "canbus_fixture.h"

TEST_F(CanbusTest, CanbusutilSeesEveryFrameAsSent)
{
    useOwnPort();
    Canbusutil util(port);
    ASSERT_TRUE(util.start());
    openAndStart(0);
    std::vector<VCI_CAN_OBJ> out = {
        makeFrame(0x7FF, false, {1, 2, 3, 4, 5, 6, 7, 8}),
        makeFrame(0x000, false, {}),
        makeFrame(0x1FFFFFFF, true, {0xDE, 0xAD}),
        makeFrame(0x12345, true, {}),
        makeFrame(0x321, false, {0, 0, 0}, true),
        makeFrame(0x1ABCDEF0, true, {0, 0, 0, 0, 0, 0, 0, 0}, true),
        makeFrame(0x080, false, {0xFF, 0, 0x7F}, false, 2),
    };
    // canbusutil registers on the bus a moment after it serves: keep sending one probe until
    // it shows, then the table.
    PeerFrame seen;
    VCI_CAN_OBJ probe = makeFrame(0x7E, false, {0xEE});
    ASSERT_TRUE(eventually(
        [&] {
            VCI_Transmit(kCanbus, 0, 0, &probe, 1);
            return util.read(seen, 100);
        },
        10000));
    while (util.read(seen, 200)) {
    }
    ASSERT_EQ(VCI_Transmit(kCanbus, 0, 0, out.data(), uint32_t(out.size())), out.size());
    for (const VCI_CAN_OBJ &f : out) {
        ASSERT_TRUE(util.read(seen)) << "canbusutil missed " << peerOf(f);
        EXPECT_EQ(seen, peerOf(f));
    }
}

TEST_F(CanbusTest, UnpluggedBusFailsEveryCallAndReopensOnceBack)
{
    useOwnPort();
    auto util = std::make_unique<Canbusutil>(port);
    ASSERT_TRUE(util->start());
    openAndStart(0);
    std::atomic<bool> stop{false};
    std::atomic<int> receiveEnded{0};
    // A receive thread as the analyser runs one: it must not hang when the bus goes.
    std::thread reader([&] {
        VCI_CAN_OBJ buf[100];
        while (!stop)
            if (VCI_Receive(kCanbus, 0, 0, buf, 100, 50) == 0) receiveEnded = 1;
    });
    util->stop(); // the server process goes away
    VCI_CAN_OBJ f = makeFrame(0x1, false, {1});
    const auto start = Clock::now();
    EXPECT_TRUE(eventually([&] { return VCI_Transmit(kCanbus, 0, 0, &f, 1) == 0; }, 3000));
    EXPECT_EQ(errCode(0, 0) & kErrDeviceGone, kErrDeviceGone);
    EXPECT_LT(msSince(start), 3000);
    VCI_CAN_OBJ buf[10];
    EXPECT_EQ(VCI_Receive(kCanbus, 0, 0, buf, 10, 100), 0u);
    EXPECT_EQ(VCI_GetReceiveNum(kCanbus, 0, 0), 0u);
    EXPECT_EQ(errCode(0, 0) & kErrDeviceGone, kErrDeviceGone);
    EXPECT_EQ(VCI_StartCAN(kCanbus, 0, 0), 0u);
    EXPECT_EQ(VCI_ResetCAN(kCanbus, 0, 0), 0u);
    stop = true;
    reader.join();
    EXPECT_EQ(VCI_CloseDevice(kCanbus, 0), 1u);

    // The interface is back: a new open works.
    util = std::make_unique<Canbusutil>(port);
    ASSERT_TRUE(util->start());
    openAndStart(0);
    PeerFrame seen;
    ASSERT_TRUE(eventually(
        [&] {
            VCI_Transmit(kCanbus, 0, 0, &f, 1);
            return util->read(seen, 100);
        },
        10000));
    EXPECT_EQ(seen, peerOf(f));
}

// The program serving the bus is killed with nobody calling: a receive that waits comes back
// at once, and from then on every channel of the device says the device went away, on every
// read, until it is closed. Calls that need the interface fail; nothing pretends to work.
TEST_F(CanbusTest, ALostBusIsNoticedByAWaitingReceiveAndStaysReportedUntilClose)
{
    useOwnPort();
    auto util = std::make_unique<Canbusutil>(port);
    ASSERT_TRUE(util->start());
    openAndStart(0, {0, 1});
    std::atomic<long long> returnedAfterMs{-1};
    std::atomic<uint32_t> returned{99};
    Clock::time_point killedAt;
    std::atomic<bool> killed{false};
    std::thread waiter([&] {
        VCI_CAN_OBJ buf[10];
        const uint32_t n = VCI_Receive(kCanbus, 0, 1, buf, 10, 10000);
        returned = n;
        if (killed) returnedAfterMs = msSince(killedAt);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the waiter is inside its wait
    killedAt = Clock::now();
    killed = true;
    util->stop();
    waiter.join();
    EXPECT_EQ(returned, 0u);
    ASSERT_GE(returnedAfterMs, 0) << "the receive ended before the bus went";
    EXPECT_LT(returnedAfterMs, 1000);

    // Sticky on both channels and on the device itself.
    for (int read = 0; read < 3; ++read) {
        SCOPED_TRACE(read);
        EXPECT_EQ(errCode(0, 0) & kErrDeviceGone, kErrDeviceGone);
        EXPECT_EQ(errCode(0, 1) & kErrDeviceGone, kErrDeviceGone);
        EXPECT_EQ(errCode(0) & kErrDeviceGone, kErrDeviceGone);
    }
    for (uint32_t ch : {0u, 1u}) {
        SCOPED_TRACE(ch);
        VCI_CAN_STATUS st{};
        EXPECT_EQ(VCI_ReadCANStatus(kCanbus, 0, ch, &st), 0u);
        EXPECT_EQ(VCI_GetReceiveNum(kCanbus, 0, ch), 0u);
        VCI_CAN_OBJ f = makeFrame(0x1, false, {1});
        EXPECT_EQ(VCI_Transmit(kCanbus, 0, ch, &f, 1), 0u);
        const auto start = Clock::now();
        VCI_CAN_OBJ buf[10];
        EXPECT_EQ(VCI_Receive(kCanbus, 0, ch, buf, 10, 2000), 0u);
        EXPECT_LT(msSince(start), 500);
        EXPECT_EQ(VCI_ResetCAN(kCanbus, 0, ch), 0u);
        EXPECT_EQ(VCI_StartCAN(kCanbus, 0, ch), 0u);
        VCI_INIT_CONFIG c = config();
        EXPECT_EQ(VCI_InitCAN(kCanbus, 0, ch, &c), 0u);
    }
    EXPECT_EQ(errCode(0, 1) & kErrDeviceGone, kErrDeviceGone);
    // Closing ends it: the next open starts clean.
    ASSERT_EQ(VCI_CloseDevice(kCanbus, 0), 1u);
    EXPECT_EQ(errCode(0, 0), 0u);
}

// A program that exits with threads still inside VCI_Receive and VCI_Transmit: the module
// waits for them (a bounded time) before it unloads, without a crash and without holding up
// the exit for long.
TEST(CanbusExit, ThreadsLeftInsideReceiveAtExitDoNotCrashTheProcess)
{
    char tmpl[] = "/tmp/canbus-exit-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    for (int run = 0; run < 3; ++run) { // the race has more than one outcome: try it a few times
        SCOPED_TRACE(run);
        const pid_t pid = ::fork(); // nothing but exec between fork and exec
        if (pid == 0) {
            ::execl(CANBUS_EXIT_PROBE, CANBUS_EXIT_PROBE, tmpl, static_cast<char *>(nullptr));
            ::_exit(100);
        }
        int status = 0;
        const auto start = Clock::now();
        while (::waitpid(pid, &status, WNOHANG) == 0 && msSince(start) < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (msSince(start) >= 20000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the process hung at exit";
        }
        ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_LT(msSince(start), 5000);
    }
    std::filesystem::remove_all(tmpl);
}
