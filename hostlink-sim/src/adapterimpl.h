// hostlink-sim: one plugged adapter. Ties the pieces together under one lock: the pipes
// (PipeServer), the command protocol (CommandProtocol) acting on the controllers (Controller),
// the buses (BusModel) with the emulated traffic (TrafficSource), and the faults a test asks for.
#ifndef HOSTLINKSIM_ADAPTERIMPL_H
#define HOSTLINKSIM_ADAPTERIMPL_H

#include "hostlinksim/busmodel.h"
#include "hostlinksim/commandprotocol.h"
#include "hostlinksim/controller.h"
#include "hostlinksim/simulator.h"
#include "pipeserver.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace hostlinksim {

class AdapterImpl final : public Adapter, private PipeServer::Host
{
public:
    // Listens at the folder's pipes and starts serving; throws std::runtime_error when the
    // pipes cannot be made (the folder is removed again).
    AdapterImpl(const AdapterConfig &config, const std::string &folder);
    ~AdapterImpl() override;

    // Stops serving: closes every connection, removes sockets and folder. Idempotent.
    void unplugNow();
    bool plugged() const;

    const AdapterConfig &config() const override { return config_; }
    std::string path() const override { return folder_; }
    void setProfile(Profile profile, double loadPercent) override;
    void setPacedRate(double framesPerSecond) override;
    void busFrame(int channel, const BusFrame &frame) override;
    void injectRecord(const std::array<uint8_t, 19> &record) override;
    void unplugAfter(std::chrono::milliseconds delay) override;
    void withholdAnswers(bool on) override;
    void withholdAnswer(uint8_t command, bool on) override;
    void setAnswerDelay(std::chrono::milliseconds delay) override;
    void withholdAcks(bool on) override;
    void setAckLimit(int framesPerPacket) override;
    void setErrorRate(double share) override;
    void setStuckBus(bool on) override;
    void holdBusOff(int channel, bool on) override;
    void stallAfter(int transmitPackets, std::chrono::milliseconds duration) override;
    ChannelState channelState(int channel) const override;
    std::vector<std::vector<uint8_t>> commands() const override;
    std::vector<std::vector<uint8_t>> transmitPackets() const override;
    void clearLog() override;
    uint8_t reg(int channel, uint8_t address) const override;
    void setReg(int channel, uint8_t address, uint8_t value) override;
    uint8_t memory(uint16_t address) const override;
    void setMemory(uint16_t address, uint8_t value) override;
    void setLoadCounters(int channel, uint32_t a, uint32_t b) override;
    uint64_t framesOnBus(int channel) const override;
    ChannelHealth health(int channel) const override;
    uint64_t droppedRecords() const override;
    uint64_t droppedRecords(int channel) const override;
    uint64_t framesReceived(int channel) const override;
    int connections() const override;

private:
    using Clock = std::chrono::steady_clock;

    // PipeServer::Host, with m_ held.
    void message(int pipe, const uint8_t *data, size_t size) override;
    void command(const uint8_t *p, size_t size);
    void transmitPacket(const uint8_t *p, size_t size);

    int channelCount() const;
    bool validChannel(int channel) const { return channel >= 0 && size_t(channel) < controllers_.size(); }
    // Time stamp of the adapter: 0.1 ms since plug-in.
    uint32_t timeStamp() const;
    double secondsSincePlug() const;
    // Channels that share a bus with the channel (itself included).
    bool sameBus(int a, int b) const { return a == b || config_.sharedBus; }

    // With m_ held.
    void receiveLocked(int channel, const BusFrame &frame, uint32_t stamp);
    void makeSourcesLocked();
    bool runBusesLocked(double now);
    void busLoop();

    const AdapterConfig config_;
    const std::string folder_;
    const Clock::time_point plugTime_;

    mutable std::mutex m_;
    std::condition_variable cv_;

    std::vector<Controller> controllers_;
    std::vector<uint8_t> memory_ = std::vector<uint8_t>(0x10000, 0);
    CommandProtocol protocol_;

    Profile profile_ = Profile::Quiet;
    double loadPercent_ = 0.0;
    double pacedRate_ = 0.0;
    std::vector<BusModel> buses_;
    std::vector<std::unique_ptr<TrafficSource>> sources_;
    BusModel::Fault fault_;

    bool withholdAll_ = false;
    std::array<bool, 256> withheld_{};
    std::chrono::milliseconds answerDelay_{0};
    bool withholdAcks_ = false;
    int ackLimit_ = -1;
    int stallCountdown_ = 0; // transmit packets still taken before the stall; 0 none set
    std::chrono::milliseconds stallFor_{0};

    std::array<uint64_t, 2> framesReceived_{}; // per channel, see framesReceived()

    std::deque<std::vector<uint8_t>> commandLog_;
    std::deque<std::vector<uint8_t>> transmitLog_;

    // Last: its threads call back into everything above, so it goes first.
    PipeServer server_;
    std::thread busThread_;
};

} // namespace hostlinksim

#endif
