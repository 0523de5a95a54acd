// hostlink-sim: the adapter side of the USB adapter protocol, presented under the device root
// exactly as real adapters are (one folder per adapter, four SOCK_SEQPACKET pipes).
// Tests and benchmarks drive it in-process through this header; bin/hostlink-sim wraps it.
#ifndef HOSTLINKSIM_SIMULATOR_H
#define HOSTLINKSIM_SIMULATOR_H

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hostlinksim {

// Interface class folder that adapters are listed under, below the device root.
inline constexpr const char *kInterfaceClass = "{77F49320-16EF-11D2-AD51-006097B514DD}";

// $HOSTLINK_DEVICE_ROOT, else $XDG_RUNTIME_DIR/hostlink, else /tmp/hostlink-<uid>.
std::string defaultDeviceRoot();

struct AdapterConfig
{
    std::string name = "adapter0";            // folder name inside the interface class folder
    uint16_t hardwareVersion = 0x0200;        // board query 0x01
    uint16_t firmwareVersion = 0x0102;        // board query 0x12; below 0x0102: no acknowledgements
    uint8_t channelCount = 2;                 // board query 0x13
    std::string serialNumber = "HL0000001";   // board query 0x14
    std::string hardwareType = "HOSTLINK-2I"; // board query 0x15
    bool sharedBus = true;                    // channels 0 and 1 sit on one bus
    // Frames take no bus time: traffic runs at the rate asked for (setPacedRate) or, for flood, as
    // fast as the receive FIFO empties. For benchmarks beyond any real bus.
    bool unlimited = false;
    size_t transmitBuffer = 64; // frames a channel's transmit buffer holds
    size_t receiveFifo = 16384; // records waiting for the host; beyond, frames are dropped (and an
                                // overrun record tells the host how many, once there is room)
};

enum class Profile {
    Quiet, // nothing but what the host sends
    Demo,  // a pretend engine and body controller, periodic messages 10 ms .. 1 s
    Flood, // as fast as possible; data bytes 0..3 a per-channel sequence number (little-endian)
    Paced  // holds a chosen bus load at the channel's bit rate (from BTR0/BTR1)
};

// Bits a second the demo profile puts on one bus, stuff bits included, averaged over a minute of
// its messages as they go out (the data changes, and with it the stuff bits).
double demoBitsPerSecond();

// What the adapter knows of one CAN channel, as set by the host's commands.
struct ChannelState
{
    bool started = false;
    bool listenOnly = false;
    uint8_t btr0 = 0, btr1 = 0;
    bool singleFilter = true;
    uint32_t accCode = 0, maskCode = 0xFFFFFFFF;
};

// The health of one channel's controller.
struct ChannelHealth
{
    int txErrors = 0, rxErrors = 0;
    bool errorPassive = false;
    bool busOff = false;
    uint64_t errorFrames = 0;       // error frames seen since plug-in
    uint64_t arbitrationLosses = 0; // since plug-in
};

// Where the adapter keeps each channel's counts of error frames and of arbitration losses since
// plug-in, for a block read: two 32-bit little-endian words from kHealthMemory + 16 * channel.
inline constexpr uint16_t kHealthMemory = 0xFF00;

// A frame as it travelled on the simulated bus.
struct BusFrame
{
    uint32_t id = 0;
    bool extended = false;
    bool remote = false;
    uint8_t sendType = 0;
    uint8_t dataLen = 0;
    std::array<uint8_t, 8> data{};
};

class Adapter
{
public:
    virtual ~Adapter() = default;

    virtual const AdapterConfig &config() const = 0;
    virtual std::string path() const = 0; // the adapter folder (its interface path)

    // Traffic generated on the bus of every started channel. loadPercent is for Paced.
    virtual void setProfile(Profile profile, double loadPercent = 0.0) = 0;

    // Paced traffic at a fixed number of frames per second on each bus (0: by load instead).
    virtual void setPacedRate(double framesPerSecond) = 0;

    // A frame arriving from the bus on a channel: subject to reset state and acceptance filter.
    virtual void busFrame(int channel, const BusFrame &frame) = 0;
    // A raw 19-byte receive record on pipe 2, bypassing bus, filter and channel state
    // (marker records: byte 4 not 0).
    virtual void injectRecord(const std::array<uint8_t, 19> &record) = 0;

    // Faults.
    virtual void unplugAfter(std::chrono::milliseconds delay) = 0;
    virtual void withholdAnswers(bool on) = 0;                 // no answer to any command
    virtual void withholdAnswer(uint8_t command, bool on) = 0; // no answer to one command code
    virtual void setAnswerDelay(std::chrono::milliseconds delay) = 0;
    virtual void withholdAcks(bool on) = 0;            // no transmit acknowledgement
    virtual void setAckLimit(int framesPerPacket) = 0; // accept at most n frames a packet; -1 all
    virtual void setErrorRate(double share) = 0;       // bit errors on a share (0..1) of frames
    virtual void setStuckBus(bool on) = 0;             // bus held dominant: nothing gets through
    virtual void holdBusOff(int channel, bool on) = 0; // channel bus-off, no recovery while held
    // Once the adapter has taken `transmitPackets` more transmit packets (0: at once) it takes no
    // command or transmit packet and answers nothing for `duration`, as firmware hung in its host
    // handling; the bus and reception go on. What the host writes meanwhile waits in the pipes and
    // is taken, in order, when the stall ends.
    virtual void stallAfter(int transmitPackets, std::chrono::milliseconds duration) = 0;

    // Inspection.
    virtual ChannelState channelState(int channel) const = 0;
    virtual std::vector<std::vector<uint8_t>> commands() const = 0;        // pipe 1 messages, in order
    virtual std::vector<std::vector<uint8_t>> transmitPackets() const = 0; // pipe 3 messages, in order
    virtual void clearLog() = 0;
    virtual uint8_t reg(int channel, uint8_t address) const = 0;
    virtual void setReg(int channel, uint8_t address, uint8_t value) = 0;
    virtual uint8_t memory(uint16_t address) const = 0;
    virtual void setMemory(uint16_t address, uint8_t value) = 0;
    virtual void setLoadCounters(int channel, uint32_t a, uint32_t b) = 0; // status answer bytes 5..12
    virtual uint64_t framesOnBus(int channel) const = 0; // frames this channel put on the bus
    virtual ChannelHealth health(int channel) const = 0;
    virtual uint64_t droppedRecords() const = 0;            // lost because the receive FIFO was full
    virtual uint64_t droppedRecords(int channel) const = 0; // the same for one channel
    // Frames a channel took in from the bus for the host (past its filter), kept by the receive
    // FIFO or dropped.
    virtual uint64_t framesReceived(int channel) const = 0;
    virtual int connections() const = 0; // open host connections to the pipes
};

// Presents adapters under a device root. Destruction unplugs every adapter.
class Simulator
{
public:
    explicit Simulator(std::string deviceRoot = defaultDeviceRoot());
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    const std::string &deviceRoot() const;
    Adapter &plug(const AdapterConfig &config); // folder and pipes exist when this returns
    void unplug(const std::string &name);       // connections closed, folder removed
    void unplugAll();
    Adapter *adapter(const std::string &name);
    // plug throws std::invalid_argument for a bad configuration (name, texts over 12 bytes, channel
    // count outside 1..2) and std::runtime_error when the folder or pipes cannot be made or the
    // name is plugged already. An unplugged adapter stays inspectable through adapter(name) until
    // its name is plugged again; references to it stay valid for the simulator's lifetime.

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace hostlinksim

#endif
