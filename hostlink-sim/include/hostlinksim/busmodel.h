// hostlink-sim: the CAN bus as pure code. Time is passed in, nothing here sleeps or locks, so the
// timing, arbitration and error rules can be stepped through by tests.
#ifndef HOSTLINKSIM_BUSMODEL_H
#define HOSTLINKSIM_BUSMODEL_H

#include "hostlinksim/simulator.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace hostlinksim {

enum class ErrorState { Active, Passive, BusOff };

// The fault confinement of one controller: transmit and receive error counters and what follows.
struct ErrorCounters
{
    static constexpr int kPassiveLimit = 128;
    static constexpr int kBusOffLimit = 256;
    // Bus-off ends after 128 occurrences of 11 recessive bits, counted once out of reset.
    static constexpr double kRecoveryBits = 128 * 11;

    int tec = 0;
    int rec = 0;
    bool busOff = false;
    double recoveryBits = 0; // recessive bit times still owed before bus-off ends

    ErrorState state() const;
    // +8; an error-passive transmitter that sees no acknowledgement keeps its count, so a lone
    // sender stops at error passive. Returns true when the controller has just gone bus-off.
    bool transmitError(bool ackError);
    void transmitSuccess();
    void receiveError();
    void receiveSuccess();
    void enterBusOff();
    // Recessive time passing while out of reset mode; returns true when bus-off has just ended.
    bool recover(double bits);
};

// One of the adapter's controllers as the bus sees it.
struct Node
{
    int channel = 0;
    bool started = false;    // out of reset mode
    bool listenOnly = false; // hears, never drives the bus (no acknowledgement, no error flag)
    bool holdBusOff = false; // a fault: bus-off does not end while held
    size_t txCapacity = 64;  // frames the transmit buffer holds
    std::deque<BusFrame> tx; // waiting to go out, oldest first
    ErrorCounters errors;

    uint64_t framesSent = 0;        // sent with success
    uint64_t errorFrames = 0;       // error frames seen since start
    uint64_t arbitrationLosses = 0; // since start
    uint64_t bits = 0;              // bit times the bus was busy, as seen by this node
    uint8_t arbitrationCapture = 0; // bit where arbitration was last lost (ALC)
    uint8_t errorCapture = 0;       // kind and place of the last error (ECC)
    bool arbitrationCaptured = false, errorCaptured = false; // held until read
    bool changed = false; // counters or captures changed since the owner looked

    // Takes part in acknowledgement, error signalling and sending.
    bool active() const { return started && !listenOnly && !errors.busOff; }
    bool hears() const { return started && !errors.busOff; }
    size_t txRoom() const { return tx.size() < txCapacity ? txCapacity - tx.size() : 0; }
};

// The other nodes on the bus: the emulated traffic.
class TrafficSource
{
public:
    virtual ~TrafficSource() = default;
    // The next frame the other nodes have for the bus at time now (seconds) and the time it is
    // ready from; false when they have none.
    virtual bool peek(double now, BusFrame *frame, double *ready) = 0;
    // The peeked frame went out (or was given up).
    virtual void sent() = 0;
    // Nobody is listening until now: nothing is owed for the time before.
    virtual void idle(double now) { (void)now; }
};

// Error capture codes as the SJA1000 reports them (ECC: error kind, direction, segment).
inline constexpr uint8_t kEccAckError = 0xD9;   // other error, transmitting, acknowledge slot
inline constexpr uint8_t kEccBitError = 0x0A;   // bit error, transmitting, data field
inline constexpr uint8_t kEccCrcError = 0xE8;   // other error, receiving, CRC sequence
inline constexpr uint8_t kEccStuffError = 0xA2; // stuff error, receiving, identifier

class BusModel
{
public:
    struct Fault
    {
        double errorRate = 0.0; // share of frames hit by a bit error
        bool stuck = false;     // held dominant: nothing gets through
    };

    // A frame received on a channel: its end on the bus in seconds.
    using Deliver = std::function<void(int channel, const BusFrame &frame, double end)>;

    explicit BusModel(uint32_t seed = 1) : random_(seed ? seed : 1) {}

    // Runs the bus up to the time `until` (seconds) at `bitRate` (bit/s; 0 means frames take no
    // time). nodes are the controllers on this bus; source, which may be null, the other nodes;
    // othersAck says whether other nodes are there to acknowledge. At most maxFrames frames
    // leave the bus (received or not); returns the number that did.
    size_t advance(double until, double bitRate, const std::vector<Node *> &nodes, TrafficSource *source,
                   bool othersAck, const Fault &fault, const Deliver &deliver, size_t maxFrames = SIZE_MAX);

    double now() const { return now_; }
    void setNow(double t) { now_ = t; }

private:
    bool hit(double rate);
    void passTime(double seconds, double bitRate, const std::vector<Node *> &nodes);

    double now_ = 0.0;
    uint32_t random_;
};

} // namespace hostlinksim

#endif
