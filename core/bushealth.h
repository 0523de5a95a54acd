#ifndef BUSHEALTH_H
#define BUSHEALTH_H

#include <cstdint>
#include <vci.h>

// A channel's controller health as the device reports it: error state from the SJA1000 status
// register and error counters, and, where the adapter keeps them, counts of error frames and
// arbitration losses.
struct BusHealth
{
    enum State { Stopped, Active, Passive, BusOff };

    State state = Stopped;
    bool known = false; // the status was read
    int txErrors = 0;
    int rxErrors = 0;
    bool haveCounts = false; // the adapter reported the two counts below
    uint32_t errorFrames = 0;
    uint32_t arbitrationLosses = 0;
    // Bus load in percent as the adapter measured it, every bit on the bus counted (stuff bits,
    // error frames, frames its filter keeps out); -1 where the device does not measure it.
    int loadPercent = -1;

    // Error state from a controller status: bus-off from the status register's bus bit,
    // error passive from either counter at 128 or above.
    static State stateOf(const VCI_CAN_STATUS &status);

    // Reads the channel of the open device (status, and for USB adapters the counts kept in
    // adapter memory). Not open, or not answering: known is false.
    static BusHealth read(unsigned long channel, bool withCounts = true);
};

#endif
