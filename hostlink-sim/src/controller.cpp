/*
 * Keeps one CAN channel consistent in three places: the register bytes, the settings in state, and
 * the node that holds the transmit queue and error counters. Commands and register writes go
 * inwards, changing registers, state and node as each is concerned. sync goes the other way: once
 * node.changed is set, it copies status, captures and counters from the node into the registers
 * and the adapter memory. setStarted changes the started flags of state and node together, so a
 * node found stopped while state says started means bus-off.
 */
#include "hostlinksim/controller.h"

#include "hostlinksim/bus.h"

#include <algorithm>

namespace hostlinksim {

namespace {

// The load counters are taken again when the host has not asked for this long.
constexpr auto kLoadWindow = std::chrono::milliseconds(200);

} // namespace

Controller::Controller(int channel, size_t transmitBuffer, Clock::time_point plugTime)
    : channel_(channel), windowStart_(plugTime)
{
    regs[kRegMode] = kModeReset | kModeSingleFilter;
    regs[kRegStatus] = 0x0C; // transmit buffer released, transmission complete
    regs[kRegErrWarning] = 96;
    for (int i = 0; i < 4; ++i)
        regs[kRegAcr0 + 4 + i] = 0xFF;
    node.channel = channel;
    node.txCapacity = std::max<size_t>(1, transmitBuffer);
}

void Controller::setTiming(bool listenOnly, uint8_t btr0, uint8_t btr1)
{
    // Through reset mode and back to the mode it was in.
    const bool wasStarted = state.started;
    // This clears state.started, hence the copy taken first. Frames still queued are dropped even
    // when the channel goes straight back to running.
    resetChannel();
    setStarted(wasStarted);
    state.listenOnly = listenOnly;
    state.btr0 = btr0;
    state.btr1 = btr1;
    regs[kRegBtr0] = btr0;
    regs[kRegBtr1] = btr1;
    regs[kRegMode] = (regs[kRegMode] & ~kModeListenOnly) | (listenOnly ? kModeListenOnly : 0);
}

void Controller::setFilter(bool single, const uint8_t codeAndMask[8])
{
    const uint8_t *p = codeAndMask;
    state.singleFilter = single;
    // Most significant byte first: 0x12 0x34 0x56 0x78 becomes 0x12345678. The first four bytes
    // are the code, the last four the mask.
    state.accCode = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    state.maskCode = uint32_t(p[4]) << 24 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7];
    for (int i = 0; i < 8; ++i)
        regs[kRegAcr0 + i] = p[i];
    regs[kRegMode] = (regs[kRegMode] & ~kModeSingleFilter) | (single ? kModeSingleFilter : 0);
}

void Controller::setStarted(bool started)
{
    state.started = started;
    node.started = started;
    if (started) {
        regs[kRegMode] &= ~kModeReset;
        return;
    }
    regs[kRegMode] |= kModeReset;
    // Pending transmission is aborted: a frame nobody acknowledges is not retried for ever.
    if (!node.tx.empty()) {
        node.tx.clear();
        // An emptied queue alters the status bits, which sync recomputes only after a change is
        // flagged.
        node.changed = true;
    }
}

void Controller::resetChannel()
{
    setStarted(false);
    ErrorCounters &e = node.errors;
    // A bus-off node keeps its error counters through the reset.
    if (!e.busOff && (e.tec != 0 || e.rec != 0)) {
        e.tec = 0;
        e.rec = 0;
        node.changed = true;
    }
}

void Controller::writeRegister(uint8_t address, uint8_t value)
{
    const bool inReset = regs[kRegMode] & kModeReset;
    const bool resetOnly = address == kRegBtr0 || address == kRegBtr1 || address == kRegErrWarning ||
                           address == kRegRxErrors || address == kRegTxErrors ||
                           (address >= kRegAcr0 && address < kRegAcr0 + 8);
    if (resetOnly && !inReset) return;
    if (address == kRegMode) {
        // While running, only the reset bit is taken from value. Changing the other mode bits
        // therefore needs one write to enter reset and a second to set them.
        const uint8_t kept = inReset ? value : uint8_t((regs[kRegMode] & ~kModeReset) | (value & kModeReset));
        regs[kRegMode] = kept & 0x1F;
        state.listenOnly = kept & kModeListenOnly;
        node.listenOnly = state.listenOnly;
        state.singleFilter = kept & kModeSingleFilter;
        setStarted(!(kept & kModeReset));
        return;
    }
    regs[address] = value;
    if (address == kRegBtr0) state.btr0 = value;
    if (address == kRegBtr1) state.btr1 = value;
    if (address == kRegRxErrors) node.errors.rec = value;
    if (address == kRegTxErrors) node.errors.tec = value;
    if (address >= kRegAcr0 && address < kRegAcr0 + 8) {
        // A write changes one byte, so both words are rebuilt from all eight registers, in the
        // byte order of setFilter.
        uint32_t acc = 0, mask = 0;
        for (int i = 0; i < 4; ++i) {
            acc = acc << 8 | regs[kRegAcr0 + i];
            mask = mask << 8 | regs[kRegAcr0 + 4 + i];
        }
        state.accCode = acc;
        state.maskCode = mask;
    }
}

uint8_t Controller::readRegister(uint8_t address)
{
    if (address == kRegArbLost) node.arbitrationCaptured = false;
    if (address == kRegErrCode) node.errorCaptured = false;
    return regs[address];
}

// Stores without the reset-mode check of writeRegister and leaves state alone. The error counters
// still go to the node, or the next sync would overwrite them with the old values.
void Controller::setRegister(uint8_t address, uint8_t value)
{
    regs[address] = value;
    if (address == kRegRxErrors) node.errors.rec = value;
    if (address == kRegTxErrors) node.errors.tec = value;
}

void Controller::sync(std::vector<uint8_t> &memory)
{
    Node &n = node;
    if (state.started && !n.started) {
        // Bus-off put the controller into reset mode.
        state.started = false;
        regs[kRegMode] |= kModeReset;
    }
    if (!n.changed) return;
    n.changed = false;
    const int limit = regs[kRegErrWarning];
    // An error-free node with an empty queue gives 0x08 | 0x04 = 0x0C, the constructor's value; a
    // tec of 96 at the default limit of 96 makes it 0x4C.
    regs[kRegStatus] = static_cast<uint8_t>((n.errors.busOff ? 0x80 : 0) |
                                            (n.errors.tec >= limit || n.errors.rec >= limit ? 0x40 : 0) |
                                            (n.tx.empty() ? 0x08 : 0) | (n.txRoom() > 0 ? 0x04 : 0));
    regs[kRegArbLost] = n.arbitrationCapture;
    regs[kRegErrCode] = n.errorCapture;
    // Clamped because the counters are wider than a register: 256 would otherwise read as 0.
    regs[kRegRxErrors] = static_cast<uint8_t>(std::min(n.errors.rec, 255));
    regs[kRegTxErrors] = static_cast<uint8_t>(std::min(n.errors.tec, 255));
    const size_t at = kHealthMemory + 16 * size_t(channel_);
    if (memory.size() < at + 8) return;
    for (int i = 0; i < 4; ++i) {
        memory[at + i] = static_cast<uint8_t>(n.errorFrames >> (8 * i));
        memory[at + 4 + i] = static_cast<uint8_t>(n.arbitrationLosses >> (8 * i));
    }
}

void Controller::loadCounters(Clock::time_point now, uint32_t *busy, uint32_t *idle)
{
    if (!fixedLoad_) {
        const auto elapsed = now - windowStart_;
        // Calls within the window get the previous pair again, unless both are still zero.
        if (elapsed >= kLoadWindow || (loadA_ == 0 && loadB_ == 0)) {
            // A = busy bits, B = idle bits. Scaled to at most one second and A capped at what
            // the bus can carry, so that the host's A * 100 stays within 32 bits.
            const double seconds = std::chrono::duration<double>(elapsed).count();
            const double window = std::min(seconds, 1.0);
            const double scale = seconds > 0 ? window / seconds : 0.0;
            const double capacity = bitRate(state.btr0, state.btr1) * window;
            // With 500000 bit/s, 2 s elapsed and 400000 bits seen, window is 1 and scale 0.5,
            // giving 200000 busy and 300000 idle: 40 % load.
            const double bits = std::min(double(node.bits - windowBits_) * scale, capacity);
            loadA_ = static_cast<uint32_t>(bits);
            loadB_ = static_cast<uint32_t>(capacity - bits);
            windowStart_ = now;
            windowBits_ = node.bits;
        }
    }
    *busy = loadA_;
    *idle = loadB_;
}

void Controller::fixLoad(uint32_t busy, uint32_t idle)
{
    fixedLoad_ = true;
    loadA_ = busy;
    loadB_ = idle;
}

ChannelHealth Controller::health() const
{
    // Read straight from the node, so the counters are not clamped to 255 and need no sync first.
    ChannelHealth h;
    h.txErrors = node.errors.tec;
    h.rxErrors = node.errors.rec;
    h.errorPassive = node.errors.state() == ErrorState::Passive;
    h.busOff = node.errors.busOff;
    h.errorFrames = node.errorFrames;
    h.arbitrationLosses = node.arbitrationLosses;
    return h;
}

} // namespace hostlinksim
