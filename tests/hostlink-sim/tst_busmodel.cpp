// The bus as pure code: timing, arbitration, acknowledgement and the error counters' rules,
// stepped through without threads or sockets.
#include <hostlinksim/bus.h>
#include <hostlinksim/busmodel.h>

#include <gtest/gtest.h>

using namespace hostlinksim;

namespace {

BusFrame frame(uint32_t id, uint8_t len = 8, uint8_t sendType = 0)
{
    BusFrame f;
    f.id = id;
    f.dataLen = len;
    f.sendType = sendType;
    for (int i = 0; i < 8; ++i)
        f.data[i] = uint8_t(0x11 * (i + 1));
    return f;
}

struct Received
{
    int channel;
    BusFrame frame;
    double end;
};

// Two controllers on one bus and what they received.
struct Bench
{
    Node a, b;
    BusModel bus;
    BusModel::Fault fault;
    std::vector<Received> received;

    Bench()
    {
        a.channel = 0;
        b.channel = 1;
        a.started = b.started = true;
    }
    size_t run(double until, double rate, TrafficSource *source = nullptr, bool othersAck = false)
    {
        return bus.advance(until, rate, {&a, &b}, source, othersAck, fault,
                           [this](int ch, const BusFrame &f, double end) {
                               received.push_back({ch, f, end});
                           });
    }
};

} // namespace

TEST(ErrorCounters, PassiveBusOffAndRecovery)
{
    ErrorCounters e;
    for (int i = 0; i < 15; ++i)
        e.transmitError(false);
    EXPECT_EQ(e.tec, 120);
    EXPECT_EQ(e.state(), ErrorState::Active);
    e.transmitError(false);
    EXPECT_EQ(e.state(), ErrorState::Passive); // 128
    // A passive transmitter without acknowledgement keeps its count.
    e.transmitError(true);
    EXPECT_EQ(e.tec, 128);
    e.transmitSuccess();
    EXPECT_EQ(e.tec, 127);
    EXPECT_EQ(e.state(), ErrorState::Active);
    for (int i = 0; i < 16; ++i)
        e.transmitError(false);
    EXPECT_EQ(e.tec, 255);
    EXPECT_EQ(e.state(), ErrorState::Passive);
    EXPECT_TRUE(e.transmitError(false)); // above 255
    EXPECT_EQ(e.state(), ErrorState::BusOff);
    EXPECT_EQ(e.tec, 127);
    EXPECT_EQ(e.rec, 0);
    EXPECT_FALSE(e.recover(128 * 11 - 1));
    EXPECT_TRUE(e.recover(1));
    EXPECT_EQ(e.state(), ErrorState::Active);
    EXPECT_EQ(e.tec, 0);

    // Receive side: +1 per error, a success from passive back to 119.
    for (int i = 0; i < 130; ++i)
        e.receiveError();
    EXPECT_EQ(e.state(), ErrorState::Passive);
    e.receiveSuccess();
    EXPECT_EQ(e.rec, 119);
    EXPECT_EQ(e.state(), ErrorState::Active);
}

TEST(BusModel, LoneSenderStopsAtErrorPassive)
{
    Bench t;
    t.b.started = false; // nobody to acknowledge
    t.a.tx.push_back(frame(0x123));
    t.run(0.1, 500000);
    EXPECT_EQ(t.a.errors.tec, 128);
    EXPECT_EQ(t.a.errors.state(), ErrorState::Passive);
    EXPECT_EQ(t.a.tx.size(), 1u); // still trying
    EXPECT_EQ(t.a.framesSent, 0u);
    EXPECT_GT(t.a.errorFrames, 16u);
    EXPECT_EQ(t.a.errorCapture, kEccAckError);
    EXPECT_TRUE(t.received.empty());

    // A listener arrives: the frame goes out and the count falls by one.
    t.b.started = true;
    t.run(0.2, 500000);
    EXPECT_EQ(t.a.framesSent, 1u);
    EXPECT_EQ(t.a.errors.tec, 127);
    ASSERT_EQ(t.received.size(), 1u);
    EXPECT_EQ(t.received[0].channel, 1);
}

TEST(BusModel, ListenOnlyNodeGivesNoAcknowledgement)
{
    Bench t;
    t.b.listenOnly = true;
    t.a.tx.push_back(frame(0x10));
    t.run(0.01, 1000000);
    EXPECT_EQ(t.a.framesSent, 0u);
    EXPECT_EQ(t.a.errors.tec, 128);
    EXPECT_EQ(t.b.errors.rec, 0); // listen-only counts nothing
}

TEST(BusModel, SingleSendGivesUpAfterOneAttempt)
{
    Bench t;
    t.b.started = false;
    t.a.tx.push_back(frame(0x123, 8, 1));
    t.a.tx.push_back(frame(0x124, 8, 3));
    EXPECT_EQ(t.run(0.1, 500000), 2u);
    EXPECT_TRUE(t.a.tx.empty());
    EXPECT_EQ(t.a.errors.tec, 16); // one attempt each
    EXPECT_EQ(t.a.errorFrames, 2u);
    EXPECT_EQ(t.a.framesSent, 0u);
}

TEST(BusModel, FramesTakeTheirBitsAtTheBitRate)
{
    Bench t;
    for (int i = 0; i < 10; ++i)
        t.a.tx.push_back(frame(0x100 + i));
    unsigned bits = 0;
    for (const BusFrame &f : t.a.tx)
        bits += frameBits(f);
    // 10 kbit/s: ten 8-byte frames need more than a tenth of a second.
    t.run(0.1, 10000);
    EXPECT_LT(t.received.size(), 10u);
    t.run(1.0, 10000);
    ASSERT_EQ(t.received.size(), 10u);
    EXPECT_NEAR(t.received.back().end, bits / 10000.0, 1e-9);
    // Each frame ends its own bits after the one before.
    for (size_t i = 1; i < t.received.size(); ++i)
        EXPECT_NEAR(t.received[i].end - t.received[i - 1].end, frameBits(t.received[i].frame) / 10000.0,
                    1e-9);
    EXPECT_EQ(t.b.bits, bits);
}

TEST(BusModel, LowerIdentifierWinsArbitration)
{
    Bench t;
    t.a.tx.push_back(frame(0x300));
    t.a.tx.push_back(frame(0x050));
    t.b.tx.push_back(frame(0x200));
    t.b.tx.push_back(frame(0x7FF));
    t.run(1.0, 1000000);
    // a's 0x300 waits for b's 0x200; then a's 0x300 beats b's 0x7FF, and so on.
    std::vector<uint32_t> order;
    for (const Received &r : t.received)
        order.push_back(r.frame.id);
    EXPECT_EQ(order, (std::vector<uint32_t>{0x200, 0x300, 0x050, 0x7FF}));
    EXPECT_EQ(t.a.arbitrationLosses, 1u);
    EXPECT_EQ(t.b.arbitrationLosses, 2u);
    // 0x300 against 0x200: first difference in the third identifier bit (ID.8).
    EXPECT_EQ(t.a.arbitrationCapture, 2);
}

TEST(BusModel, BitErrorsDriveTheSenderBusOffAndItRecoversOnceStarted)
{
    Bench t;
    t.fault.errorRate = 1.0;
    t.a.tx.push_back(frame(0x123));
    t.run(0.05, 500000);
    EXPECT_TRUE(t.a.errors.busOff);
    EXPECT_FALSE(t.a.started); // bus-off puts the controller in reset mode
    EXPECT_TRUE(t.a.tx.empty());
    EXPECT_EQ(t.a.errors.tec, 127);
    EXPECT_GT(t.b.errors.rec, 0); // the receiver counted each error too
    EXPECT_EQ(t.b.errorFrames, 32u);

    // Out of reset, 128 x 11 recessive bits later it is back, counters cleared.
    t.fault.errorRate = 0.0;
    t.a.started = true;
    const double start = t.bus.now();
    t.run(start + 1407 / 500000.0, 500000);
    EXPECT_TRUE(t.a.errors.busOff);
    t.run(start + 1409 / 500000.0, 500000);
    EXPECT_FALSE(t.a.errors.busOff);
    EXPECT_EQ(t.a.errors.tec, 0);
}

TEST(BusModel, StuckBusLetsNothingThrough)
{
    Bench t;
    t.fault.stuck = true;
    t.a.tx.push_back(frame(0x1));
    t.run(0.01, 125000);
    EXPECT_TRUE(t.a.errors.busOff);
    EXPECT_TRUE(t.received.empty());
    EXPECT_GE(t.b.errors.rec, 128);
}

TEST(BusModel, WithoutBusTimeFramesLeaveAtOnce)
{
    Bench t;
    for (int i = 0; i < 1000; ++i)
        t.b.tx.push_back(frame(0x10));
    EXPECT_EQ(t.run(0.001, 0.0), 1000u);
    EXPECT_EQ(t.received.size(), 1000u);
}
