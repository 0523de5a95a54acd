// The rules of an SJA1000-style CAN controller that more than one deliverable needs: bit timing
// from BTR0/BTR1 and the acceptance filter. Plain C++17, no Qt, so the emulator and every kernel
// module share one copy.
#ifndef SJA1000_SJA1000_H
#define SJA1000_SJA1000_H

#include <cstdint>

namespace sja1000 {

// Oscillator of the adapters' controllers.
constexpr double kClockHz = 16e6;

// Bit rate in bit/s: clock / (2 * (BRP + 1) * (TSEG1 + TSEG2 + 3)), BRP = BTR0 bits 0..5,
// TSEG1 = BTR1 bits 0..3, TSEG2 = BTR1 bits 4..6.
double bitRate(uint8_t btr0, uint8_t btr1);

// The named bit rates the open-device dialog offers, in its order.
struct NamedBitRate
{
    const char *text; // "125kbps"
    uint8_t btr0;
    uint8_t btr1;
};
constexpr int kNamedBitRateCount = 15;
extern const NamedBitRate kNamedBitRates[kNamedBitRateCount];

// A frame as the acceptance filter sees it: right-aligned identifier, flags, length code, data.
struct FilterFrame
{
    uint32_t id = 0;
    bool extended = false;
    bool remote = false;
    uint8_t dataLen = 0;
    const uint8_t *data = nullptr; // dataLen bytes (at most 8 are looked at); may be null when 0
};

// Whether the acceptance filter lets the frame in. accCode/maskCode hold ACR0..3 and AMR0..3
// with ACR0/AMR0 in the most significant byte; a mask bit 1 means "don't care". Data bytes the
// frame does not carry (remote frame, short length) are not compared.
bool acceptancePasses(bool singleFilter, uint32_t accCode, uint32_t maskCode, const FilterFrame &frame);

} // namespace sja1000

#endif
