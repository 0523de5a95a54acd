// The frame queue behind every receive and marker queue: order across wrap-around and growth,
// the limit that drops the oldest (markers) or the new records that do not fit (frames), the
// count of what it dropped, and the not-empty event.
#include "framequeue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using hostlink::FrameQueue;

std::vector<VCI_CAN_OBJ> numbered(uint32_t from, uint32_t n)
{
    std::vector<VCI_CAN_OBJ> v(n);
    for (uint32_t i = 0; i < n; ++i) {
        v[i] = VCI_CAN_OBJ{};
        v[i].ID = from + i;
    }
    return v;
}

struct Step
{
    uint32_t append; // records appended (numbered on)
    uint32_t take;   // then records taken at most
};

using Overflow = FrameQueue::Overflow;

struct QueueCase
{
    const char *name;
    std::size_t limit;
    std::vector<Step> steps;
    Overflow overflow = Overflow::DropOldest;
};

class FrameQueueOrder : public ::testing::TestWithParam<QueueCase>
{
};

// Whatever the mix of appends and takes, records leave in the order they came, minus those a
// limit dropped (the oldest, or the newest), and every drop is counted.
TEST_P(FrameQueueOrder, OldestFirst)
{
    const QueueCase &c = GetParam();
    FrameQueue q(c.limit, c.overflow);
    std::vector<uint32_t> model; // what the queue should hold
    uint32_t next = 0;
    for (const Step &s : c.steps) {
        const auto in = numbered(next, s.append);
        const std::size_t dropped = q.append(in.data(), in.size());
        for (uint32_t i = 0; i < s.append; ++i)
            model.push_back(next + i);
        next += s.append;
        std::size_t excess = 0;
        if (c.limit && model.size() > c.limit) {
            excess = model.size() - c.limit;
            if (c.overflow == Overflow::DropOldest)
                model.erase(model.begin(), model.begin() + std::ptrdiff_t(excess));
            else
                model.resize(c.limit);
        }
        ASSERT_EQ(dropped, excess);
        ASSERT_EQ(q.count(), model.size());
        std::vector<VCI_CAN_OBJ> out(s.take);
        const std::size_t got = q.take(out.data(), s.take);
        ASSERT_EQ(got, std::min<std::size_t>(s.take, model.size()));
        for (std::size_t i = 0; i < got; ++i)
            ASSERT_EQ(out[i].ID, model[i]) << "record " << i;
        model.erase(model.begin(), model.begin() + std::ptrdiff_t(got));
        EXPECT_EQ(q.waitNotEmpty(0), !model.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, FrameQueueOrder,
    ::testing::Values(
        QueueCase{"EmptyTake", 0, {{0, 10}}},
        QueueCase{"GrowWhileWrapped", 0, {{1000, 900}, {1000, 0}, {3000, 100}, {0, 10000}}},
        QueueCase{"ManySmall", 0, {{64, 63}, {64, 63}, {64, 63}, {64, 200}, {1, 1}}},
        QueueCase{"ShrinkAfterBurst", 0, {{200000, 199999}, {5, 100}, {3, 3}}},
        QueueCase{"LimitDropsOldest", 1000, {{900, 0}, {200, 0}, {0, 50}, {64, 2000}}},
        QueueCase{"BatchLargerThanLimit", 10, {{25, 0}, {3, 5}, {0, 100}}},
        QueueCase{"LimitWhileWrapped", 1000, {{1000, 500}, {700, 0}, {0, 2000}}},
        QueueCase{"FullDropsNewest",
                  1000,
                  {{900, 0}, {200, 0}, {64, 0}, {0, 50}, {64, 2000}},
                  Overflow::DropNewest},
        QueueCase{"NewBatchLargerThanLimit", 10, {{25, 0}, {3, 5}, {7, 100}, {0, 1}}, Overflow::DropNewest},
        QueueCase{"DropNewestWhileWrapped",
                  1024,
                  {{1000, 600}, {700, 0}, {200, 10}, {0, 2000}},
                  Overflow::DropNewest}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FrameQueue, ClearEmptiesAndResetsTheEvent)
{
    FrameQueue q;
    const auto in = numbered(0, 5);
    q.append(in.data(), in.size());
    EXPECT_TRUE(q.waitNotEmpty(0));
    q.clear();
    EXPECT_EQ(q.count(), 0u);
    EXPECT_FALSE(q.waitNotEmpty(0));
    q.append(in.data(), 1);
    EXPECT_TRUE(q.waitNotEmpty(0));
}

} // namespace
