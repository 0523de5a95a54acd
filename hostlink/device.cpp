// Device records, the slot table, opening and closing, and the two threads of an open device.
#include "device.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace hostlink {

namespace {

// Slot table: the interface path owning each device index, reconciled at every enumeration.
// An adapter keeps its index for as long as it stays listed.
std::mutex slotMutex;
std::array<std::string, kDeviceCount> slotTable;

os::Pipe openSlotPipe(int index, int number)
{
    std::string path;
    {
        std::lock_guard<std::mutex> g(slotMutex);
        std::vector<std::string> present;
        if (!os::enumerateAdapters(present)) return os::kNoPipe;
        for (auto &slot : slotTable)
            if (!slot.empty() && std::find(present.begin(), present.end(), slot) == present.end())
                slot.clear();
        for (const auto &p : present) {
            if (std::find(slotTable.begin(), slotTable.end(), p) != slotTable.end()) continue;
            auto free = std::find(slotTable.begin(), slotTable.end(), std::string());
            if (free != slotTable.end()) *free = p;
        }
        path = slotTable[static_cast<std::size_t>(index)];
    }
    if (path.empty()) return os::kNoPipe;
    return os::openPipe(path, number);
}

struct Devices
{
    std::array<std::unique_ptr<Device>, kDeviceCount> list;
    Devices()
    {
        for (uint32_t i = 0; i < kDeviceCount; ++i)
            list[i] = std::make_unique<Device>(static_cast<int>(i));
    }
    // Module unload: threads of devices left open stop before their records go.
    ~Devices()
    {
        for (auto &d : list)
            d->shutdownForUnload();
    }
};

Devices devices;

inline uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

Device *device(uint32_t index)
{
    return index < kDeviceCount ? devices.list[index].get() : nullptr;
}

Device::Device(int index) : index_(index)
{
    for (auto &s : slots_)
        s = std::make_unique<os::Event>(false);
}

Device::~Device()
{
    shutdownForUnload();
}

uint32_t Device::open()
{
    const os::IndexLock lock = os::lockIndex(index_);
    if (lock == os::kNoLock) return 0;
    std::array<os::Pipe, 4> pipes{os::kNoPipe, os::kNoPipe, os::kNoPipe, os::kNoPipe};
    auto fail = [&] {
        for (auto p : pipes)
            os::closePipe(p);
        os::unlockIndex(lock);
        return 0u;
    };
    for (int i = 0; i < 4; ++i) {
        pipes[i] = openSlotPipe(index_, i);
        if (pipes[i] == os::kNoPipe) return fail();
    }
    // Stopped threads of an earlier connection are always joined by close, so the threads
    // below are the only ones.
    for (auto &ch : channels_) {
        std::lock_guard<std::mutex> g(receiveLock_);
        ch.markers.clear();
    }
    for (auto &s : slots_)
        s->reset();
    {
        std::lock_guard<std::mutex> g(commandLock_);
        pipes_ = pipes;
    }
    receiveDone_.reset();
    answerDone_.reset();
    gone_ = false;
    running_ = true;
    threadsRun_ = true;
    try {
        receiveThread_ = std::thread(&Device::receiveThread, this, pipes[2], pipes);
        answerThread_ = std::thread(&Device::answerThread, this, pipes[0]);
    } catch (const std::system_error &) {
        running_ = false;
        stopThreads();
        os::unlockIndex(lock);
        return 0;
    }
    indexLock_ = lock;
    open_ = true;
    return 1;
}

uint32_t Device::close(uint32_t devType)
{
    if (indexLock_ != os::kNoLock) {
        os::unlockIndex(indexLock_);
        indexLock_ = os::kNoLock;
    }
    if (!running_.exchange(false)) {
        // Never opened, already closed, or the adapter went away: release what is left.
        stopThreads();
        open_ = false;
        return 0;
    }
    // The answer thread keeps serving until the resets are answered.
    resetCan(0);
    if (devType == VCI_DEV_USB2) resetCan(1);
    stopThreads();
    open_ = false;
    return 1;
}

void Device::shutdownForUnload()
{
    running_ = false;
    stopThreads();
    if (indexLock_ != os::kNoLock) {
        os::unlockIndex(indexLock_);
        indexLock_ = os::kNoLock;
    }
    open_ = false;
}

void Device::stopThreads()
{
    threadsRun_ = false;
    std::array<os::Pipe, 4> pipes;
    {
        std::lock_guard<std::mutex> g(commandLock_);
        pipes = pipes_;
    }
    // Wake whatever is blocked on the pipes; the descriptors stay valid until both have ended.
    for (auto p : pipes)
        os::cancelPipe(p);
    bool ended = true;
    if (answerThread_.joinable()) {
        if (answerDone_.wait(1200)) {
            answerThread_.join();
        } else {
            answerThread_.detach();
            ended = false;
        }
    }
    if (receiveThread_.joinable()) {
        if (receiveDone_.wait(1000)) {
            receiveThread_.join();
        } else {
            receiveThread_.detach();
            ended = false;
        }
    }
    // Waiting for the command lock lets a command still in flight fail on its cancelled pipe first.
    std::lock_guard<std::mutex> g(commandLock_);
    if (ended) // a thread that overran its wait keeps its descriptors: leaked, never reused under it
        for (auto p : pipes_)
            os::closePipe(p);
    pipes_.fill(os::kNoPipe);
}

void Device::answerThread(os::Pipe pipe0)
{
    uint8_t packet[kAnswerSize];
    while (threadsRun_.load(std::memory_order_acquire)) {
        std::memset(packet, 0, sizeof packet);
        const long n = os::readPipe(pipe0, packet, sizeof packet, -1);
        if (n <= 0) { // failed, or nothing arrived
            os::sleepMs(1);
            continue;
        }
        if (n < 2) continue;
        routeAnswer(packet, n);
    }
    answerDone_.set();
}

void Device::routeAnswer(const uint8_t *packet, long)
{
    if (packet[0] == 0x13) { // transmit acknowledgement
        const uint8_t ch = packet[1];
        if (ch < kChannelCount) {
            {
                std::lock_guard<std::mutex> g(answerBufferLock_);
                std::memcpy(ack_[ch], packet, kAnswerSize);
            }
            slots_[3 + ch]->set();
        }
        return;
    }
    if (!(packet[2] & 0x80)) return;
    int slot;
    bool copied = false;
    switch (packet[1]) {
    case 0x03:
    case 0x04:
        slot = 0;
        break;
    case 0x0E:
        slot = 1;
        break;
    case 0x0F:
        slot = 2;
        break;
    case 0x0D:
        slot = 5, copied = true;
        break;
    case 0x01:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15:
        slot = 6, copied = true;
        break;
    case 0x06:
        slot = 7, copied = true;
        break;
    case 0x0C:
        slot = 8;
        break;
    case 0x11:
        slot = 9;
        break;
    case 0x07:
        slot = 10, copied = true;
        break;
    case 0x08:
        slot = 11, copied = true;
        break;
    default:
        return;
    }
    if (copied) {
        std::lock_guard<std::mutex> g(answerBufferLock_);
        std::memcpy(answer_, packet, kAnswerSize);
    }
    slots_[slot]->set();
}

void Device::receiveThread(os::Pipe pipe2, std::array<os::Pipe, 4> all)
{
    os::raiseThreadPriority();
    uint8_t buffer[kRecordsPerTransfer * kRecordSize];
    while (threadsRun_.load(std::memory_order_acquire)) {
        const long n = os::readPipe(pipe2, buffer, sizeof buffer, -1);
        if (!threadsRun_.load(std::memory_order_acquire)) break;
        if (n <= 0) {
            // The adapter is gone. Wake everyone using its pipes; they are closed by the next
            // close of the device, once nobody can be blocked on them.
            gone_ = true;
            running_ = false;
            threadsRun_ = false;
            for (auto p : all)
                os::cancelPipe(p);
            break;
        }
        processRecords(buffer, static_cast<std::size_t>(n));
    }
    receiveDone_.set();
}

void Device::processRecords(const uint8_t *data, std::size_t size)
{
    VCI_CAN_OBJ frames[kChannelCount][kRecordsPerTransfer];
    VCI_CAN_OBJ markers[kChannelCount][kRecordsPerTransfer];
    std::size_t nFrames[kChannelCount] = {0, 0};
    std::size_t nMarkers[kChannelCount] = {0, 0};
    const std::size_t records = std::min(size / kRecordSize, kRecordsPerTransfer);
    for (std::size_t i = 0; i < records; ++i) {
        const uint8_t *r = data + i * kRecordSize;
        const uint8_t info = r[6];
        const uint32_t ch = (info >> 4) & 1;
        VCI_CAN_OBJ &f = r[4] ? markers[ch][nMarkers[ch]++] : frames[ch][nFrames[ch]++];
        const bool extended = info & 0x80;
        f.ID = le32(r + 7) >> (extended ? 3 : 5);
        f.TimeStamp = le32(r);
        f.TimeFlag = 1;
        f.SendType = 0;
        f.RemoteFlag = (info >> 6) & 1;
        f.ExternFlag = extended ? 1 : 0;
        f.DataLen = info & 0x0F;
        std::memcpy(f.Data, r + 11, 8);
        f.Reserved[0] = r[4];
        f.Reserved[1] = r[5];
        f.Reserved[2] = 0;
    }
    std::lock_guard<std::mutex> g(receiveLock_);
    for (uint32_t ch = 0; ch < kChannelCount; ++ch) {
        channels_[ch].receive.append(frames[ch], nFrames[ch]);
        channels_[ch].markers.append(markers[ch], nMarkers[ch]);
    }
}

uint32_t Device::receive(uint32_t ch, VCI_CAN_OBJ *out, uint32_t capacity, int32_t waitMs)
{
    if (!open_) return 0;
    FrameQueue &q = channels_[ch].receive;
    if (!q.waitNotEmpty(waitMs)) return reportIfGone(ch);
    std::lock_guard<std::mutex> g(receiveLock_);
    return static_cast<uint32_t>(q.take(out, capacity));
}

uint32_t Device::receiveNum(uint32_t ch)
{
    if (!open_) return 0;
    const auto n = static_cast<uint32_t>(channels_[ch].receive.count());
    return n > 0 ? n : reportIfGone(ch);
}

uint32_t Device::reportIfGone(uint32_t ch)
{
    // Frames that arrived before the adapter went are read first; after them the receive
    // path fails and the error word tells why, so the caller can stop polling.
    if (gone_) setError(ch, VCI_ERR_DEVICE_GONE);
    return 0;
}

uint32_t Device::clearBuffer(uint32_t ch)
{
    if (!open_) return 0;
    std::lock_guard<std::mutex> g(receiveLock_);
    channels_[ch].receive.clear();
    return 1;
}

uint32_t Device::readErrInfo(uint32_t ch, VCI_ERR_INFO &info)
{
    std::atomic<uint32_t> &word = ch < kChannelCount ? channels_[ch].error : deviceError_;
    info.ErrCode = word.exchange(0);
    std::memset(info.ErrData, 0, sizeof info.ErrData);
    return 1;
}

void Device::setError(uint32_t ch, uint32_t code)
{
    (ch < kChannelCount ? channels_[ch].error : deviceError_).store(code);
}

} // namespace hostlink
