#include "traffic.h"

#include "hostlinksim/bus.h"

namespace hostlinksim {

double DemoTraffic::bitsPerSecond()
{
    DemoTraffic demo;
    double bits = 0;
    for (size_t i = 0; i < kMessages; ++i)
        bits += frameBits(demo.make(i, 0.0)) / kPeriods[i];
    return bits;
}

double PacedTraffic::intervalFor(const BusFrame &f) const
{
    if (rate_ > 0) return 1.0 / rate_;
    if (loadPercent_ <= 0 || bitRate_ <= 0) return 0.0;
    return frameBits(f) / (bitRate_ * loadPercent_ / 100.0);
}

} // namespace hostlinksim
