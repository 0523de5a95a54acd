// Commands to an open adapter, their answers, and frame transmission.
#include "device.h"

#include <algorithm>
#include <cstring>

namespace hostlink {

namespace {

constexpr uint32_t kErrCommand = VCI_ERR_COMMAND;
constexpr int kWriteTimeoutMs = 1000;
constexpr int kAnswerTimeoutMs = 1000;
constexpr int kAckTimeoutMs = 2000;
constexpr uint16_t kFirmwareWithAcks = 0x0102;
constexpr uint8_t kAckCode = 0x13; // first byte of a transmit acknowledgement

// These numbers must match what answerSlot in wire.cpp returns for each answer code. SlotAck0 is
// the base for one slot per channel, so 3 and 4 are both taken and 4 must stay free.
enum Slot {
    SlotConfig = 0,
    SlotStart = 1,
    SlotReset = 2,
    SlotAck0 = 3,
    SlotRegRead = 5,
    SlotBoard = 6,
    SlotStatus = 7,
    SlotRegWrite = 8,
    SlotBlockRead = 10,
    SlotBlockWrite = 11
};

// The channel sits from bit 4 upwards, so channel 1 gives 0x10 and leaves the low four bits free
// for a data length.
inline uint8_t chByte(uint32_t ch)
{
    return static_cast<uint8_t>(ch << 4);
}

// Check byte of the block commands: all bytes including it add up to 0 modulo 256.
uint8_t checkByte(const uint8_t *bytes, std::size_t n)
{
    uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    // A block read of 8 bytes at 0x0100 sums to 0x26, so the check byte is 0xDA. A sum of 0 gives
    // 0x100, which the cast cuts to 0.
    return static_cast<uint8_t>(0x100 - sum);
}

} // namespace

// Sends one request and waits for its answer. Callers hold commandLock_, because a slot has room
// for one armed code and one answer at a time. A short write counts as NotWritten and skips the
// wait. The answer buffer is filled only on Answered, and callers that need just the arrival pass
// null.
Device::Exchange Device::exchange(os::Pipe pipe, const uint8_t *bytes, std::size_t size, int slot,
                                  uint8_t code, int timeoutMs, uint8_t *answer)
{
    {
        // Whatever came in for this slot while no request waited is dropped, not taken.
        std::lock_guard<std::mutex> g(answerBufferLock_);
        // Arming comes before the write, so an answer that arrives while the write is still
        // returning already finds its slot ready.
        armed_[slot] = code;
        slots_[slot]->reset();
    }
    const bool written = os::writePipe(pipe, bytes, size, kWriteTimeoutMs) == size;
    bool got = written && slots_[slot]->wait(timeoutMs);
    // The lock is held from the last look at armed_ through the copy, so checking, disarming and
    // copying are one step for other holders of this lock.
    std::lock_guard<std::mutex> g(answerBufferLock_);
    if (written && !got && armed_[slot] == 0) got = slots_[slot]->wait(0); // came in as the wait ran out
    armed_[slot] = 0;
    if (got && answer) std::memcpy(answer, slotAnswer_[slot], kAnswerSize);
    return got ? Exchange::Answered : written ? Exchange::Unanswered : Exchange::NotWritten;
}

// Sends on pipe 1 and expects an answer to the code in the second byte, so at least two bytes are
// needed. A failed write and a missing answer both come back as false.
bool Device::command(const uint8_t *bytes, std::size_t size, int slot, uint8_t *answer)
{
    return exchange(pipes_[1], bytes, size, slot, bytes[1], kAnswerTimeoutMs, answer) == Exchange::Answered;
}

// Sends the timing, then the acceptance filter, and returns 1 once the filter is answered. The
// result of the board query at the end is ignored, so the call can succeed even though that
// refresh failed.
uint32_t Device::initCan(uint32_t ch, const VCI_INIT_CONFIG &cfg)
{
    {
        // This scope must end before readBoardInfo, which takes the same non-recursive mutex and
        // would otherwise deadlock.
        std::lock_guard<std::mutex> g(commandLock_);
        // The mode goes into bit 7 beside the channel: Mode 1 on channel 1 gives 0x90.
        const uint8_t timing[] = {
            0x12, 0x03, 0x04, 0x00, static_cast<uint8_t>(cfg.Mode * 0x80 + chByte(ch)), cfg.BTR0, cfg.BTR1};
        // A missing answer to the timing is tolerated, a failed write is not.
        if (exchange(pipes_[1], timing, sizeof timing, SlotConfig, timing[1], kAnswerTimeoutMs, nullptr) ==
            Exchange::NotWritten) {
            setError(ch, kErrCommand);
            return 0;
        }
        const uint32_t acc = cfg.AccCode, mask = cfg.MaskCode;
        // Code and mask go out most significant byte first, unlike the little-endian identifiers
        // in transmit. An AccCode of 0x12345678 is sent as 12 34 56 78.
        const uint8_t filter[] = {0x12,
                                  0x04,
                                  0x0A,
                                  0x00,
                                  static_cast<uint8_t>(cfg.Filter * 0x40 + chByte(ch)),
                                  static_cast<uint8_t>(acc >> 24),
                                  static_cast<uint8_t>(acc >> 16),
                                  static_cast<uint8_t>(acc >> 8),
                                  static_cast<uint8_t>(acc),
                                  static_cast<uint8_t>(mask >> 24),
                                  static_cast<uint8_t>(mask >> 16),
                                  static_cast<uint8_t>(mask >> 8),
                                  static_cast<uint8_t>(mask)};
        // answerSlot maps the answers of both commands to this one slot, so the armed code is what
        // can tell a filter answer from a timing answer.
        if (!command(filter, sizeof filter, SlotConfig, nullptr)) {
            setError(ch, kErrCommand);
            return 0;
        }
    }
    // Refresh the cached board information; the transmit method follows its firmware version.
    readBoardInfo(board_);
    return 1;
}

uint32_t Device::startCan(uint32_t ch)
{
    std::lock_guard<std::mutex> g(commandLock_);
    const uint8_t cmd[] = {0x12, 0x0E, 0x02, 0x00, chByte(ch)};
    if (!command(cmd, sizeof cmd, SlotStart, nullptr)) {
        setError(ch, kErrCommand);
        return 0;
    }
    return 1;
}

uint32_t Device::resetCan(uint32_t ch)
{
    std::lock_guard<std::mutex> g(commandLock_);
    const uint8_t cmd[] = {0x12, 0x0F, 0x12, 0x00, chByte(ch)};
    if (!command(cmd, sizeof cmd, SlotReset, nullptr)) {
        setError(ch, kErrCommand);
        return 0;
    }
    return 1;
}

// Takes the lock for readBoardInfoLocked. Code that already holds commandLock_ must call the
// locked variant directly.
uint32_t Device::readBoardInfo(VCI_BOARD_INFO &info)
{
    std::lock_guard<std::mutex> g(commandLock_);
    return readBoardInfoLocked(info);
}

// Needs commandLock_ held by the caller. Five queries run one after another through the same slot,
// and the first failure returns 0, leaving the fields filled so far in place. The error goes to
// deviceError_ because no channel is involved.
uint32_t Device::readBoardInfoLocked(VCI_BOARD_INFO &info)
{
    uint8_t a[kAnswerSize];
    auto query = [&](uint8_t code) {
        const uint8_t cmd[] = {0x12, code, 0x01, 0x00};
        if (command(cmd, sizeof cmd, SlotBoard, a)) return true;
        deviceError_ = kErrCommand;
        return false;
    };
    if (!query(0x01)) return 0;
    info.HardwareVersion = static_cast<uint16_t>(a[4] | a[5] << 8);
    if (!query(0x12)) return 0;
    // Low byte first: a[4] = 0x02 and a[5] = 0x01 give 0x0102, the lowest version for which
    // transmit waits for acknowledgements.
    info.FirmwareVersion = static_cast<uint16_t>(a[4] | a[5] << 8);
    if (!query(0x13)) return 0;
    info.ChannelCount = a[4];
    if (!query(0x14)) return 0;
    boardText(a, info.SerialNumber);
    if (!query(0x15)) return 0;
    boardText(a, info.HardwareType);
    // These three are fixed values and are not asked from the adapter.
    info.DriverVersion = 0x0100;
    info.InterfaceVersion = 0x0101;
    info.InterruptNumber = 0;
    return 1;
}

// Locks for a single exchange, so the caller must not hold commandLock_. On failure the value is
// left untouched.
bool Device::registerRead(uint32_t ch, uint8_t address, uint8_t &value)
{
    std::lock_guard<std::mutex> g(commandLock_);
    const uint8_t cmd[] = {0x12, 0x0D, 0x03, 0x00, chByte(ch), address};
    uint8_t a[kAnswerSize];
    if (!command(cmd, sizeof cmd, SlotRegRead, a)) {
        setError(ch, kErrCommand);
        return false;
    }
    value = a[4];
    return true;
}

uint32_t Device::statusQuery(uint32_t ch, uint8_t &first, uint32_t &percent)
{
    std::lock_guard<std::mutex> g(commandLock_);
    const uint8_t cmd[] = {0x12, 0x06, 0x02, 0x00, chByte(ch)};
    uint8_t a[kAnswerSize];
    if (!command(cmd, sizeof cmd, SlotStatus, a)) {
        setError(ch, kErrCommand);
        return 0;
    }
    first = a[4];
    percent = loadPercent(a);
    return 1;
}

// Every register read and the status query lock separately, so commands of other threads can run
// in between and the result is no single snapshot. A failed register read records an error but
// does not fail the call; only a failed status query does.
uint32_t Device::readCanStatus(uint32_t ch, VCI_CAN_STATUS &status)
{
    // Preset with the register addresses; a register that cannot be read keeps its address.
    uint8_t regs[8] = {0, 0, 2, 11, 12, 13, 14, 15};
    uint8_t value;
    if (registerRead(ch, regs[1], value)) regs[1] = value;
    for (int i = 3; i < 8; ++i)
        if (registerRead(ch, regs[i], value)) regs[i] = value;
    // Relies on the structure starting with eight one-byte registers in this order.
    std::memcpy(&status, regs, sizeof regs);
    uint8_t first;
    uint32_t percent;
    if (!statusQuery(ch, first, percent)) return 0;
    // The loop above starts at 3, so regs[2] still holds its address here, and this register is
    // read last.
    if (registerRead(ch, regs[2], value)) status.RegStatus = value;
    status.LoadPercent = percent;
    return 1;
}

// The first four bytes of data hold start and count, low byte first, and are read before the
// results overwrite them from data[0]. Start 0x0100 with count 20 gives reads of 8, 8 and 4 bytes.
// A count of 0 succeeds without any command.
uint32_t Device::blockRead(uint32_t ch, uint8_t *data)
{
    const uint32_t start = data[0] | data[1] << 8;
    const uint32_t count = data[2] | data[3] << 8;
    for (uint32_t done = 0; done < count;) {
        const uint8_t len = static_cast<uint8_t>(std::min<uint32_t>(8, count - done));
        // Addresses wrap at 16 bits: with start 0xFFFC the second chunk is read from 0x0004.
        const uint32_t addr = (start + done) & 0xFFFF;
        uint8_t cmd[] = {0x12, 0x07, 0x04, 0x00, uint8_t(addr), uint8_t(addr >> 8), len, 0};
        cmd[7] = checkByte(cmd, 7);
        uint8_t a[kAnswerSize];
        {
            // Locking per chunk lets other commands in between the parts of a long read.
            std::lock_guard<std::mutex> g(commandLock_);
            if (!command(cmd, sizeof cmd, SlotBlockRead, a) || !(a[2] & 0x80)) {
                setError(ch, kErrCommand);
                return 0;
            }
        }
        std::memcpy(data + done, a + 4, len);
        done += len;
    }
    return 1;
}

// Uses the same four-byte header as blockRead, with the bytes to write following it. A failure
// stops the call, but chunks sent earlier are not undone.
uint32_t Device::blockWrite(uint32_t ch, const uint8_t *data)
{
    const uint32_t start = data[0] | data[1] << 8;
    const uint32_t count = data[2] | data[3] << 8;
    const uint8_t *bytes = data + 4;
    auto send = [&](uint32_t offset, uint8_t len) {
        const uint32_t addr = (start + offset) & 0xFFFF;
        // Seven leading bytes, at most 8 data bytes and the check byte just fill the 16, so len
        // must not exceed 8.
        uint8_t cmd[16] = {0x12, 0x08, uint8_t(len + 4), 0x00, uint8_t(addr), uint8_t(addr >> 8), len};
        std::memcpy(cmd + 7, bytes + offset, len);
        cmd[7 + len] = checkByte(cmd, 7u + len);
        uint8_t a[kAnswerSize];
        std::lock_guard<std::mutex> g(commandLock_);
        if (!command(cmd, 8u + len, SlotBlockWrite, a) || !(a[2] & 0x80)) {
            setError(ch, kErrCommand);
            return false;
        }
        return true;
    };
    // Chunks of 8 from the start; a chunk crossing a 16-byte boundary goes out as two commands.
    for (uint32_t done = 0; done < count;) {
        const uint8_t len = static_cast<uint8_t>(std::min<uint32_t>(8, count - done));
        const uint32_t addr = (start + done) & 0xFFFF;
        // Start 0x0009 with count 16: the first chunk has 7 bytes to the boundary and is sent as 7
        // and 1, the second starts at 0x0011 and goes out whole.
        const uint32_t toBoundary = 16 - (addr & 0x0F);
        if (len > toBoundary) {
            if (!send(done, uint8_t(toBoundary)) || !send(done + toBoundary, uint8_t(len - toBoundary)))
                return 0;
        } else if (!send(done, len)) {
            return 0;
        }
        done += len;
    }
    return 1;
}

// data is input and output at once, and its layout depends on refType. Unknown types succeed and
// leave it alone.
uint32_t Device::getReference(uint32_t ch, uint32_t refType, uint8_t *data)
{
    switch (refType) {
    case VCI_REF_REGISTER: {
        uint8_t value;
        if (!registerRead(ch, data[0], value)) return 0;
        data[0] = value;
        return 1;
    }
    case VCI_REF_STATUS: {
        uint8_t first;
        uint32_t percent;
        if (!statusQuery(ch, first, percent)) return 0;
        data[0] = first;
        // loadPercent never exceeds 100, so the cast loses nothing.
        data[1] = static_cast<uint8_t>(percent);
        return 1;
    }
    case VCI_REF_BLOCK:
        return blockRead(ch, data);
    case VCI_REF_MARKER: {
        if (!open_) return 0;
        VCI_CAN_OBJ record;
        std::lock_guard<std::mutex> g(receiveLock_);
        // An empty marker queue returns 0 without recording an error.
        if (channels_[ch].markers.take(&record, 1) == 0) return 0;
        std::memcpy(data, &record, sizeof record);
        return 1;
    }
    default:
        return 1;
    }
}

// Only registers and blocks can be written. Other types, status and marker included, fall to the
// default and succeed without a command.
uint32_t Device::setReference(uint32_t ch, uint32_t refType, const uint8_t *data)
{
    switch (refType) {
    case VCI_REF_REGISTER: {
        std::lock_guard<std::mutex> g(commandLock_);
        const uint8_t cmd[] = {0x12, 0x0C, 0x04, 0x00, chByte(ch), data[0], data[1]};
        if (!command(cmd, sizeof cmd, SlotRegWrite, nullptr)) {
            setError(ch, kErrCommand);
            return 0;
        }
        return 1;
    }
    case VCI_REF_BLOCK:
        return blockWrite(ch, data);
    default:
        return 1;
    }
}

// Holds commandLock_ for the whole call, so no other command comes between its packets. Returns
// the number of frames taken as sent; a count of 0 sends nothing.
uint32_t Device::transmit(uint32_t ch, const VCI_CAN_OBJ *frames, uint32_t count)
{
    std::lock_guard<std::mutex> g(commandLock_);
    const bool acks = board_.FirmwareVersion >= kFirmwareWithAcks;
    uint32_t done = 0;
    uint8_t packet[3 * kRecordSize];
    // A count of 7 goes out as packets of 1, 3 and 3 frames.
    while (count != 0) {
        // The first packet carries 1 to 3 frames, every later one exactly 3.
        const uint32_t n = (count - 1) % 3 + 1;
        // Bytes 0 to 4 of each record are not set below and must go out as 0, not as leftovers of
        // the previous packet.
        std::memset(packet, 0, n * kRecordSize);
        for (uint32_t i = 0; i < n; ++i) {
            const VCI_CAN_OBJ &f = frames[done + i];
            uint8_t *r = packet + i * kRecordSize;
            r[5] = f.SendType;
            // An extended remote frame on channel 1 with length 8 gives 0xD8. Lengths above 15
            // lose their upper bits.
            r[6] = static_cast<uint8_t>((f.ExternFlag ? 0x80 : 0) | (f.RemoteFlag ? 0x40 : 0) | chByte(ch) |
                                        (f.DataLen & 0x0F));
            // decodeTransfer undoes the same shifts. Standard identifier 0x123 becomes 0x2460 and
            // is sent as 60 24 00 00.
            const uint32_t id = f.ID << (f.ExternFlag ? 3 : 5);
            r[7] = uint8_t(id);
            r[8] = uint8_t(id >> 8);
            r[9] = uint8_t(id >> 16);
            r[10] = uint8_t(id >> 24);
            std::memcpy(r + 11, f.Data, 8);
        }
        const std::size_t size = n * kRecordSize;
        // A failed write or a missing acknowledgement ends the call with the frames that are
        // known to have gone, and the error for the rest: the caller resends from the count.
        // A packet written but not acknowledged in time counts as not sent: an adapter that
        // stalled may still take it when it resumes, but by then the call has answered.
        if (!acks) {
            // Without acknowledgements, a complete write is all that shows the frames have gone.
            if (os::writePipe(pipes_[3], packet, size, kWriteTimeoutMs) != size) {
                setError(ch, kErrCommand);
                return done;
            }
            done += n;
            count -= n;
            continue;
        }
        uint8_t ack[kAnswerSize];
        if (exchange(pipes_[3], packet, size, SlotAck0 + static_cast<int>(ch), kAckCode, kAckTimeoutMs,
                     ack) != Exchange::Answered) {
            setError(ch, kErrCommand);
            return done;
        }
        uint32_t k = ack[2];
        // An adapter can never accept more than was sent; a larger count must not run past the end.
        k = std::min(k, n);
        done += k;
        count -= k;
        // A partly accepted packet ends the call with no error set here; the caller sees it only
        // in the smaller count.
        if (k != n) break;
    }
    return done;
}

} // namespace hostlink
