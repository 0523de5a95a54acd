// Finding adapters, device indexes, one opener per index, closing, and adapters that vanish.
#include "hostlink_fixture.h"
#include "raw_adapter.h"

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a probe program in a process of its own; returns its exit code, -1 when it died of a
// signal, -2 when it had to be killed after timeoutMs.
int runProbe(const char *program, const std::string &arg, int timeoutMs = 20000)
{
    const pid_t pid = fork(); // nothing but exec between fork and exec
    if (pid == 0) {
        execl(program, program, arg.c_str(), static_cast<char *>(nullptr));
        _exit(100);
    }
    int status = 0;
    const auto start = Clock::now();
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (msSince(start) > timeoutMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the open probe in a process of its own; returns its VCI_OpenDevice result.
int openInOtherProcess(uint32_t index, int timeoutMs = 20000)
{
    return runProbe(HOSTLINK_OPEN_PROBE, std::to_string(index), timeoutMs);
}

TEST_F(HostlinkTest, IndexAndChannelOutOfRangeFailAndTouchNothing)
{
    auto &a = plug();
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    a.clearLog();
    VCI_CAN_OBJ f = makeFrame(1, false, {});
    VCI_INIT_CONFIG cfg{0, 0xFFFFFFFF, 0, 1, 0, 0x14, 0};
    VCI_ERR_INFO err{};
    VCI_CAN_STATUS st{};
    VCI_BOARD_INFO info{};
    uint8_t data[8] = {};
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 8, 0), 0u);
    EXPECT_EQ(VCI_CloseDevice(kUsb2, 8), 0u);
    EXPECT_EQ(VCI_ReadBoardInfo(kUsb2, 8, &info), 0u);
    EXPECT_EQ(VCI_ReadErrInfo(kUsb2, 8, 0, &err), 0u);
    for (uint32_t ch : {2u, 3u, 0x7FFFFFFFu}) {
        EXPECT_EQ(VCI_InitCAN(kUsb2, 0, ch, &cfg), 0u);
        EXPECT_EQ(VCI_StartCAN(kUsb2, 0, ch), 0u);
        EXPECT_EQ(VCI_ResetCAN(kUsb2, 0, ch), 0u);
        EXPECT_EQ(VCI_Transmit(kUsb2, 0, ch, &f, 1), 0u);
        EXPECT_EQ(VCI_Receive(kUsb2, 0, ch, &f, 1, 0), 0u);
        EXPECT_EQ(VCI_GetReceiveNum(kUsb2, 0, ch), 0u);
        EXPECT_EQ(VCI_ClearBuffer(kUsb2, 0, ch), 0u);
        EXPECT_EQ(VCI_ReadCANStatus(kUsb2, 0, ch, &st), 0u);
        EXPECT_EQ(VCI_GetReference(kUsb2, 0, ch, VCI_REF_REGISTER, data), 0u);
        EXPECT_EQ(VCI_SetReference(kUsb2, 0, ch, VCI_REF_REGISTER, data), 0u);
        EXPECT_EQ(VCI_ReadErrInfo(kUsb2, 0, ch, &err), 0u);
    }
    EXPECT_TRUE(a.commands().empty());
    EXPECT_TRUE(a.transmitPackets().empty());
    EXPECT_EQ(VCI_ResetCAN(kUsb2, 0, 1), 1u); // the device itself is still fine
}

TEST_F(HostlinkTest, TwoAdaptersKeepTheirSlotsAcrossUnplugAndReplug)
{
    // Folder names decide the listing order: "b-..." is listed before "c-...".
    auto &first = plug("a-first");
    auto &second = plug("b-second");
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 1, 0), 1u);
    EXPECT_TRUE(eventually([&] { return first.connections() == 4 && second.connections() == 4; }));
    EXPECT_EQ(VCI_CloseDevice(kUsb2, 0), 1u);

    sim_->unplug("a-first");
    auto &third = plug("c-third");
    // The third adapter takes the freed slot 0; the second stays in slot 1.
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    EXPECT_TRUE(eventually([&] { return third.connections() == 4; }));
    second.clearLog();
    third.clearLog();
    EXPECT_EQ(VCI_StartCAN(kUsb2, 1, 0), 1u);
    EXPECT_EQ(commandsWithCode(second, 0x0E).size(), 1u);
    EXPECT_EQ(commandsWithCode(third, 0x0E).size(), 0u);
    EXPECT_EQ(VCI_StartCAN(kUsb2, 0, 0), 1u);
    EXPECT_EQ(commandsWithCode(third, 0x0E).size(), 1u);
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 2, 0), 0u); // only two adapters
}

TEST_F(HostlinkTest, OpenFailsWithoutAnAdapterInTheSlot)
{
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 0u); // nothing plugged
    plug();
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 1, 0), 0u);
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
}

TEST_F(HostlinkTest, DeviceRootThatIsNotOurOwnFolderIsIgnored)
{
    // A symbolic link as device root could lead anywhere: nothing behind it is taken for an adapter.
    plug();
    const std::string link = root_ + "-link";
    ASSERT_EQ(symlink(root_.c_str(), link.c_str()), 0);
    setenv("HOSTLINK_DEVICE_ROOT", link.c_str(), 1);
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 0u);
    setenv("HOSTLINK_DEVICE_ROOT", root_.c_str(), 1);
    unlink(link.c_str());
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
}

TEST_F(HostlinkTest, SecondOpenOfAnIndexFailsInThisAndAnotherProcess)
{
    auto &a = plug();
    openStarted();
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 0u);
    EXPECT_EQ(openInOtherProcess(0), 0);
    // The first connection is unaffected.
    EXPECT_TRUE(eventually([&] { return a.connections() == 4; }));
    VCI_CAN_OBJ f = makeFrame(0x42, false, {1, 2});
    ASSERT_EQ(VCI_Transmit(kUsb2, 0, 0, &f, 1), 1u);
    EXPECT_EQ(receiveN(0, 1, 1).size(), 1u);
    // Once closed here, another process can have it.
    EXPECT_EQ(VCI_CloseDevice(kUsb2, 0), 1u);
    EXPECT_EQ(openInOtherProcess(0), 1);
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
}

TEST_F(HostlinkTest, SecondOpenInThisProcessFailsEvenWithoutItsLockFile)
{
    auto &a = plug();
    openStarted();
    // The lock file is gone (a cleaned device root, or another root for this call only).
    std::filesystem::remove(root_ + "/HUXHOSTLINK0.lock");
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 0u);
    const std::string other = root_ + "/other";
    std::filesystem::create_directory(other);
    setenv("HOSTLINK_DEVICE_ROOT", other.c_str(), 1);
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 0u);
    setenv("HOSTLINK_DEVICE_ROOT", root_.c_str(), 1);
    // The first connection runs on untouched.
    EXPECT_EQ(a.connections(), 4);
    VCI_CAN_OBJ f = makeFrame(0x42, false, {1, 2});
    ASSERT_EQ(VCI_Transmit(kUsb2, 0, 0, &f, 1), 1u);
    EXPECT_EQ(receiveN(0, 1, 1).size(), 1u);
    EXPECT_EQ(VCI_CloseDevice(kUsb2, 0), 1u);
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
}

TEST_F(HostlinkTest, AnAdapterIsOpenInOneProcessWhateverItsIndexThere)
{
    // Here the adapter "b" came first and has index 0; a process started after "a" came
    // lists "a" first and knows "b" as index 1.
    plug("b");
    openStarted(0);
    plug("a");
    EXPECT_EQ(openInOtherProcess(1), 0) << "adapter b is open here under index 0";
    EXPECT_EQ(VCI_CloseDevice(kUsb2, 0), 1u);
    EXPECT_EQ(openInOtherProcess(1), 1);
}

TEST_F(HostlinkTest, AProviderThatDoesNotAcceptCostsOpenOnlyABoundedWait)
{
    // "0-stuck" lists first and takes slot 0; its backlog is full and nobody accepts.
    RawAdapter stuck(root_, "0-stuck", 0);
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        (stuck.folder() + "/PIPE00").copy(addr.sun_path, sizeof addr.sun_path - 1);
        const bool queuedOne = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        queued.push_back(fd);
        if (!queuedOne) break;
    }
    plug("adapter0");
    // In processes of their own: a hang must not take the test binary with it.
    auto start = Clock::now();
    EXPECT_EQ(openInOtherProcess(1, 10000), 1);
    EXPECT_LT(msSince(start), 3000);
    start = Clock::now();
    EXPECT_EQ(openInOtherProcess(0, 10000), 0) << "the stuck provider itself cannot be opened";
    EXPECT_LT(msSince(start), 3000);
    for (int fd : queued)
        close(fd);
}

TEST_F(HostlinkTest, AnEmptyReceiveTransferIsNoUnplug)
{
    RawAdapter raw(root_, "raw");
    raw.serve();
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    ASSERT_TRUE(eventually([&] { return raw.connected(); }));
    ASSERT_TRUE(raw.send(2, {}));
    RawAdapter::Bytes record(19, 0);
    record[6] = 0x02;                   // channel 0, standard data frame of 2 bytes
    record[7] = 0x20, record[8] = 0x01; // identifier 0x009 shifted by 5
    record[11] = 0xAB, record[12] = 0xCD;
    ASSERT_TRUE(raw.send(2, record));
    const auto got = receiveN(0, 0, 1);
    ASSERT_EQ(got.size(), 1u) << "the receive thread still runs";
    EXPECT_EQ(got[0].ID, 0x9u);
    EXPECT_EQ(got[0].Data[1], 0xCD);
    // A real hang-up still ends the connection.
    raw.hangUp(2);
    EXPECT_TRUE(eventually([] {
        VCI_CAN_OBJ f = makeFrame(1, false, {});
        return VCI_Transmit(kUsb2, 0, 0, &f, 1) == 0;
    }));
    EXPECT_EQ(VCI_CloseDevice(kUsb2, 0), 0u);
}

TEST(HostlinkExit, AThreadLeftInsideReceiveAtExitDoesNotCrashTheProcess)
{
    char tmpl[] = "/tmp/hostlink-exit-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    EXPECT_EQ(runProbe(HOSTLINK_EXIT_PROBE, tmpl), 0);
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
}

struct CloseCase
{
    uint32_t type;
    std::vector<uint8_t> resetChannels; // channel byte of each reset command
};

class CloseResets : public HostlinkTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseResets, OneOrTwoChannels)
{
    const CloseCase &c = GetParam();
    auto &a = plug();
    openStarted(0, c.type);
    a.clearLog();
    const auto start = Clock::now();
    EXPECT_EQ(VCI_CloseDevice(c.type, 0), 1u);
    EXPECT_LT(msSince(start), 900); // every reset answered, nobody waited out a limit
    std::vector<uint8_t> channels;
    for (auto &cmd : commandsWithCode(a, 0x0F)) {
        EXPECT_EQ(cmd.size(), 5u);
        channels.push_back(cmd[4]);
    }
    EXPECT_EQ(channels, c.resetChannels);
    EXPECT_FALSE(a.channelState(0).started);
    EXPECT_TRUE(eventually([&] { return a.connections() == 0; }));
    EXPECT_EQ(VCI_CloseDevice(c.type, 0), 0u); // already closed
    EXPECT_EQ(VCI_StartCAN(c.type, 0, 0), 0u); // commands on a closed device fail
    EXPECT_EQ(errorOf(0, 0, c.type), uint32_t(VCI_ERR_COMMAND));
}

INSTANTIATE_TEST_SUITE_P(Types, CloseResets,
                         ::testing::Values(CloseCase{kUsb1, {0x00}}, CloseCase{kUsb2, {0x00, 0x10}}),
                         [](const auto &info) { return "Type" + std::to_string(info.param.type); });

TEST_F(HostlinkTest, CloseOfAnIndexNeverOpenedFails)
{
    plug();
    // BusGate answers a close itself until the module is loaded; an open loads it.
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 5, 0), 0u);
    EXPECT_EQ(VCI_CloseDevice(kUsb2, 3), 0u);
    EXPECT_EQ(VCI_CloseDevice(kUsb2, 0), 0u);
}

TEST_F(HostlinkTest, FramesQueuedBeforeCloseAreDeliveredAfterReopen)
{
    plug();
    openStarted();
    std::vector<VCI_CAN_OBJ> frames;
    for (uint32_t i = 0; i < 7; ++i)
        frames.push_back(makeFrame(0x200 + i, false, {uint8_t(i)}));
    ASSERT_EQ(VCI_Transmit(kUsb2, 0, 0, frames.data(), 7), 7u);
    ASSERT_TRUE(eventually([] { return VCI_GetReceiveNum(kUsb2, 0, 1) == 7; }));
    ASSERT_EQ(VCI_CloseDevice(kUsb2, 0), 1u);
    EXPECT_EQ(VCI_GetReceiveNum(kUsb2, 0, 1), 0u); // closed: nothing to read
    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    EXPECT_EQ(VCI_GetReceiveNum(kUsb2, 0, 1), 7u);
    VCI_CAN_OBJ buf[100];
    ASSERT_EQ(VCI_Receive(kUsb2, 0, 1, buf, 100, 50), 7u);
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(buf[i].ID, 0x200 + i);
}

TEST_F(HostlinkTest, UnplugDuringReceptionEndsCleanly)
{
    auto &a = plug();
    openStarted();
    a.setProfile(hostlinksim::Profile::Flood);
    ASSERT_TRUE(eventually([] { return VCI_GetReceiveNum(kUsb2, 0, 0) > 1000; }));
    const auto start = Clock::now();
    sim_->unplug("adapter0");
    // Whatever arrived stays readable; then the queue runs dry and calls fail without hanging.
    VCI_CAN_OBJ buf[100];
    uint64_t drained = 0;
    while (uint32_t n = VCI_Receive(kUsb2, 0, 0, buf, 100, 100))
        drained += n;
    EXPECT_GT(drained, 0u);
    // The receive path says why it fails, at every poll, so a poller can tell an unplug
    // from a quiet bus.
    for (int poll = 0; poll < 2; ++poll) {
        EXPECT_EQ(VCI_GetReceiveNum(kUsb2, 0, 0), 0u);
        EXPECT_EQ(errorOf(0, 0), uint32_t(VCI_ERR_DEVICE_GONE));
        EXPECT_EQ(VCI_Receive(kUsb2, 0, 0, buf, 100, 10), 0u);
        EXPECT_EQ(errorOf(0, 0), uint32_t(VCI_ERR_DEVICE_GONE));
    }
    VCI_CAN_OBJ f = makeFrame(1, false, {});
    EXPECT_EQ(VCI_Transmit(kUsb2, 0, 1, &f, 1), 0u);
    EXPECT_EQ(errorOf(0, 1), uint32_t(VCI_ERR_COMMAND));
    EXPECT_EQ(VCI_StartCAN(kUsb2, 0, 0), 0u);
    VCI_BOARD_INFO info;
    EXPECT_EQ(VCI_ReadBoardInfo(kUsb2, 0, &info), 0u);
    EXPECT_EQ(VCI_CloseDevice(kUsb2, 0), 0u); // no longer running
    EXPECT_LT(msSince(start), 5000);
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 0u); // gone

    // Back again: the index opens and works.
    plug();
    openStarted();
    VCI_CAN_OBJ g = makeFrame(0x77, false, {});
    ASSERT_EQ(VCI_Transmit(kUsb2, 0, 0, &g, 1), 1u);
    auto got = receiveN(0, 1, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ID, 0x77u);
    errorOf(0, 0); // clears what the commands to the missing adapter left
    EXPECT_EQ(VCI_GetReceiveNum(kUsb2, 0, 0), 0u);
    EXPECT_EQ(errorOf(0, 0), 0u); // a quiet bus on a present adapter is no error
}

TEST_F(HostlinkTest, UnplugWhileAReceiverWaits)
{
    plug();
    openStarted();
    // A caller waiting for frames is woken by the unplug, not by the end of its wait, and told why.
    uint32_t got = 1, why = 0;
    long long waited = 0;
    std::thread waiter([&] {
        VCI_CAN_OBJ buf[100];
        const auto start = Clock::now();
        got = VCI_Receive(kUsb2, 0, 0, buf, 100, 5000);
        waited = msSince(start);
        why = errorOf(0, 0);
    });
    sim_->adapter("adapter0")->unplugAfter(std::chrono::milliseconds(50));
    waiter.join();
    EXPECT_EQ(got, 0u);
    EXPECT_LT(waited, 2000);
    EXPECT_EQ(why, uint32_t(VCI_ERR_DEVICE_GONE));
    EXPECT_TRUE(eventually([] {
        VCI_CAN_OBJ f = makeFrame(1, false, {});
        return VCI_Transmit(kUsb2, 0, 0, &f, 1) == 0;
    }));
    EXPECT_EQ(VCI_CloseDevice(kUsb2, 0), 0u);
}

} // namespace
