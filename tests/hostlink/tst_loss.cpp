// Frames lost on the way to the caller are counted and told, never silently gone: dropped by
// the adapter's receive FIFO while the host falls behind, or by hostlink's own queue when the
// caller does not read. And a failed open says why.
#include "hostlink_fixture.h"
#include "probe_process.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

namespace {

constexpr uint32_t kQueueLimit = 1u << 20;

// Frames lost on a channel as VCI_ReadErrInfo tells them, over as many reads as it takes.
uint64_t lostFrames(uint32_t index, uint32_t ch)
{
    uint64_t lost = 0;
    for (;;) {
        VCI_ERR_INFO info{};
        EXPECT_EQ(VCI_ReadErrInfo(kUsb2, index, ch, &info), 1u);
        EXPECT_EQ(info.ErrCode & ~uint32_t(VCI_ERR_RX_OVERFLOW), 0u) << "no other error";
        if (!(info.ErrCode & VCI_ERR_RX_OVERFLOW)) return lost;
        EXPECT_GT(VCI_LOST_FRAMES(info), 0u);
        lost += VCI_LOST_FRAMES(info);
    }
}

// Resident memory of this process in bytes.
uint64_t residentBytes()
{
    unsigned long size = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE));
}

// Waits until the adapter's count of frames heard on the channel stops changing.
void waitQuiet(const hostlinksim::Adapter &a)
{
    uint64_t before = ~uint64_t(0);
    for (int i = 0; i < 100; ++i) {
        const uint64_t now = a.framesReceived(0) + a.framesReceived(1);
        if (now == before) return;
        before = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

TEST_F(HostlinkTest, AReaderThatFallsBehindIsToldExactlyWhatTheAdapterDropped)
{
    // A real 1 Mbit/s bus full of frames, heard by both channels: about 15,000 records a second
    // for the adapter's FIFO of 16,384.
    hostlinksim::AdapterConfig cfg;
    cfg.unlimited = false;
    auto &a = sim_->plug(cfg);
    a.setProfile(hostlinksim::Profile::Flood);
    ProbeProcess reader(HOSTLINK_READER_PROBE, {"0"});
    ASSERT_TRUE(reader.started());
    ASSERT_EQ(reader.readLine(), "ready");
    ASSERT_TRUE(eventually([&] { return a.framesReceived(0) > 2000 && a.framesReceived(1) > 2000; }));
    // The whole host stops for 2 s, its receive thread with it, as a machine too busy would.
    reader.signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    reader.signal(SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    a.setProfile(hostlinksim::Profile::Quiet);
    waitQuiet(a);
    reader.writeLine("stop");
    std::istringstream result(reader.readLine(20000));
    uint64_t frames[2] = {}, lost[2] = {};
    uint32_t otherErrors = 1;
    ASSERT_TRUE(result >> frames[0] >> lost[0] >> frames[1] >> lost[1] >> otherErrors);
    EXPECT_EQ(reader.wait(), 0);
    EXPECT_EQ(otherErrors, 0u);
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch));
        EXPECT_GT(a.droppedRecords(ch), 1000u) << "the pause must overflow the FIFO";
        EXPECT_EQ(lost[ch], a.droppedRecords(ch));
        EXPECT_EQ(frames[ch] + lost[ch], a.framesReceived(ch));
        std::printf("channel %d: %llu frames on the bus, %llu received, %llu lost and reported\n", ch,
                    static_cast<unsigned long long>(a.framesReceived(ch)),
                    static_cast<unsigned long long>(frames[ch]), static_cast<unsigned long long>(lost[ch]));
    }
}

TEST_F(HostlinkTest, ACallerThatNeverReadsKeepsTheOldestFramesUpToTheLimitAndIsToldOfTheRest)
{
    auto &a = plug(); // frames take no bus time: as fast as hostlink takes them
    openStarted();
    const uint64_t residentBefore = residentBytes();
    a.setProfile(hostlinksim::Profile::Flood);
    ASSERT_TRUE(eventually(
        [] {
            return VCI_GetReceiveNum(kUsb2, 0, 0) >= kQueueLimit &&
                   VCI_GetReceiveNum(kUsb2, 0, 1) >= kQueueLimit;
        },
        30000));
    // Full: the flood goes on for three million frames more, all of them dropped, and memory stays
    // where it was.
    const uint64_t residentWhenFull = residentBytes();
    const uint64_t heardWhenFull = a.framesReceived(0);
    ASSERT_TRUE(eventually([&] { return a.framesReceived(0) > heardWhenFull + 3000000; }, 30000));
    a.setProfile(hostlinksim::Profile::Quiet);
    waitQuiet(a);
    const auto growth = [](uint64_t from) {
        return double(residentBytes() - std::min(residentBytes(), from));
    };
    std::printf("resident memory grew by %.1f MiB to fill both queues, by %.1f MiB after\n",
                growth(residentBefore) / (1 << 20), growth(residentWhenFull) / (1 << 20));
    // Two full queues of 24-byte records are 48 MiB (the allocator may keep what the growing
    // queues left behind on the way there); once full, nothing more. A sanitizer's allocator
    // keeps freed memory in quarantine and shadows all of it: resident size says nothing there.
    if (!kSanitized) {
        EXPECT_LT(growth(residentBefore), 128.0 * (1 << 20));
        EXPECT_LT(growth(residentWhenFull), 4.0 * (1 << 20));
    }
    for (uint32_t ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch));
        EXPECT_EQ(VCI_GetReceiveNum(kUsb2, 0, ch), kQueueLimit);
        EXPECT_EQ(a.droppedRecords(int(ch)), 0u) << "the adapter kept up";
        const uint64_t lost = lostFrames(0, ch);
        EXPECT_EQ(lostFrames(0, ch), 0u) << "a read clears what it reported";
        // What stayed is the oldest, in order and without a gap: each frame identifier of the
        // flood counts on from 0.
        std::map<uint32_t, uint32_t> next;
        uint64_t received = 0;
        VCI_CAN_OBJ buf[1000];
        while (uint32_t n = VCI_Receive(kUsb2, 0, ch, buf, 1000, 0)) {
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t seq;
                std::memcpy(&seq, buf[i].Data, 4);
                ASSERT_EQ(seq, next[buf[i].ID]++) << "frame " << received + i;
            }
            received += n;
        }
        EXPECT_EQ(received, kQueueLimit);
        EXPECT_EQ(received + lost, a.framesReceived(int(ch)));
    }
}

TEST_F(HostlinkTest, AnOverrunRecordIsCountedNotQueuedAndToldAtMost0xFFFFFFARead)
{
    auto &a = plug();
    openStarted();
    std::array<uint8_t, 19> overrun{}, marker{}, frame{};
    overrun[4] = 0xFF;
    overrun[6] = 0x10; // channel 1
    const uint32_t count = 0x01234567;
    std::memcpy(&overrun[11], &count, 4);
    marker[4] = 0xE1;
    marker[6] = 0x10;
    frame[6] = 0x11; // channel 1, one data byte
    a.injectRecord(overrun);
    a.injectRecord(marker);
    a.injectRecord(frame);
    ASSERT_TRUE(eventually([] { return VCI_GetReceiveNum(kUsb2, 0, 1) == 1; }));
    const uint32_t told[] = {0xFFFFFF, count - 0xFFFFFF, 0};
    for (uint32_t expected : told) {
        VCI_ERR_INFO info{};
        ASSERT_EQ(VCI_ReadErrInfo(kUsb2, 0, 1, &info), 1u);
        EXPECT_EQ(info.ErrCode, expected ? uint32_t(VCI_ERR_RX_OVERFLOW) : 0u);
        EXPECT_EQ(VCI_LOST_FRAMES(info), expected);
    }
    EXPECT_EQ(errorOf(0, 0), 0u) << "the other channel lost nothing";
    // Only the real marker reaches the marker queue.
    VCI_CAN_OBJ m{};
    ASSERT_EQ(VCI_GetReference(kUsb2, 0, 1, VCI_REF_MARKER, &m), 1u);
    EXPECT_EQ(m.Reserved[0], 0xE1);
    EXPECT_EQ(VCI_GetReference(kUsb2, 0, 1, VCI_REF_MARKER, &m), 0u);
}

TEST_F(HostlinkTest, AFailedOpenSaysWhyInTheDevicesErrorWord)
{
    auto openFailure = [](uint32_t index) {
        EXPECT_EQ(VCI_OpenDevice(kUsb2, index, 0), 0u);
        const uint32_t why = errorOf(index, VCI_DEVICE_CHANNEL);
        EXPECT_EQ(errorOf(index, VCI_DEVICE_CHANNEL), 0u) << "a read clears it";
        return why;
    };
    EXPECT_EQ(openFailure(0), uint32_t(VCI_ERR_NO_DEVICE)) << "nothing plugged";
    plug("b");
    EXPECT_EQ(openFailure(1), uint32_t(VCI_ERR_NO_DEVICE)) << "one adapter, at index 0";

    ASSERT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    EXPECT_EQ(errorOf(0, VCI_DEVICE_CHANNEL), 0u);
    EXPECT_EQ(openFailure(0), uint32_t(VCI_ERR_ALREADY_OPEN));
    EXPECT_EQ(VCI_StartCAN(kUsb2, 0, 0), 1u) << "the open device is untouched";
    ASSERT_EQ(VCI_CloseDevice(kUsb2, 0), 1u);

    // Another process lists "a" first and holds "b" as its index 1. Here "b" is index 0 (its
    // adapter lock is taken) and "a" index 1 (its index lock is taken).
    plug("a");
    {
        ProbeProcess holder(HOSTLINK_OPEN_PROBE, {"1", "hold"});
        ASSERT_EQ(holder.readLine(), "1");
        EXPECT_EQ(openFailure(0), uint32_t(VCI_ERR_IN_USE)) << "the adapter, under another index there";
        EXPECT_EQ(openFailure(1), uint32_t(VCI_ERR_IN_USE)) << "the index";
        holder.closeInput();
        EXPECT_EQ(holder.wait(), 1);
    }
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 0, 0), 1u);
    EXPECT_EQ(VCI_OpenDevice(kUsb2, 1, 0), 1u);
    EXPECT_EQ(errorOf(0, VCI_DEVICE_CHANNEL), 0u);
}

} // namespace
