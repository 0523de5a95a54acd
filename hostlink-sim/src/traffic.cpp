/*
 * Works out the demo profile's average bit rate over a simulated minute and the gap between paced
 * frames.
 */
#include "traffic.h"

#include "hostlinksim/bus.h"

namespace hostlinksim {

double demoBitsPerSecond()
{
    constexpr double kSeconds = 60.0;
    DemoTraffic demo;
    double bits = 0, now = 0;
    BusFrame frame;
    for (;;) {
        // Time jumps straight to the next message's due time.
        demo.peek(now, &frame, &now);
        if (now >= kSeconds) break;
        bits += frameBits(frame);
        demo.sent();
    }
    return bits / kSeconds;
}

double PacedTraffic::intervalFor(const BusFrame &f) const
{
    if (rate_ > 0) return 1.0 / rate_;
    if (loadPercent_ <= 0 || bitRate_ <= 0) return 0.0;
    // A 125-bit frame at 50 % of 500000 bit/s gives 125 / 250000 = 0.5 ms.
    return frameBits(f) / (bitRate_ * loadPercent_ / 100.0);
}

} // namespace hostlinksim
