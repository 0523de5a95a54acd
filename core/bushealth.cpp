#include "bushealth.h"

#include "devcan.h"

#include <algorithm>
#include <cstring>

namespace {
// Where the USB adapter keeps each channel's error frame and arbitration loss counts: two 32-bit
// little-endian words from this address + 16 * channel, read as a block of adapter memory.
constexpr unsigned kHealthMemory = 0xFF00;
constexpr unsigned long kRefBlock = 20;

uint32_t word(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

BusHealth::State BusHealth::stateOf(const VCI_CAN_STATUS &status)
{
    if (status.RegStatus & 0x80) return BusOff;
    if (status.RegTxErrors >= 128 || status.RegRxErrors >= 128) return Passive;
    return Active;
}

BusHealth BusHealth::read(unsigned long channel, bool withCounts)
{
    BusHealth h;
    DevCan &dev = DevCan::instance();
    if (!dev.isOpen() || !dev.isValid(channel)) return h;
    VCI_CAN_STATUS status{};
    if (dev.readCANStatus(channel, &status) != 1) {
        VCI_ERR_INFO err{};
        dev.readErrInfo(channel, &err); // reading clears the failure the call left behind
        return h;
    }
    h.known = true;
    h.txErrors = status.RegTxErrors;
    h.rxErrors = status.RegRxErrors;
    // A controller that went bus-off is in reset mode although the analyser started it.
    h.state = stateOf(status);
    if (h.state != BusOff && !dev.isStarted(channel)) h.state = Stopped;
    const bool usb = dev.getType() == VCI_DEV_USB1 || dev.getType() == VCI_DEV_USB2;
    if (usb) h.loadPercent = int(std::min<uint32_t>(status.LoadPercent, 100));
    if (withCounts && usb) {
        unsigned char data[12] = {};
        const unsigned address = kHealthMemory + 16 * unsigned(channel);
        data[0] = address & 0xFF;
        data[1] = (address >> 8) & 0xFF;
        data[2] = 8;
        if (dev.getReference(channel, kRefBlock, data) == 1) {
            h.haveCounts = true;
            h.errorFrames = word(data);
            h.arbitrationLosses = word(data + 4);
        }
    }
    return h;
}
