// hostlink-sim: the pure pieces of the simulated CAN bus, kept apart so they can be checked by tables.
#ifndef HOSTLINKSIM_BUS_H
#define HOSTLINKSIM_BUS_H

#include "hostlinksim/simulator.h"

#include <array>
#include <cstdint>
#include <vector>

namespace hostlinksim {

// Bit rate of an SJA1000 on a 16 MHz oscillator:
// 16e6 / (2 * (BRP + 1) * (TSEG1 + TSEG2 + 3)), BRP = BTR0 bits 0..5, TSEG1 = BTR1 bits 0..3,
// TSEG2 = BTR1 bits 4..6.
double bitRate(uint8_t btr0, uint8_t btr1);

// Bits a frame occupies on the bus from start of frame to the end of the intermission, with the
// stuff bits its own bits need (after five equal bits the transmitter inserts one of the other
// value, from start of frame to the end of the CRC).
unsigned frameBits(const BusFrame &frame);

// The same without stuff bits: 47 + 8 n (standard) or 67 + 8 n (extended), remote frames n = 0.
unsigned unstuffedFrameBits(const BusFrame &frame);

// The frame's bits from start of frame to the end of the CRC, as transmitted before stuffing
// (0 dominant, 1 recessive); the length code travels as given, data bytes are at most 8.
std::vector<bool> stuffedRegionBits(const BusFrame &frame);

// Stuff bits a transmitter inserts into a bit sequence.
unsigned stuffBitCount(const std::vector<bool> &bits);

// CRC-15 of the bit sequence (polynomial 0x4599).
uint16_t crc15(const std::vector<bool> &bits);

// The arbitration field as one number: of two frames starting together, the lower one wins.
uint32_t arbitrationKey(const BusFrame &frame);

// Whether the controller's acceptance filter lets the frame in. accCode/maskCode hold ACR0..3 and
// AMR0..3 with ACR0/AMR0 in the most significant byte; a mask bit 1 means "don't care".
// Data bytes the frame does not carry (remote frame, short length) are not compared.
bool acceptanceFilterPasses(bool singleFilter, uint32_t accCode, uint32_t maskCode, const BusFrame &frame);
inline bool acceptanceFilterPasses(const ChannelState &state, const BusFrame &frame)
{
    return acceptanceFilterPasses(state.singleFilter, state.accCode, state.maskCode, frame);
}

// 19-byte frame records as they travel over the data pipes.
using Record = std::array<uint8_t, 19>;

// A received record: time stamp, marker bytes 0, information byte, left-aligned identifier, data.
Record encodeRecord(const BusFrame &frame, int channel, uint32_t timeStamp);

// First marker byte of an overrun record, the adapter's word that its receive FIFO was full and
// dropped records. Byte 5 0, byte 6 the channel in bits 4-5 (all else 0), bytes 7-10 0, bytes
// 11-14 the number of records dropped for that channel since its previous overrun record (32-bit
// little-endian), bytes 15-18 0, bytes 0-3 the time stamp of the first of them. It takes the
// first place in the FIFO that frees up after the loss.
inline constexpr uint8_t kOverrunRecord = 0xFF;

// The frame a transmit record carries, and the channel it names (information byte bits 4..5).
BusFrame decodeRecord(const uint8_t *record, int *channel);

} // namespace hostlinksim

#endif
