/*
 * Joins the pipe server, the command protocol, two controllers and the bus models into one
 * simulated adapter. Host messages enter through message(), change the controllers or fill their
 * transmit queues, and are answered through the server. A bus thread brings the buses up to the
 * present time, and each frame a channel accepts goes back to the server as a receive record. One
 * mutex, m_, guards all of this and cv_ wakes the bus thread. Functions ending in Locked, and
 * message() with what it calls, take no lock themselves and need m_ held.
 */
#include "adapterimpl.h"

#include "hostlinksim/bus.h"
#include "traffic.h"

#include <algorithm>

namespace hostlinksim {

namespace {

constexpr int kMaxChannels = 2;
constexpr size_t kRecordSize = 19;
constexpr size_t kLogLimit = 100000; // entries kept per log, oldest dropped

template <typename Log> void logMessage(Log &log, const uint8_t *p, size_t size)
{
    log.emplace_back(p, p + size);
    if (log.size() > kLogLimit) log.pop_front();
}

} // namespace

// The protocol keeps references, so it is given the member config_ and not the parameter, which
// may end with the call. Both controllers are built even for a one-channel adapter. They must
// exist before the server starts, because a message may arrive from then on, and the bus thread
// comes last because it uses everything else.
AdapterImpl::AdapterImpl(const AdapterConfig &config, const std::string &folder)
    : config_(config), folder_(folder), plugTime_(Clock::now()), protocol_(config_, controllers_, memory_),
      buses_(kMaxChannels), sources_(kMaxChannels), server_(folder, config.receiveFifo, m_, cv_)
{
    for (int ch = 0; ch < kMaxChannels; ++ch)
        controllers_.emplace_back(ch, config_.transmitBuffer, plugTime_);
    server_.listen();
    server_.start(*this);
    busThread_ = std::thread([this] { busLoop(); });
}

AdapterImpl::~AdapterImpl()
{
    unplugNow();
}

// The server stops first, since its stopping flag is what ends busLoop; joining before that would
// wait forever. The caller must not hold m_, which the bus thread needs to leave its wait. The
// joinable test lets the destructor call this again after an explicit unplug.
void AdapterImpl::unplugNow()
{
    server_.stop();
    if (busThread_.joinable()) busThread_.join();
}

bool AdapterImpl::plugged() const
{
    std::lock_guard<std::mutex> lk(m_);
    return !server_.unplugged();
}

// Replaces the traffic sources, so the new profile starts from the present and nothing of the old
// one's progress carries over.
void AdapterImpl::setProfile(Profile profile, double loadPercent)
{
    std::lock_guard<std::mutex> lk(m_);
    profile_ = profile;
    loadPercent_ = std::clamp(loadPercent, 0.0, 100.0);
    makeSourcesLocked();
    cv_.notify_all();
}

void AdapterImpl::setPacedRate(double framesPerSecond)
{
    std::lock_guard<std::mutex> lk(m_);
    pacedRate_ = std::max(0.0, framesPerSecond);
    makeSourcesLocked();
    cv_.notify_all();
}

// Bypasses the bus model: no arbitration, queueing or injected errors. The frame's bits count
// towards the channel's load even when the channel is in reset or its filter then refuses the
// frame.
void AdapterImpl::busFrame(int channel, const BusFrame &frame)
{
    std::lock_guard<std::mutex> lk(m_);
    if (channel < 0 || channel >= channelCount()) return;
    controllers_[size_t(channel)].node.bits += frameBits(frame);
    receiveLocked(channel, frame, timeStamp());
}

void AdapterImpl::injectRecord(const std::array<uint8_t, 19> &record)
{
    std::lock_guard<std::mutex> lk(m_);
    server_.push(record);
}

void AdapterImpl::unplugAfter(std::chrono::milliseconds delay)
{
    {
        std::lock_guard<std::mutex> lk(m_);
        server_.setUnplugAt(Clock::now() + delay);
    }
    server_.wake();
}

void AdapterImpl::withholdAnswers(bool on)
{
    std::lock_guard<std::mutex> lk(m_);
    withholdAll_ = on;
}

void AdapterImpl::withholdAnswer(uint8_t command, bool on)
{
    std::lock_guard<std::mutex> lk(m_);
    withheld_[command] = on;
}

void AdapterImpl::setAnswerDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lk(m_);
    answerDelay_ = delay;
}

void AdapterImpl::withholdAcks(bool on)
{
    std::lock_guard<std::mutex> lk(m_);
    withholdAcks_ = on;
}

void AdapterImpl::setAckLimit(int framesPerPacket)
{
    std::lock_guard<std::mutex> lk(m_);
    ackLimit_ = framesPerPacket;
}

void AdapterImpl::setErrorRate(double share)
{
    std::lock_guard<std::mutex> lk(m_);
    fault_.errorRate = std::clamp(share, 0.0, 1.0);
}

void AdapterImpl::setStuckBus(bool on)
{
    std::lock_guard<std::mutex> lk(m_);
    fault_.stuck = on;
    cv_.notify_all();
}

void AdapterImpl::holdBusOff(int channel, bool on)
{
    std::lock_guard<std::mutex> lk(m_);
    if (!validChannel(channel)) return;
    Controller &c = controllers_[size_t(channel)];
    c.node.holdBusOff = on;
    // Repeating the hold on a controller already bus-off neither clears its queue again nor counts
    // another error frame. Releasing the hold does not end bus-off by itself; it only lets the
    // normal recovery of 1408 recessive bit times run.
    if (on && !c.node.errors.busOff) {
        c.node.errors.enterBusOff();
        c.node.tx.clear();
        ++c.node.errorFrames;
    }
    c.node.changed = true;
    // Synced here so that registers and health memory show the change without waiting for the bus
    // thread.
    c.sync(memory_);
    cv_.notify_all();
}

void AdapterImpl::stallAfter(int transmitPackets, std::chrono::milliseconds duration)
{
    {
        std::lock_guard<std::mutex> lk(m_);
        stallFor_ = duration;
        // A countdown of 0 means no stall is pending, so a request for 0 packets pauses the server
        // here and leaves transmitPacket nothing to count.
        stallCountdown_ = std::max(0, transmitPackets);
        if (stallCountdown_ == 0) server_.pauseUntil(Clock::now() + duration);
    }
    server_.wake();
}

ChannelState AdapterImpl::channelState(int channel) const
{
    std::lock_guard<std::mutex> lk(m_);
    if (!validChannel(channel)) return {};
    return controllers_[size_t(channel)].state;
}

std::vector<std::vector<uint8_t>> AdapterImpl::commands() const
{
    std::lock_guard<std::mutex> lk(m_);
    // Returns copies, so the caller can read them without the lock while new messages arrive.
    return {commandLog_.begin(), commandLog_.end()};
}

std::vector<std::vector<uint8_t>> AdapterImpl::transmitPackets() const
{
    std::lock_guard<std::mutex> lk(m_);
    return {transmitLog_.begin(), transmitLog_.end()};
}

void AdapterImpl::clearLog()
{
    std::lock_guard<std::mutex> lk(m_);
    commandLog_.clear();
    transmitLog_.clear();
}

uint8_t AdapterImpl::reg(int channel, uint8_t address) const
{
    std::lock_guard<std::mutex> lk(m_);
    if (!validChannel(channel)) return 0;
    // Looks at the stored byte directly, so unlike Controller::readRegister it does not free a
    // capture register for the next event.
    return controllers_[size_t(channel)].regs[address];
}

void AdapterImpl::setReg(int channel, uint8_t address, uint8_t value)
{
    std::lock_guard<std::mutex> lk(m_);
    if (!validChannel(channel)) return;
    controllers_[size_t(channel)].setRegister(address, value);
}

uint8_t AdapterImpl::memory(uint16_t address) const
{
    std::lock_guard<std::mutex> lk(m_);
    return memory_[address];
}

void AdapterImpl::setMemory(uint16_t address, uint8_t value)
{
    std::lock_guard<std::mutex> lk(m_);
    memory_[address] = value;
}

void AdapterImpl::setLoadCounters(int channel, uint32_t a, uint32_t b)
{
    std::lock_guard<std::mutex> lk(m_);
    if (!validChannel(channel)) return;
    controllers_[size_t(channel)].fixLoad(a, b);
}

uint64_t AdapterImpl::framesOnBus(int channel) const
{
    std::lock_guard<std::mutex> lk(m_);
    if (!validChannel(channel)) return 0;
    return controllers_[size_t(channel)].node.framesSent;
}

ChannelHealth AdapterImpl::health(int channel) const
{
    std::lock_guard<std::mutex> lk(m_);
    if (!validChannel(channel)) return {};
    return controllers_[size_t(channel)].health();
}

uint64_t AdapterImpl::droppedRecords() const
{
    std::lock_guard<std::mutex> lk(m_);
    return server_.lostRecords();
}

uint64_t AdapterImpl::droppedRecords(int channel) const
{
    std::lock_guard<std::mutex> lk(m_);
    return validChannel(channel) ? server_.lostRecords(channel) : 0;
}

uint64_t AdapterImpl::framesReceived(int channel) const
{
    std::lock_guard<std::mutex> lk(m_);
    return validChannel(channel) ? framesReceived_[size_t(channel)] : 0;
}

int AdapterImpl::connections() const
{
    std::lock_guard<std::mutex> lk(m_);
    return server_.connections();
}

// Capped at the number of controllers built, so a channel below this count is a valid index into
// the per-channel vectors.
int AdapterImpl::channelCount() const
{
    return std::min<int>(config_.channelCount, kMaxChannels);
}

// Time since plug-in in units of 100 microseconds: 1.5 s gives 15000. The 32-bit value wraps after
// about five days.
uint32_t AdapterImpl::timeStamp() const
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - plugTime_);
    return static_cast<uint32_t>(us.count() / 100);
}

double AdapterImpl::secondsSincePlug() const
{
    return std::chrono::duration<double>(Clock::now() - plugTime_).count();
}

// A frame reaching a channel from the bus: a reset channel hears nothing, the filter decides.
void AdapterImpl::receiveLocked(int channel, const BusFrame &frame, uint32_t stamp)
{
    const ChannelState &st = controllers_[size_t(channel)].state;
    if (!st.started || !acceptanceFilterPasses(st, frame)) return;
    BusFrame received = frame;
    // The send type concerns the sender's request and is not passed on to the receiving host.
    received.sendType = 0;
    // Counted before the push, so frames the FIFO drops are included.
    ++framesReceived_[size_t(channel)];
    server_.push(encodeRecord(received, channel, stamp));
}

void AdapterImpl::message(int pipe, const uint8_t *data, size_t size)
{
    if (pipe == 1)
        command(data, size);
    else if (pipe == 3)
        transmitPacket(data, size);
}

void AdapterImpl::command(const uint8_t *p, size_t size)
{
    // Logged before decoding, so messages that get no answer appear in the log too.
    logMessage(commandLog_, p, size);
    const std::optional<AnswerPacket> answer = protocol_.handle(p, size, Clock::now());
    // A start, reset or register write may have changed what the bus has to do.
    cv_.notify_all();
    // Byte 1 of an answer is its command code. Withholding comes after handle(), so the command
    // has taken effect even though the host hears nothing.
    if (!answer || withholdAll_ || withheld_[(*answer)[1]]) return;
    server_.sendAnswer(*answer, answerDelay_);
}

void AdapterImpl::transmitPacket(const uint8_t *p, size_t size)
{
    logMessage(transmitLog_, p, size);
    const CommandProtocol::Transmit t = CommandProtocol::decodeTransmit(p, size);
    const int channel = t.channel;

    // A channel that is missing, reset or listen-only takes nothing, a full transmit buffer
    // only what fits; the host learns so from the count in the acknowledgement.
    size_t accepted = 0;
    // A packet of the wrong size has 0 records, and the two channel bits can name channels 2 and
    // 3, which do not exist. Both cases end in an acknowledgement of 0 frames.
    if (t.records && channel < channelCount()) {
        const Controller &c = controllers_[size_t(channel)];
        if (c.state.started && !c.state.listenOnly && !c.node.errors.busOff) {
            // With 62 of 64 places taken, a packet of 3 records has 2 accepted; an acknowledgement
            // limit of 1 lowers that to 1, and a limit of -1 changes nothing.
            accepted = std::min(t.records, c.node.txRoom());
            if (ackLimit_ >= 0) accepted = std::min<size_t>(accepted, size_t(ackLimit_));
        }
    }

    // The bus up to now first, so that these frames cannot start before they arrived.
    if (accepted) runBusesLocked(secondsSincePlug());
    for (size_t i = 0; i < accepted; ++i) {
        int ch = 0;
        const BusFrame frame = decodeRecord(p + i * kRecordSize, &ch);
        if (ch != channel) continue; // a packet speaks for one channel
        controllers_[size_t(channel)].node.tx.push_back(frame);
        controllers_[size_t(channel)].node.changed = true;
    }
    if (accepted) cv_.notify_all();
    // Without bus timing the frames leave at once, so the buffer never holds the host back.
    if (accepted && config_.unlimited) runBusesLocked(secondsSincePlug());

    // Without an acknowledgement the accepted frames still go out on the bus; only the host's word
    // of them is missing.
    if (config_.firmwareVersion >= 0x0102 && !withholdAcks_)
        server_.sendAnswer(CommandProtocol::acknowledgement(channel, accepted));
    // The stall begins after this packet's acknowledgement has gone.
    if (stallCountdown_ > 0 && --stallCountdown_ == 0) server_.pauseUntil(Clock::now() + stallFor_);
}

// The buses, run up to the present every millisecond while a channel is started.
void AdapterImpl::busLoop()
{
    std::unique_lock<std::mutex> lk(m_);
    while (!server_.stopping()) {
        const bool busy = runBusesLocked(secondsSincePlug());
        // Waiting releases m_, which is when host messages and test calls get in. An early or
        // spurious wake does no harm, as each round runs only up to the current time. Idle rounds
        // are longer because a notification cuts them short when a channel starts.
        if (busy)
            cv_.wait_for(lk, std::chrono::milliseconds(1));
        else
            cv_.wait_for(lk, std::chrono::milliseconds(50));
    }
}

void AdapterImpl::makeSourcesLocked()
{
    const double start = secondsSincePlug();
    // Sources are made for both buses even when the channels share one; runBusesLocked then uses
    // only the first.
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
bool AdapterImpl::runBusesLocked(double now)
{
    const int buses = config_.sharedBus ? 1 : channelCount();
    bool any = false;
    for (int bus = 0; bus < buses; ++bus) {
        std::vector<Node *> nodes;
        std::vector<int> started;
        // The lowest-numbered started channel sets the bit rate for the whole bus, whatever timing
        // the other channel has.
        int reference = -1;
        for (int ch = 0; ch < channelCount(); ++ch) {
            if (!sameBus(bus, ch)) continue;
            // Stopped controllers are handed over as well; their node flags keep them from taking
            // part.
            nodes.push_back(&controllers_[size_t(ch)].node);
            if (controllers_[size_t(ch)].state.started) {
                started.push_back(ch);
                if (reference < 0) reference = ch;
            }
        }
        BusModel &model = buses_[size_t(bus)];
        TrafficSource *source = sources_[size_t(bus)].get();
        if (reference < 0) {
            // Nobody listening: time passes without traffic.
            model.setNow(std::max(model.now(), now));
            if (source) source->idle(now);
            continue;
        }
        any = true;
        const ChannelState &ref = controllers_[size_t(reference)].state;
        const double rate = config_.unlimited ? 0.0 : bitRate(ref.btr0, ref.btr1);
        size_t maxFrames = SIZE_MAX;
        // Unlimited frames take no time, so free FIFO space has to bound a flood. With 16384
        // places, 384 pending and two separate buses with one started channel each, each bus may
        // send 16000 / 2 = 8000 frames. The inner minimum stops the unsigned subtraction from
        // wrapping when more is pending than the FIFO holds, and started is never empty here, so
        // the divisor is not 0.
        if (auto *flood = dynamic_cast<FloodTraffic *>(source)) {
            flood->setTargets(started);
            // As fast as the FIFO empties, shared fairly between the buses; every started channel
            // on the bus takes a record of each frame.
            if (config_.unlimited)
                maxFrames = (config_.receiveFifo - std::min(config_.receiveFifo, server_.pending())) /
                            (size_t(buses) * started.size());
        }
        if (auto *paced = dynamic_cast<PacedTraffic *>(source)) paced->setBitRate(rate);
        // Other nodes acknowledge only while a traffic source exists. Under the quiet profile a
        // channel's frames need the adapter's other channel, active on the same bus, to
        // acknowledge them.
        model.advance(
            now, rate, nodes, source, source != nullptr, fault_,
            [this](int ch, const BusFrame &f, double end) {
                // Stamped with the frame's end on the bus in the units of timeStamp(), not with
                // the moment of this call, so frames handled in one round keep their spacing.
                receiveLocked(ch, f, static_cast<uint32_t>(end * 10000.0));
            },
            maxFrames);
        // Mirrors the new counters and captures of stopped channels as well as started ones, so
        // the host's next register or block read sees this round's result.
        for (int ch = 0; ch < channelCount(); ++ch)
            if (sameBus(bus, ch)) controllers_[size_t(ch)].sync(memory_);
    }
    return any;
}

} // namespace hostlinksim
