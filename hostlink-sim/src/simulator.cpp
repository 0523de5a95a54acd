#include "hostlinksim/simulator.h"

#include "connection.h"
#include "hostlinksim/bus.h"
#include "hostlinksim/busmodel.h"
#include "platform.h"
#include "traffic.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace hostlinksim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxChannels = 2;
constexpr size_t kRecordSize = 19;
constexpr size_t kRecordsPerMessage = 64;
constexpr size_t kAnswerSize = 16;
constexpr size_t kLogLimit = 100000; // entries kept per log, oldest dropped
constexpr auto kLoadWindow = std::chrono::milliseconds(200);

// Command codes of the host.
enum : uint8_t {
    kHardwareVersion = 0x01,
    kTiming = 0x03,
    kFilter = 0x04,
    kStatus = 0x06,
    kBlockRead = 0x07,
    kBlockWrite = 0x08,
    kRegisterWrite = 0x0C,
    kRegisterRead = 0x0D,
    kStart = 0x0E,
    kReset = 0x0F,
    kFirmwareVersion = 0x12,
    kChannelCount = 0x13,
    kSerialText = 0x14,
    kTypeText = 0x15,
};

// SJA1000 registers the adapter keeps in step with the commands.
enum : uint8_t {
    kRegMode = 0,
    kRegStatus = 2,
    kRegBtr0 = 6,
    kRegBtr1 = 7,
    kRegArbLost = 11,
    kRegErrCode = 12,
    kRegErrWarning = 13,
    kRegRxErrors = 14,
    kRegTxErrors = 15,
    kRegAcr0 = 16, // 16..19 ACR0..3, 20..23 AMR0..3
};
constexpr uint8_t kModeReset = 0x01, kModeListenOnly = 0x02, kModeSingleFilter = 0x08;

struct Channel
{
    ChannelState state;
    std::array<uint8_t, 256> regs{};
    Node node; // the controller on the bus
    // Load counters over a sliding window, unless fixed by the test.
    Clock::time_point windowStart;
    uint64_t windowBits = 0;
    uint32_t loadA = 0, loadB = 0;
    bool fixedLoad = false;
};

struct DelayedAnswer
{
    Clock::time_point due;
    std::array<uint8_t, kAnswerSize> packet;
};

class AdapterImpl final : public Adapter
{
public:
    AdapterImpl(const AdapterConfig &config, const std::string &folder) : config_(config), folder_(folder)
    {
        plugTime_ = Clock::now();
        for (int ch = 0; ch < kMaxChannels; ++ch) {
            Channel &c = channels_[ch];
            c.regs[kRegMode] = kModeReset | kModeSingleFilter;
            c.regs[kRegStatus] = 0x0C; // transmit buffer released, transmission complete
            c.regs[kRegErrWarning] = 96;
            for (int i = 0; i < 4; ++i)
                c.regs[kRegAcr0 + 4 + i] = 0xFF;
            c.windowStart = plugTime_;
            c.node.channel = ch;
            c.node.txCapacity = std::max<size_t>(1, config_.transmitBuffer);
        }
        for (int pipe = 0; pipe < 4; ++pipe) {
            std::string error;
            listeners_[pipe] = platform::listenAt(folder_ + "/" + pipeName(pipe), &error);
            if (listeners_[pipe] < 0) {
                closeListeners();
                for (int made = 0; made < pipe; ++made)
                    platform::removeFile(folder_ + "/" + pipeName(made));
                platform::removeFolder(folder_);
                throw std::runtime_error("hostlink-sim: " + error);
            }
        }
        ioThread_ = std::thread([this] { ioLoop(); });
        writerThread_ = std::thread([this] { writerLoop(); });
        busThread_ = std::thread([this] { busLoop(); });
    }

    ~AdapterImpl() override { unplugNow(); }

    // Stops serving: closes every connection, removes sockets and folder. Idempotent.
    void unplugNow()
    {
        {
            std::lock_guard<std::mutex> lk(m_);
            stopping_ = true;
        }
        waker_.wake();
        cv_.notify_all();
        if (ioThread_.joinable()) ioThread_.join();
        if (writerThread_.joinable()) writerThread_.join();
        if (busThread_.joinable()) busThread_.join();
    }

    bool plugged() const
    {
        std::lock_guard<std::mutex> lk(m_);
        return !unplugged_;
    }

    // --- Adapter ---
    const AdapterConfig &config() const override { return config_; }
    std::string path() const override { return folder_; }

    void setProfile(Profile profile, double loadPercent) override
    {
        std::lock_guard<std::mutex> lk(m_);
        profile_ = profile;
        loadPercent_ = std::clamp(loadPercent, 0.0, 100.0);
        makeSourcesLocked();
        cv_.notify_all();
    }

    void setPacedRate(double framesPerSecond) override
    {
        std::lock_guard<std::mutex> lk(m_);
        pacedRate_ = std::max(0.0, framesPerSecond);
        makeSourcesLocked();
        cv_.notify_all();
    }

    void busFrame(int channel, const BusFrame &frame) override
    {
        std::lock_guard<std::mutex> lk(m_);
        if (channel < 0 || channel >= channelCount()) return;
        channels_[channel].node.bits += frameBits(frame);
        receiveLocked(channel, frame, timeStamp());
    }

    void injectRecord(const std::array<uint8_t, 19> &record) override
    {
        std::lock_guard<std::mutex> lk(m_);
        pushLocked(record);
    }

    void unplugAfter(std::chrono::milliseconds delay) override
    {
        {
            std::lock_guard<std::mutex> lk(m_);
            unplugAt_ = Clock::now() + delay;
            hasUnplugAt_ = true;
        }
        waker_.wake();
    }

    void withholdAnswers(bool on) override
    {
        std::lock_guard<std::mutex> lk(m_);
        withholdAll_ = on;
    }
    void withholdAnswer(uint8_t command, bool on) override
    {
        std::lock_guard<std::mutex> lk(m_);
        withheld_[command] = on;
    }
    void setAnswerDelay(std::chrono::milliseconds delay) override
    {
        std::lock_guard<std::mutex> lk(m_);
        answerDelay_ = delay;
    }
    void withholdAcks(bool on) override
    {
        std::lock_guard<std::mutex> lk(m_);
        withholdAcks_ = on;
    }
    void setAckLimit(int framesPerPacket) override
    {
        std::lock_guard<std::mutex> lk(m_);
        ackLimit_ = framesPerPacket;
    }
    void setErrorRate(double share) override
    {
        std::lock_guard<std::mutex> lk(m_);
        fault_.errorRate = std::clamp(share, 0.0, 1.0);
    }
    void setStuckBus(bool on) override
    {
        std::lock_guard<std::mutex> lk(m_);
        fault_.stuck = on;
        cv_.notify_all();
    }
    void holdBusOff(int channel, bool on) override
    {
        std::lock_guard<std::mutex> lk(m_);
        if (channel < 0 || channel >= kMaxChannels) return;
        Channel &c = channels_[channel];
        c.node.holdBusOff = on;
        if (on && !c.node.errors.busOff) {
            c.node.errors.enterBusOff();
            c.node.tx.clear();
            ++c.node.errorFrames;
        }
        c.node.changed = true;
        syncLocked(channel);
        cv_.notify_all();
    }

    ChannelState channelState(int channel) const override
    {
        std::lock_guard<std::mutex> lk(m_);
        if (channel < 0 || channel >= kMaxChannels) return {};
        return channels_[channel].state;
    }
    std::vector<std::vector<uint8_t>> commands() const override
    {
        std::lock_guard<std::mutex> lk(m_);
        return {commandLog_.begin(), commandLog_.end()};
    }
    std::vector<std::vector<uint8_t>> transmitPackets() const override
    {
        std::lock_guard<std::mutex> lk(m_);
        return {transmitLog_.begin(), transmitLog_.end()};
    }
    void clearLog() override
    {
        std::lock_guard<std::mutex> lk(m_);
        commandLog_.clear();
        transmitLog_.clear();
    }
    uint8_t reg(int channel, uint8_t address) const override
    {
        std::lock_guard<std::mutex> lk(m_);
        if (channel < 0 || channel >= kMaxChannels) return 0;
        return channels_[channel].regs[address];
    }
    void setReg(int channel, uint8_t address, uint8_t value) override
    {
        std::lock_guard<std::mutex> lk(m_);
        if (channel < 0 || channel >= kMaxChannels) return;
        Channel &c = channels_[channel];
        c.regs[address] = value;
        // The counters follow, so that the bus goes on from the values set.
        if (address == kRegRxErrors) c.node.errors.rec = value;
        if (address == kRegTxErrors) c.node.errors.tec = value;
    }
    uint8_t memory(uint16_t address) const override
    {
        std::lock_guard<std::mutex> lk(m_);
        return memory_[address];
    }
    void setMemory(uint16_t address, uint8_t value) override
    {
        std::lock_guard<std::mutex> lk(m_);
        memory_[address] = value;
    }
    void setLoadCounters(int channel, uint32_t a, uint32_t b) override
    {
        std::lock_guard<std::mutex> lk(m_);
        if (channel < 0 || channel >= kMaxChannels) return;
        channels_[channel].fixedLoad = true;
        channels_[channel].loadA = a;
        channels_[channel].loadB = b;
    }
    uint64_t framesOnBus(int channel) const override
    {
        std::lock_guard<std::mutex> lk(m_);
        if (channel < 0 || channel >= kMaxChannels) return 0;
        return channels_[channel].node.framesSent;
    }
    ChannelHealth health(int channel) const override
    {
        std::lock_guard<std::mutex> lk(m_);
        ChannelHealth h;
        if (channel < 0 || channel >= kMaxChannels) return h;
        const Node &n = channels_[channel].node;
        h.txErrors = n.errors.tec;
        h.rxErrors = n.errors.rec;
        h.errorPassive = n.errors.state() == ErrorState::Passive;
        h.busOff = n.errors.busOff;
        h.errorFrames = n.errorFrames;
        h.arbitrationLosses = n.arbitrationLosses;
        return h;
    }
    uint64_t droppedRecords() const override
    {
        std::lock_guard<std::mutex> lk(m_);
        return lostRecords_;
    }
    int connections() const override
    {
        std::lock_guard<std::mutex> lk(m_);
        return static_cast<int>(connections_.size());
    }

private:
    int channelCount() const { return std::min<int>(config_.channelCount, kMaxChannels); }

    // Time stamp of the adapter: 0.1 ms since plug-in.
    uint32_t timeStamp() const
    {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - plugTime_);
        return static_cast<uint32_t>(us.count() / 100);
    }

    // Channels that share a bus with the channel (itself included).
    bool sameBus(int a, int b) const { return a == b || config_.sharedBus; }

    // --- reception (m_ held) ---

    void pushLocked(const Record &record)
    {
        if (pending_.size() >= std::max<size_t>(1, config_.receiveFifo)) {
            ++lostRecords_;
            return;
        }
        pending_.push_back(record);
        cv_.notify_all();
    }

    // A frame reaching a channel from the bus: a reset channel hears nothing, the filter decides.
    void receiveLocked(int channel, const BusFrame &frame, uint32_t stamp)
    {
        const ChannelState &st = channels_[channel].state;
        if (!st.started || !acceptanceFilterPasses(st, frame)) return;
        BusFrame received = frame;
        received.sendType = 0;
        pushLocked(encodeRecord(received, channel, stamp));
    }

    // --- pipe 0 ---

    void sendAnswerNow(const std::array<uint8_t, kAnswerSize> &packet)
    {
        // Every open answer connection gets it: a trial connection closes at once anyway, and a
        // host that reconnected is served even before its old connection's hang-up is seen.
        for (const ConnectionPtr &c : connections_) {
            if (c->pipe != 0 || c->dead) continue;
            const platform::Io r = platform::sendMessage(c->fd, packet.data(), packet.size(), false);
            if (r == platform::Io::Closed || r == platform::Io::Error) c->dead = true;
        }
    }

    void answer(uint8_t code, const uint8_t *data, size_t size, bool ok = true)
    {
        if (withholdAll_ || withheld_[code]) return;
        std::array<uint8_t, kAnswerSize> packet{};
        size = std::min<size_t>(size, kAnswerSize - 4);
        packet[0] = 0x12;
        packet[1] = code;
        packet[2] = static_cast<uint8_t>((ok ? 0x80 : 0x00) | ((size + 1) & 0x0F));
        for (size_t i = 0; i < size; ++i)
            packet[4 + i] = data[i];
        if (answerDelay_.count() > 0)
            delayed_.push_back({Clock::now() + answerDelay_, packet});
        else
            sendAnswerNow(packet);
    }

    void answer(uint8_t code, std::initializer_list<uint8_t> data)
    {
        answer(code, data.begin(), data.size());
    }

    void answerText(uint8_t code, const std::string &text)
    {
        answer(code, reinterpret_cast<const uint8_t *>(text.data()), std::min<size_t>(text.size(), 12));
    }

    void answerWord(uint8_t code, uint16_t word) { answer(code, {uint8_t(word & 0xFF), uint8_t(word >> 8)}); }

    // --- pipe 1 ---

    void loadCountersLocked(Channel &c, uint32_t *a, uint32_t *b)
    {
        if (!c.fixedLoad) {
            const auto now = Clock::now();
            const auto elapsed = now - c.windowStart;
            if (elapsed >= kLoadWindow || (c.loadA == 0 && c.loadB == 0)) {
                // A = busy bits, B = idle bits. Scaled to at most one second and A capped at what
                // the bus can carry, so that the host's A * 100 stays within 32 bits.
                const double seconds = std::chrono::duration<double>(elapsed).count();
                const double window = std::min(seconds, 1.0);
                const double scale = seconds > 0 ? window / seconds : 0.0;
                const double capacity = bitRate(c.state.btr0, c.state.btr1) * window;
                const double busy = std::min(double(c.node.bits - c.windowBits) * scale, capacity);
                c.loadA = static_cast<uint32_t>(busy);
                c.loadB = static_cast<uint32_t>(capacity - busy);
                c.windowStart = now;
                c.windowBits = c.node.bits;
            }
        }
        *a = c.loadA;
        *b = c.loadB;
    }

    void command(const uint8_t *p, size_t size)
    {
        commandLog_.emplace_back(p, p + size);
        if (commandLog_.size() > kLogLimit) commandLog_.pop_front();
        if (size < 4 || p[0] != 0x12) return;
        const uint8_t code = p[1];

        switch (code) {
        case kHardwareVersion:
            return answerWord(code, config_.hardwareVersion);
        case kFirmwareVersion:
            return answerWord(code, config_.firmwareVersion);
        case kChannelCount:
            return answer(code, {config_.channelCount});
        case kSerialText:
            return answerText(code, config_.serialNumber);
        case kTypeText:
            return answerText(code, config_.hardwareType);
        case kBlockRead:
            return blockRead(p, size);
        case kBlockWrite:
            return blockWrite(p, size);
        default:
            break;
        }

        // Channel commands: byte 4 holds the channel in bits 4..5. A channel the adapter does
        // not have gets no answer, as a controller that is not there cannot give one.
        if (size < 5) return;
        const int ch = (p[4] >> 4) & 0x03;
        if (ch >= channelCount()) return;
        Channel &c = channels_[ch];

        switch (code) {
        case kTiming:
            if (size < 7) return;
            c.state.listenOnly = p[4] & 0x80;
            c.state.btr0 = p[5];
            c.state.btr1 = p[6];
            c.regs[kRegBtr0] = p[5];
            c.regs[kRegBtr1] = p[6];
            c.regs[kRegMode] =
                (c.regs[kRegMode] & ~kModeListenOnly) | (c.state.listenOnly ? kModeListenOnly : 0);
            return answer(code, {});
        case kFilter:
            if (size < 13) return;
            c.state.singleFilter = p[4] & 0x40;
            c.state.accCode = uint32_t(p[5]) << 24 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 8 | p[8];
            c.state.maskCode = uint32_t(p[9]) << 24 | uint32_t(p[10]) << 16 | uint32_t(p[11]) << 8 | p[12];
            for (int i = 0; i < 8; ++i)
                c.regs[kRegAcr0 + i] = p[5 + i];
            c.regs[kRegMode] =
                (c.regs[kRegMode] & ~kModeSingleFilter) | (c.state.singleFilter ? kModeSingleFilter : 0);
            return answer(code, {});
        case kStart:
            setStartedLocked(ch, true);
            return answer(code, {});
        case kReset:
            setStartedLocked(ch, false);
            return answer(code, {});
        case kStatus: {
            uint32_t a, b;
            loadCountersLocked(c, &a, &b);
            const uint8_t data[9] = {c.regs[kRegStatus], uint8_t(a),       uint8_t(a >> 8),
                                     uint8_t(a >> 16),   uint8_t(a >> 24), uint8_t(b),
                                     uint8_t(b >> 8),    uint8_t(b >> 16), uint8_t(b >> 24)};
            return answer(code, data, sizeof data);
        }
        case kRegisterRead:
            if (size < 6) return;
            // Reading a capture register frees it for the next event, as on the controller.
            if (p[5] == kRegArbLost) c.node.arbitrationCaptured = false;
            if (p[5] == kRegErrCode) c.node.errorCaptured = false;
            return answer(code, {c.regs[p[5]]});
        case kRegisterWrite:
            if (size < 7) return;
            registerWriteLocked(ch, p[5], p[6]);
            return answer(code, {});
        default:
            return; // unknown to this adapter: no answer
        }
    }

    void setStartedLocked(int ch, bool started)
    {
        Channel &c = channels_[ch];
        c.state.started = started;
        c.node.started = started;
        if (started)
            c.regs[kRegMode] &= ~kModeReset;
        else
            c.regs[kRegMode] |= kModeReset;
        cv_.notify_all();
    }

    // A register write as the SJA1000 takes it: the mode register's reset bit at any time; its
    // listen-only and filter bits, bus timing, acceptance code and mask, warning limit and error
    // counters only in reset mode. Other registers just keep the value.
    void registerWriteLocked(int ch, uint8_t address, uint8_t value)
    {
        Channel &c = channels_[ch];
        const bool inReset = c.regs[kRegMode] & kModeReset;
        const bool resetOnly = address == kRegBtr0 || address == kRegBtr1 || address == kRegErrWarning ||
                               address == kRegRxErrors || address == kRegTxErrors ||
                               (address >= kRegAcr0 && address < kRegAcr0 + 8);
        if (resetOnly && !inReset) return;
        if (address == kRegMode) {
            const uint8_t kept =
                inReset ? value : uint8_t((c.regs[kRegMode] & ~kModeReset) | (value & kModeReset));
            c.regs[kRegMode] = kept & 0x1F;
            c.state.listenOnly = kept & kModeListenOnly;
            c.node.listenOnly = c.state.listenOnly;
            c.state.singleFilter = kept & kModeSingleFilter;
            setStartedLocked(ch, !(kept & kModeReset));
            return;
        }
        c.regs[address] = value;
        if (address == kRegBtr0) c.state.btr0 = value;
        if (address == kRegBtr1) c.state.btr1 = value;
        if (address == kRegRxErrors) c.node.errors.rec = value;
        if (address == kRegTxErrors) c.node.errors.tec = value;
        if (address >= kRegAcr0 && address < kRegAcr0 + 8) {
            uint32_t acc = 0, mask = 0;
            for (int i = 0; i < 4; ++i) {
                acc = acc << 8 | c.regs[kRegAcr0 + i];
                mask = mask << 8 | c.regs[kRegAcr0 + 4 + i];
            }
            c.state.accCode = acc;
            c.state.maskCode = mask;
        }
    }

    // Mirrors the controller's state into its registers and the adapter memory the host reads.
    void syncLocked(int ch)
    {
        Channel &c = channels_[ch];
        Node &n = c.node;
        if (c.state.started && !n.started) {
            // Bus-off put the controller into reset mode.
            c.state.started = false;
            c.regs[kRegMode] |= kModeReset;
        }
        if (!n.changed) return;
        n.changed = false;
        const int limit = c.regs[kRegErrWarning];
        c.regs[kRegStatus] = static_cast<uint8_t>(
            (n.errors.busOff ? 0x80 : 0) | (n.errors.tec >= limit || n.errors.rec >= limit ? 0x40 : 0) |
            (n.tx.empty() ? 0x08 : 0) | (n.txRoom() > 0 ? 0x04 : 0));
        c.regs[kRegArbLost] = n.arbitrationCapture;
        c.regs[kRegErrCode] = n.errorCapture;
        c.regs[kRegRxErrors] = static_cast<uint8_t>(std::min(n.errors.rec, 255));
        c.regs[kRegTxErrors] = static_cast<uint8_t>(std::min(n.errors.tec, 255));
        const size_t at = kHealthMemory + 16 * size_t(ch);
        for (int i = 0; i < 4; ++i) {
            memory_[at + i] = static_cast<uint8_t>(n.errorFrames >> (8 * i));
            memory_[at + 4 + i] = static_cast<uint8_t>(n.arbitrationLosses >> (8 * i));
        }
    }

    static bool checkByteOk(const uint8_t *p, size_t size)
    {
        uint8_t sum = 0;
        for (size_t i = 0; i < size; ++i)
            sum = static_cast<uint8_t>(sum + p[i]);
        return sum == 0;
    }

    // 12 07 04 00 lo hi count check. A bad request is answered with bit 7 of byte 2 clear.
    void blockRead(const uint8_t *p, size_t size)
    {
        if (size < 8) return answer(kBlockRead, nullptr, 0, false);
        const unsigned address = p[4] | unsigned(p[5]) << 8;
        const unsigned count = p[6];
        if (!checkByteOk(p, 8) || count < 1 || count > 8 || address + count > memory_.size())
            return answer(kBlockRead, nullptr, 0, false);
        answer(kBlockRead, memory_.data() + address, count);
    }

    // 12 08 (count+4) 00 lo hi count data... check.
    void blockWrite(const uint8_t *p, size_t size)
    {
        if (size < 8) return answer(kBlockWrite, nullptr, 0, false);
        const unsigned address = p[4] | unsigned(p[5]) << 8;
        const unsigned count = p[6];
        if (count < 1 || count > 8 || size < 8 + count || !checkByteOk(p, 8 + count) ||
            address + count > memory_.size())
            return answer(kBlockWrite, nullptr, 0, false);
        std::copy(p + 7, p + 7 + count, memory_.begin() + address);
        answer(kBlockWrite, nullptr, 0);
    }

    // --- pipe 3 ---

    void transmitPacket(const uint8_t *p, size_t size)
    {
        transmitLog_.emplace_back(p, p + size);
        if (transmitLog_.size() > kLogLimit) transmitLog_.pop_front();
        const bool wellFormed = size >= kRecordSize && size <= 3 * kRecordSize && size % kRecordSize == 0;
        const size_t records = wellFormed ? size / kRecordSize : 0;
        int channel = records ? (p[6] >> 4) & 0x03 : 0;

        // A channel that is missing, reset or listen-only takes nothing, a full transmit buffer
        // only what fits; the host learns so from the count in the acknowledgement.
        size_t accepted = 0;
        if (records && channel < channelCount() && channels_[channel].state.started &&
            !channels_[channel].state.listenOnly && !channels_[channel].node.errors.busOff) {
            accepted = std::min(records, channels_[channel].node.txRoom());
            if (ackLimit_ >= 0) accepted = std::min<size_t>(accepted, size_t(ackLimit_));
        }

        // The bus up to now first, so that these frames cannot start before they arrived.
        if (accepted) runBusesLocked(secondsSincePlug());
        for (size_t i = 0; i < accepted; ++i) {
            int ch = 0;
            const BusFrame frame = decodeRecord(p + i * kRecordSize, &ch);
            if (ch != channel) continue; // a packet speaks for one channel
            channels_[channel].node.tx.push_back(frame);
            channels_[channel].node.changed = true;
        }
        if (accepted) cv_.notify_all();
        // Without bus timing the frames leave at once, so the buffer never holds the host back.
        if (accepted && config_.unlimited) runBusesLocked(secondsSincePlug());

        if (config_.firmwareVersion < 0x0102 || withholdAcks_) return;
        std::array<uint8_t, kAnswerSize> ack{};
        ack[0] = 0x13;
        ack[1] = static_cast<uint8_t>(channel);
        ack[2] = static_cast<uint8_t>(accepted);
        sendAnswerNow(ack);
    }

    // --- threads ---

    void closeListeners()
    {
        for (int &fd : listeners_) {
            platform::closeFd(fd);
            fd = -1;
        }
    }

    // Removes what the host can see; ends every connection. m_ held.
    void teardownLocked()
    {
        if (unplugged_) return;
        unplugged_ = true;
        // Connections still waiting to be accepted are ended like the others.
        for (int fd : listeners_)
            for (int peer; (peer = platform::acceptPeer(fd)) >= 0;) {
                platform::shutdownBoth(peer);
                platform::closeFd(peer);
            }
        closeListeners();
        for (int pipe = 0; pipe < 4; ++pipe)
            platform::removeFile(folder_ + "/" + pipeName(pipe));
        platform::removeFolder(folder_);
        for (const ConnectionPtr &c : connections_)
            platform::shutdownBoth(c->fd);
        connections_.clear();
        delayed_.clear();
        cv_.notify_all();
    }

    void ioLoop()
    {
        std::vector<uint8_t> buffer(4096);
        std::vector<platform::Watch> watches;
        std::vector<ConnectionPtr> watched;
        for (;;) {
            int timeout = -1;
            {
                std::unique_lock<std::mutex> lk(m_);
                if (stopping_) break;
                const auto now = Clock::now();
                if (hasUnplugAt_ && now >= unplugAt_) break;
                // Delayed answers that are due.
                while (!delayed_.empty() && delayed_.front().due <= now) {
                    sendAnswerNow(delayed_.front().packet);
                    delayed_.pop_front();
                }
                auto until = [&](Clock::time_point t) {
                    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - now).count();
                    const int v = static_cast<int>(std::clamp<long long>(ms, 0, 60000));
                    timeout = timeout < 0 ? v : std::min(timeout, v);
                };
                if (!delayed_.empty()) until(delayed_.front().due);
                if (hasUnplugAt_) until(unplugAt_);

                watches.clear();
                watched.clear();
                watches.push_back({waker_.fd(), false});
                for (int fd : listeners_)
                    watches.push_back({fd, false});
                for (const ConnectionPtr &c : connections_) {
                    watches.push_back({c->fd, false});
                    watched.push_back(c);
                }
            }

            platform::waitReadable(watches, timeout);
            if (watches[0].ready) waker_.drain();

            std::unique_lock<std::mutex> lk(m_);
            if (stopping_) break;
            // Read, then accept: a connection accepted now is read from in the next round, and
            // the host connects its answer pipe before it sends a command, so the answer pipe
            // is always known by the time a command is answered.
            for (size_t i = 0; i < watched.size(); ++i) {
                if (!watches[5 + i].ready) continue;
                Connection &c = *watched[i];
                for (int n = 0; n < 64 && !c.dead; ++n) {
                    size_t got = 0;
                    const platform::Io r = platform::receiveMessage(c.fd, buffer.data(), buffer.size(), &got);
                    if (r == platform::Io::Again) break;
                    if (r != platform::Io::Ok) {
                        c.dead = true;
                        break;
                    }
                    if (c.pipe == 1)
                        command(buffer.data(), got);
                    else if (c.pipe == 3)
                        transmitPacket(buffer.data(), got);
                    // Anything the host writes to an adapter-to-host pipe is ignored.
                }
            }
            bool anyListener = false;
            for (int pipe = 0; pipe < 4; ++pipe)
                anyListener = anyListener || watches[1 + pipe].ready;
            if (anyListener) {
                for (int pipe = 0; pipe < 4; ++pipe) {
                    for (;;) {
                        const int fd = platform::acceptPeer(listeners_[pipe]);
                        if (fd < 0) break;
                        connections_.push_back(std::make_shared<Connection>(fd, pipe));
                    }
                }
            }
            const auto before = connections_.size();
            connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                              [](const ConnectionPtr &c) {
                                                  if (c->dead) platform::shutdownBoth(c->fd);
                                                  return bool(c->dead);
                                              }),
                               connections_.end());
            if (anyListener || before != connections_.size()) cv_.notify_all();
        }
        std::lock_guard<std::mutex> lk(m_);
        stopping_ = true;
        teardownLocked();
    }

    // The oldest live connection of a pipe: a trial connection made later does not take over.
    ConnectionPtr primaryLocked(int pipe) const
    {
        for (const ConnectionPtr &c : connections_)
            if (c->pipe == pipe && !c->dead) return c;
        return nullptr;
    }

    // Sends received records to the host, up to 64 a message, blocking while the host's socket
    // is full; meanwhile the bus goes on and the receive FIFO drops what it cannot hold.
    void writerLoop()
    {
        std::vector<uint8_t> message(kRecordsPerMessage * kRecordSize);
        std::unique_lock<std::mutex> lk(m_);
        while (!stopping_) {
            ConnectionPtr conn = primaryLocked(2);
            if (!conn || pending_.empty()) {
                cv_.wait_for(lk, std::chrono::milliseconds(100));
                continue;
            }
            const size_t n = std::min(pending_.size(), kRecordsPerMessage);
            for (size_t i = 0; i < n; ++i) {
                std::copy(pending_.front().begin(), pending_.front().end(), message.data() + i * kRecordSize);
                pending_.pop_front();
            }
            if (pending_.empty()) cv_.notify_all(); // an unlimited flood refills the FIFO
            lk.unlock();
            const platform::Io r = platform::sendMessage(conn->fd, message.data(), n * kRecordSize, true);
            if (r != platform::Io::Ok) {
                conn->dead = true;
                waker_.wake();
            }
            conn.reset();
            lk.lock();
        }
    }

    // The buses, run up to the present every millisecond while a channel is started.
    void busLoop()
    {
        std::unique_lock<std::mutex> lk(m_);
        while (!stopping_) {
            const bool busy = runBusesLocked(secondsSincePlug());
            if (busy)
                cv_.wait_for(lk, std::chrono::milliseconds(1));
            else
                cv_.wait_for(lk, std::chrono::milliseconds(50));
        }
    }

    double secondsSincePlug() const
    {
        return std::chrono::duration<double>(Clock::now() - plugTime_).count();
    }

    void makeSourcesLocked()
    {
        const double start = secondsSincePlug();
        for (int bus = 0; bus < kMaxChannels; ++bus) {
            switch (profile_) {
            case Profile::Quiet:
                sources_[bus].reset();
                break;
            case Profile::Demo:
                sources_[bus] = std::make_unique<DemoTraffic>(start);
                break;
            case Profile::Flood:
                sources_[bus] = std::make_unique<FloodTraffic>();
                break;
            case Profile::Paced:
                sources_[bus] = std::make_unique<PacedTraffic>(bus, start, loadPercent_, pacedRate_);
                break;
            }
        }
    }

    // Returns whether any bus has a started channel.
    bool runBusesLocked(double now)
    {
        const int buses = config_.sharedBus ? 1 : channelCount();
        bool any = false;
        for (int bus = 0; bus < buses; ++bus) {
            std::vector<Node *> nodes;
            std::vector<int> started;
            int reference = -1;
            for (int ch = 0; ch < channelCount(); ++ch) {
                if (!sameBus(bus, ch)) continue;
                nodes.push_back(&channels_[ch].node);
                if (channels_[ch].state.started) {
                    started.push_back(ch);
                    if (reference < 0) reference = ch;
                }
            }
            BusModel &model = buses_[bus];
            if (reference < 0) {
                // Nobody listening: time passes without traffic.
                model.setNow(std::max(model.now(), now));
                if (sources_[bus]) sources_[bus]->idle(now);
                continue;
            }
            any = true;
            const double rate =
                config_.unlimited ? 0.0
                                  : bitRate(channels_[reference].state.btr0, channels_[reference].state.btr1);
            TrafficSource *source = sources_[bus].get();
            size_t maxFrames = SIZE_MAX;
            if (auto *flood = dynamic_cast<FloodTraffic *>(source)) {
                flood->setTargets(started);
                // As fast as the FIFO empties, shared fairly between the buses.
                if (config_.unlimited)
                    maxFrames = (config_.receiveFifo - std::min(config_.receiveFifo, pending_.size())) /
                                size_t(buses);
            }
            if (auto *paced = dynamic_cast<PacedTraffic *>(source)) paced->setBitRate(rate);
            model.advance(
                now, rate, nodes, source, source != nullptr, fault_,
                [this](int ch, const BusFrame &f, double end) {
                    receiveLocked(ch, f, static_cast<uint32_t>(end * 10000.0));
                },
                maxFrames);
            for (int ch = 0; ch < channelCount(); ++ch)
                if (sameBus(bus, ch)) syncLocked(ch);
        }
        return any;
    }

    const AdapterConfig config_;
    const std::string folder_;
    Clock::time_point plugTime_;

    mutable std::mutex m_;
    std::condition_variable cv_;
    platform::Waker waker_;
    bool stopping_ = false;
    bool unplugged_ = false;
    bool hasUnplugAt_ = false;
    Clock::time_point unplugAt_;

    int listeners_[4] = {-1, -1, -1, -1};
    std::vector<ConnectionPtr> connections_;

    std::array<Channel, kMaxChannels> channels_;
    std::vector<uint8_t> memory_ = std::vector<uint8_t>(0x10000, 0);
    std::deque<Record> pending_;
    uint64_t lostRecords_ = 0;

    Profile profile_ = Profile::Quiet;
    double loadPercent_ = 0.0;
    double pacedRate_ = 0.0;
    std::array<BusModel, kMaxChannels> buses_;
    std::array<std::unique_ptr<TrafficSource>, kMaxChannels> sources_;
    BusModel::Fault fault_;

    bool withholdAll_ = false;
    std::array<bool, 256> withheld_{};
    std::chrono::milliseconds answerDelay_{0};
    std::deque<DelayedAnswer> delayed_;
    bool withholdAcks_ = false;
    int ackLimit_ = -1;

    std::deque<std::vector<uint8_t>> commandLog_;
    std::deque<std::vector<uint8_t>> transmitLog_;

    std::thread ioThread_, writerThread_, busThread_;
};

} // namespace

std::string defaultDeviceRoot()
{
    std::string root = platform::environment("HOSTLINK_DEVICE_ROOT");
    if (!root.empty()) return root;
    const std::string runtime = platform::environment("XDG_RUNTIME_DIR");
    if (!runtime.empty()) return runtime + "/hostlink";
    return "/tmp/hostlink-" + std::to_string(platform::userId());
}

struct Simulator::Impl
{
    std::string root;
    bool createdRoot = false; // removed again when empty after the last adapter
    std::mutex m;
    std::map<std::string, std::unique_ptr<AdapterImpl>> adapters;
    // Adapters replaced by a new plug of the same name stay alive so references stay valid.
    std::vector<std::unique_ptr<AdapterImpl>> retired;
};

Simulator::Simulator(std::string deviceRoot) : d(std::make_unique<Impl>())
{
    d->root = std::move(deviceRoot);
}

Simulator::~Simulator()
{
    unplugAll();
}

const std::string &Simulator::deviceRoot() const
{
    return d->root;
}

Adapter &Simulator::plug(const AdapterConfig &config)
{
    if (config.name.empty() || config.name == "." || config.name == ".." ||
        config.name.find('/') != std::string::npos)
        throw std::invalid_argument("hostlink-sim: bad adapter name \"" + config.name + "\"");
    if (config.serialNumber.size() > 12 || config.hardwareType.size() > 12)
        throw std::invalid_argument("hostlink-sim: serial number and hardware type are at most 12 bytes");
    if (config.channelCount < 1 || config.channelCount > kMaxChannels)
        throw std::invalid_argument("hostlink-sim: an adapter has 1 or 2 channels");

    std::lock_guard<std::mutex> lk(d->m);
    auto it = d->adapters.find(config.name);
    if (it != d->adapters.end()) {
        if (it->second->plugged())
            throw std::runtime_error("hostlink-sim: adapter \"" + config.name + "\" is already plugged");
        d->retired.push_back(std::move(it->second));
        d->adapters.erase(it);
    }

    bool created = false;
    std::string error = platform::makeFolder(d->root, 0700, &created);
    d->createdRoot = d->createdRoot || created;
    const std::string classFolder = d->root + "/" + kInterfaceClass;
    const std::string folder = classFolder + "/" + config.name;
    if (error.empty()) error = platform::makeFolder(classFolder, 0700);
    if (error.empty()) error = platform::makeFolder(folder, 0700);
    if (!error.empty()) throw std::runtime_error("hostlink-sim: " + error);

    auto adapter = std::make_unique<AdapterImpl>(config, folder);
    Adapter &ref = *adapter;
    d->adapters[config.name] = std::move(adapter);
    return ref;
}

void Simulator::unplug(const std::string &name)
{
    std::lock_guard<std::mutex> lk(d->m);
    auto it = d->adapters.find(name);
    if (it != d->adapters.end()) it->second->unplugNow();
    platform::removeFolder(d->root + "/" + kInterfaceClass);
}

void Simulator::unplugAll()
{
    std::lock_guard<std::mutex> lk(d->m);
    for (auto &entry : d->adapters)
        entry.second->unplugNow();
    for (auto &adapter : d->retired)
        adapter->unplugNow();
    // The class folder goes with the last adapter; another provider's adapters keep it.
    platform::removeFolder(d->root + "/" + kInterfaceClass);
    if (d->createdRoot) platform::removeFolder(d->root);
}

Adapter *Simulator::adapter(const std::string &name)
{
    std::lock_guard<std::mutex> lk(d->m);
    auto it = d->adapters.find(name);
    return it == d->adapters.end() ? nullptr : it->second.get();
}

} // namespace hostlinksim
