// The traffic of the other nodes on the bus, one source per profile. The demo profile: a pretend
// engine and body controller that send a handful of periodic messages, with counters and slowly
// changing values, so that a watch list and the bus load have something to show.
#ifndef HOSTLINKSIM_TRAFFIC_H
#define HOSTLINKSIM_TRAFFIC_H

#include "hostlinksim/busmodel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hostlinksim {

// The demo profile's messages, each due at its own period from the profile's start.
class DemoTraffic final : public TrafficSource
{
public:
    explicit DemoTraffic(double start = 0.0) : start_(start)
    {
        for (double &next : next_)
            next = start;
    }

    bool peek(double now, BusFrame *frame, double *ready) override
    {
        if (!pending_) {
            // The message due first; one that fell far behind (nobody listening, a stall) skips
            // to the present rather than replaying what it missed.
            size_t first = 0;
            for (size_t i = 0; i < kMessages; ++i) {
                if (next_[i] + 10 * kPeriods[i] < now) next_[i] = now;
                if (next_[i] < next_[first]) first = i;
            }
            index_ = first;
            frame_ = make(first, next_[first] - start_);
            pending_ = true;
        }
        *frame = frame_;
        *ready = next_[index_];
        return true;
    }

    void sent() override
    {
        next_[index_] += kPeriods[index_];
        pending_ = false;
    }

    void idle(double now) override
    {
        for (double &next : next_)
            next = std::max(next, now);
        pending_ = false;
    }

    // Message i as sent at time t (seconds); pure apart from the rolling counters.
    BusFrame make(size_t i, double t)
    {
        BusFrame f;
        const uint8_t counter = counters_[i]++;
        switch (i) {
        case 0: { // engine, 10 ms: rpm (big-endian), throttle %, load %, counter, checksum
            const double throttle = 0.5 + 0.5 * std::sin(t * 0.4);
            const unsigned rpm = 800 + static_cast<unsigned>(3200 * throttle);
            f.id = 0x0C0;
            f.dataLen = 8;
            f.data = {uint8_t(rpm >> 8),
                      uint8_t(rpm),
                      uint8_t(throttle * 100),
                      uint8_t(20 + throttle * 70),
                      0,
                      0,
                      uint8_t(counter & 0x0F),
                      0};
            for (int b = 0; b < 7; ++b)
                f.data[7] ^= f.data[b];
            break;
        }
        case 1: { // vehicle, 20 ms: speed in 0.01 km/h (big-endian), counter
            const unsigned speed = static_cast<unsigned>(6000 + 5000 * std::sin(t * 0.1));
            f.id = 0x1A0;
            f.dataLen = 3;
            f.data = {uint8_t(speed >> 8), uint8_t(speed), counter};
            break;
        }
        case 2: { // engine, 100 ms: coolant, oil and intake temperatures (+40 °C), counter
            const double warm = 1.0 - std::exp(-t / 120.0);
            f.id = 0x0C8;
            f.dataLen = 4;
            f.data = {uint8_t(40 + 20 + 70 * warm), uint8_t(40 + 20 + 80 * warm), uint8_t(40 + 25), counter};
            break;
        }
        case 3: { // body, 250 ms: door bits, light bits (indicator blinking)
            const unsigned step = static_cast<unsigned>(t);
            const uint8_t doors = (step / 7) % 4 == 0 ? uint8_t(1u << ((step / 28) % 5)) : 0;
            const uint8_t lights = uint8_t(0x01 | (((step / 15) % 2) ? 0x02 : 0) |
                                           ((static_cast<unsigned>(t * 3) % 2) ? 0x10 : 0));
            f.id = 0x3E0;
            f.dataLen = 2;
            f.data = {doors, lights};
            break;
        }
        default: { // body, 1 s, extended: ambient temperature (+40 °C), fuel level %, counter
            const unsigned fuel = 80 - static_cast<unsigned>(t / 60.0) % 60;
            f.id = 0x18FEF100;
            f.extended = true;
            f.dataLen = 8;
            f.data = {uint8_t(40 + 18 + (static_cast<unsigned>(t / 30) % 3)),
                      uint8_t(fuel),
                      counter,
                      0xFF,
                      0xFF,
                      0xFF,
                      0xFF,
                      0xFF};
            break;
        }
        }
        return f;
    }

private:
    static constexpr size_t kMessages = 5;
    static constexpr double kPeriods[kMessages] = {0.010, 0.020, 0.100, 0.250, 1.000};
    double start_;
    std::array<double, kMessages> next_{};
    std::array<uint8_t, kMessages> counters_{};
    bool pending_ = false;
    size_t index_ = 0;
    BusFrame frame_;
};

// The paced profile: one frame of 8 bytes after another, holding a load in percent of the bus's
// bit rate, or a rate in frames per second. Data bytes 0..3 count the frames (little-endian).
class PacedTraffic final : public TrafficSource
{
public:
    PacedTraffic(int bus, double start, double loadPercent, double framesPerSecond)
        : loadPercent_(loadPercent), rate_(framesPerSecond), next_(start)
    {
        frame_.id = 0x200 + uint32_t(bus);
        frame_.dataLen = 8;
    }
    void setBitRate(double bitRate) { bitRate_ = bitRate; }

    bool peek(double now, BusFrame *frame, double *ready) override
    {
        // Catch up on a stall, but never by more than 20 ms' worth.
        if (next_ < now - 0.02) next_ = now - 0.02;
        frame_.data[0] = uint8_t(sequence_);
        frame_.data[1] = uint8_t(sequence_ >> 8);
        frame_.data[2] = uint8_t(sequence_ >> 16);
        frame_.data[3] = uint8_t(sequence_ >> 24);
        const double interval = intervalFor(frame_);
        if (interval <= 0) return false;
        *frame = frame_;
        *ready = next_;
        return true;
    }

    void sent() override
    {
        next_ += intervalFor(frame_);
        ++sequence_;
    }

    void idle(double now) override { next_ = std::max(next_, now); }

private:
    double intervalFor(const BusFrame &f) const;

    double loadPercent_, rate_;
    double bitRate_ = 0.0;
    double next_;
    uint32_t sequence_ = 0;
    BusFrame frame_;
};

// The flood profile: the bus never idle. Frames 0x100 + channel in turn for each started channel,
// data bytes 0..3 that channel's sequence number (little-endian), byte 4 the channel.
class FloodTraffic final : public TrafficSource
{
public:
    // The channels the frames are meant for; none: nothing to send.
    void setTargets(const std::vector<int> &channels) { targets_ = channels; }

    bool peek(double now, BusFrame *frame, double *ready) override
    {
        if (targets_.empty()) return false;
        const int ch = targets_[turn_ % targets_.size()];
        *frame = floodFrame(ch, sequence_[size_t(ch) & 1]);
        *ready = now;
        return true;
    }

    void sent() override
    {
        if (targets_.empty()) return;
        const int ch = targets_[turn_++ % targets_.size()];
        ++sequence_[size_t(ch) & 1];
    }

    static BusFrame floodFrame(int channel, uint32_t sequence)
    {
        BusFrame f;
        f.id = 0x100 + uint32_t(channel);
        f.dataLen = 8;
        f.data = {uint8_t(sequence),
                  uint8_t(sequence >> 8),
                  uint8_t(sequence >> 16),
                  uint8_t(sequence >> 24),
                  uint8_t(channel),
                  0xF1,
                  0x00,
                  0xD5};
        return f;
    }

private:
    std::vector<int> targets_;
    size_t turn_ = 0;
    std::array<uint32_t, 2> sequence_{};
};

} // namespace hostlinksim

#endif
