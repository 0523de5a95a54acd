// The receive queue of a channel: it stops at kQueueCapacity frames, keeps the oldest, and
// counts every frame it turns away until VCI_ReadErrInfo's detail has reported it.
#include "canbus/canbusconfig.h"
#include "channel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using canbus::Channel;

VCI_CAN_OBJ frameNo(uint32_t n)
{
    VCI_CAN_OBJ f{};
    f.ID = n & 0x7FF;
    f.DataLen = 4;
    f.Data[0] = uint8_t(n), f.Data[1] = uint8_t(n >> 8), f.Data[2] = uint8_t(n >> 16),
    f.Data[3] = uint8_t(n >> 24);
    return f;
}

uint32_t numberOf(const VCI_CAN_OBJ &f)
{
    return uint32_t(f.Data[0]) | uint32_t(f.Data[1]) << 8 | uint32_t(f.Data[2]) << 16 |
           uint32_t(f.Data[3]) << 24;
}

// Offers count numbered frames from first on, in batches as the bus thread hands them over.
void offer(Channel &ch, uint32_t first, uint32_t count)
{
    constexpr uint32_t kBatch = 1u << 20;
    std::vector<VCI_CAN_OBJ> batch;
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(kBatch, count - done);
        batch.clear();
        for (uint32_t i = 0; i < n; ++i)
            batch.push_back(frameNo(first + done + i));
        ch.enqueue(batch);
        done += n;
    }
}

struct Read
{
    uint32_t code;
    uint32_t lost;
    uint8_t detail0;
};

Read readErr(Channel &ch)
{
    VCI_ERR_INFO e{};
    e.ErrCode = ch.takeError(e.ErrData);
    return {e.ErrCode, VCI_LOST_FRAMES(e), e.ErrData[0]};
}

} // namespace

TEST(CanbusReceiveQueue, DroppedFramesAreCountedExactlyAndReportedOnceEach)
{
    constexpr uint32_t kCap = uint32_t(Channel::kQueueCapacity);
    static_assert(Channel::kQueueCapacity == 1u << 20);
    Channel ch(QStringLiteral("virtualcan"), QStringLiteral("x"));

    // Up to the brim: nothing lost.
    offer(ch, 0, kCap);
    EXPECT_EQ(ch.waiting(), kCap);
    Read r = readErr(ch);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.lost, 0u);

    // Five over: the five newest go, the oldest stay; the count comes with the overflow bit,
    // next to what the back-end said in byte 0.
    offer(ch, kCap, 5);
    ch.raise(canbus::ErrWrite, 9);
    r = readErr(ch);
    EXPECT_EQ(r.code, uint32_t(VCI_ERR_RX_OVERFLOW | VCI_ERR_WRITE));
    EXPECT_EQ(r.lost, 5u);
    EXPECT_EQ(r.detail0, 9);
    r = readErr(ch); // since the last read: nothing
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.lost, 0u);

    // Room for ten again: of fifteen offered ten are kept, five counted.
    std::vector<VCI_CAN_OBJ> out(10);
    ASSERT_EQ(ch.receive(out.data(), 10, 0), 10u);
    EXPECT_EQ(numberOf(out[0]), 0u);
    EXPECT_EQ(numberOf(out[9]), 9u);
    offer(ch, 2 * kCap, 15);
    r = readErr(ch);
    EXPECT_EQ(r.code, uint32_t(VCI_ERR_RX_OVERFLOW));
    EXPECT_EQ(r.lost, 5u);

    // More than 24 bits hold: 0xFFFFFF now, the rest on the next read.
    offer(ch, 3 * kCap, 0x1000000u + 7);
    r = readErr(ch);
    EXPECT_EQ(r.code, uint32_t(VCI_ERR_RX_OVERFLOW));
    EXPECT_EQ(r.lost, 0xFFFFFFu);
    r = readErr(ch);
    EXPECT_EQ(r.code, uint32_t(VCI_ERR_RX_OVERFLOW));
    EXPECT_EQ(r.lost, 8u);
    EXPECT_EQ(readErr(ch).code, 0u);

    // What is queued is what came first, in order, with no gap where frames were dropped.
    std::vector<VCI_CAN_OBJ> all(kCap + 1);
    ASSERT_EQ(ch.receive(all.data(), kCap + 1, 0), kCap);
    for (uint32_t i = 0; i < kCap - 10; ++i)
        ASSERT_EQ(numberOf(all[i]), i + 10) << i;
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(numberOf(all[kCap - 10 + i]), 2 * kCap + i);
}
