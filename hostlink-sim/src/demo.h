// The demo profile: a pretend engine and body controller that send a handful of periodic
// messages, with counters and slowly changing values, so that a watch list and the bus load
// have something to show.
#ifndef HOSTLINKSIM_DEMO_H
#define HOSTLINKSIM_DEMO_H

#include "hostlinksim/simulator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace hostlinksim {

class DemoTraffic
{
public:
    // Emits every message whose time has come by t seconds after the profile started.
    template <typename Emit> void due(double t, Emit emit)
    {
        for (size_t i = 0; i < kMessages; ++i) {
            // Never replay a long stall message by message: skip to the present.
            if (next_[i] + 10 * kPeriods[i] < t) next_[i] = t;
            while (next_[i] <= t) {
                emit(make(i, next_[i]));
                next_[i] += kPeriods[i];
            }
        }
    }

    // Nobody listens until t: nothing is owed for the time before.
    void idle(double t)
    {
        for (double &next : next_)
            next = std::max(next, t);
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
    std::array<double, kMessages> next_{};
    std::array<uint8_t, kMessages> counters_{};
};

} // namespace hostlinksim

#endif
