// Device records, the slot table, opening and closing, and the two threads of an open device.
#include "device.h"

#include <algorithm>
#include <chrono>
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

// Opens pipe `number` of the adapter in slot `index`; `path` receives the slot's interface path.
os::Pipe openSlotPipe(int index, int number, std::string &path)
{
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

// The records live as long as the process unless the module is unloaded while idle: a thread
// its caller left inside a call at exit must not find them destroyed under it.
struct Devices
{
    std::array<std::unique_ptr<Device>, kDeviceCount> list;
    Devices()
    {
        for (uint32_t i = 0; i < kDeviceCount; ++i)
            list[i] = std::make_unique<Device>(static_cast<int>(i));
    }
};

Devices *const devices = new Devices;

} // namespace

Device *device(uint32_t index)
{
    return index < kDeviceCount ? devices->list[index].get() : nullptr;
}

void releaseDevices()
{
    bool ended = true;
    for (auto &d : devices->list)
        ended = d->shutdownForUnload() && ended;
    // A thread of ours that overran its wait still uses its record: leave them all.
    if (ended) delete devices;
}

Device::Device(int index) : index_(index)
{
    for (auto &s : slots_)
        s = std::make_unique<os::Event>(false);
}

Device::~Device() = default;

uint32_t Device::open()
{
    // Open already in this process, whatever the lock file says: the running connection and its
    // threads stay as they are. A connection whose adapter went away waits for its close.
    if (open_ || indexLock_ != os::kNoLock || receiveThread_.joinable() || answerThread_.joinable()) {
        deviceError_ = VCI_ERR_ALREADY_OPEN;
        return 0;
    }
    bool held = false;
    const os::IndexLock lock = os::lockIndex(index_, &held);
    if (lock == os::kNoLock) {
        // No lock file where adapters are looked for: no adapter can be found there either.
        deviceError_ = held ? VCI_ERR_IN_USE : VCI_ERR_NO_DEVICE;
        return 0;
    }
    os::IndexLock adapterLock = os::kNoLock;
    std::array<os::Pipe, 4> pipes{os::kNoPipe, os::kNoPipe, os::kNoPipe, os::kNoPipe};
    auto fail = [&](uint32_t why) {
        for (auto p : pipes)
            os::closePipe(p);
        os::unlockIndex(adapterLock);
        os::unlockIndex(lock);
        deviceError_ = why;
        return 0u;
    };
    std::string adapter;
    for (int i = 0; i < 4; ++i) {
        std::string path;
        pipes[i] = openSlotPipe(index_, i, path);
        if (pipes[i] == os::kNoPipe) return fail(VCI_ERR_NO_DEVICE);
        if (i == 0) {
            // The adapter itself is locked too: another process may know it by another index.
            adapter = path;
            adapterLock = os::lockAdapter(adapter, &held);
            if (adapterLock == os::kNoLock) return fail(held ? VCI_ERR_IN_USE : VCI_ERR_NO_DEVICE);
        } else if (path != adapter) {
            return fail(VCI_ERR_NO_DEVICE); // the slot changed hands between two pipes
        }
    }
    for (auto &ch : channels_) {
        std::lock_guard<std::mutex> g(receiveLock_);
        ch.markers.clear();
    }
    {
        std::lock_guard<std::mutex> g(answerBufferLock_);
        for (int i = 0; i < kAnswerSlots; ++i) {
            armed_[i] = 0;
            slots_[i]->reset();
        }
    }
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
        os::unlockIndex(adapterLock);
        os::unlockIndex(lock);
        return 0;
    }
    indexLock_ = lock;
    adapterLock_ = adapterLock;
    open_ = true;
    return 1;
}

void Device::unlock()
{
    os::unlockIndex(adapterLock_);
    os::unlockIndex(indexLock_);
    adapterLock_ = indexLock_ = os::kNoLock;
}

uint32_t Device::close(uint32_t devType)
{
    unlock();
    if (!running_.exchange(false)) {
        // Never opened, already closed, or the adapter went away: release what is left.
        stopThreads();
        open_ = false;
        wakeReceivers();
        return 0;
    }
    // The answer thread keeps serving until the resets are answered.
    resetCan(0);
    if (devType == VCI_DEV_USB2) resetCan(1);
    stopThreads();
    open_ = false;
    wakeReceivers();
    return 1;
}

void Device::wakeReceivers()
{
    for (auto &c : channels_)
        c.receive.wakeWaiters();
}

bool Device::shutdownForUnload()
{
    running_ = false;
    const bool ended = stopThreads();
    unlock();
    open_ = false;
    return ended;
}

bool Device::stopThreads()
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
    return ended;
}

void Device::answerThread(os::Pipe pipe0)
{
    os::nameThread("hostlink-answer");
    uint8_t packet[kAnswerSize];
    while (threadsRun_.load(std::memory_order_acquire)) {
        std::memset(packet, 0, sizeof packet);
        const long n = os::readPipe(pipe0, packet, sizeof packet, -1);
        if (n < 0) { // failed, or hung up: the receive thread decides about the adapter
            os::sleepMs(1);
            continue;
        }
        if (n < 2) continue;
        routeAnswer(packet, n);
    }
    answerDone_.set();
}

void Device::routeAnswer(const uint8_t *packet, long size)
{
    const int slot = answerSlot(packet, static_cast<std::size_t>(size));
    if (slot < 0) return;
    std::lock_guard<std::mutex> g(answerBufferLock_);
    // Only a request written and still waiting takes an answer, and only one to its own code:
    // a late one, whose call has timed out, must not satisfy the next call of its kind.
    const uint8_t code = packet[0] == 0x13 ? packet[0] : packet[1];
    if (armed_[slot] == 0 || armed_[slot] != code) return;
    armed_[slot] = 0;
    std::memcpy(slotAnswer_[slot], packet, kAnswerSize);
    slots_[slot]->set();
}

void Device::receiveThread(os::Pipe pipe2, std::array<os::Pipe, 4> all)
{
    os::nameThread("hostlink-recv");
    os::raiseThreadPriority();
    constexpr std::size_t kTransferBytes = kRecordsPerTransfer * kRecordSize;
    uint8_t transfers[os::kMaxWaitingRead * kTransferBytes];
    std::size_t sizes[os::kMaxWaitingRead];
    // Reads what is waiting, a call at a time; returns the bytes taken, or a failure.
    auto takeWaiting = [&](long taken) {
        long n;
        do {
            n = os::readPipeWaiting(pipe2, transfers, kTransferBytes, sizes, os::kMaxWaitingRead);
            if (n > 0) processRecords(transfers, kTransferBytes, sizes, static_cast<std::size_t>(n));
            for (long i = 0; i < n; ++i)
                taken += static_cast<long>(sizes[i]);
        } while (n == static_cast<long>(os::kMaxWaitingRead) && threadsRun_.load(std::memory_order_acquire));
        return n < 0 ? n : taken;
    };
    std::chrono::microseconds gather = kGatherMin;
    while (threadsRun_.load(std::memory_order_acquire)) {
        long taken = takeWaiting(0);
        if (taken == 0) {
            // Quiet: the next transfer is taken the moment it comes in.
            const long n = os::readPipe(pipe2, transfers, kTransferBytes, -1);
            if (n >= 0 && threadsRun_.load(std::memory_order_acquire)) {
                const std::size_t size = static_cast<std::size_t>(n);
                processRecords(transfers, kTransferBytes, &size, 1);
                taken = takeWaiting(n);
            } else {
                taken = n;
            }
            gather = kGatherMin;
        } else if (taken > 0) {
            // A stream: the next read should find about kGatherBytes waiting.
            gather = std::clamp(gather * kGatherBytes / taken, std::max(kGatherMin, gather / 2),
                                std::min(kGatherMax, gather * 2));
        }
        if (!threadsRun_.load(std::memory_order_acquire)) break;
        if (taken < 0) {
            // The adapter is gone. Wake everyone using its pipes; they are closed by the next
            // close of the device, once nobody can be blocked on them.
            gone_ = true;
            running_ = false;
            threadsRun_ = false;
            for (auto p : all)
                os::cancelPipe(p);
            // Callers waiting for frames learn of it now, not when their wait runs out.
            wakeReceivers();
            break;
        }
        // Behind (a busy machine kept this thread from running): read on at once, before the
        // pipe fills and the adapter has to drop frames. Answers and acknowledgements come on
        // their own pipe and never wait behind the gathering.
        if (taken < 4 * kGatherBytes) os::sleepUntil(std::chrono::steady_clock::now() + gather);
    }
    receiveDone_.set();
}

void Device::processRecords(const uint8_t *data, std::size_t stride, const std::size_t *sizes,
                            std::size_t count)
{
    // One hold of the receive lock for all the transfers: a caller woken by the first frames
    // takes them all at once, instead of contending with every transfer that follows.
    std::lock_guard<std::mutex> g(receiveLock_);
    for (std::size_t i = 0; i < count; ++i)
        processTransfer(data + i * stride, sizes[i]);
}

void Device::processTransfer(const uint8_t *data, std::size_t size)
{
    decodeTransfer(data, size, batch_);
    RecordBatch &batch = batch_;
    for (uint32_t ch = 0; ch < kChannelCount; ++ch) {
        ChannelState &c = channels_[ch];
        // What the adapter lost is counted before the frames that came after it are queued: a
        // caller that sees those frames also sees the loss.
        if (batch.lost[ch]) c.lost.fetch_add(batch.lost[ch]);
        const std::size_t dropped = c.receive.append(batch.frames[ch], batch.frameCount[ch]);
        if (dropped) c.lost.fetch_add(dropped);
        // Overrun records are told through the lost count, not kept as markers.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < batch.markerCount[ch]; ++i)
            if (!isOverrunRecord(batch.markers[ch][i])) batch.markers[ch][kept++] = batch.markers[ch][i];
        c.markers.append(batch.markers[ch], kept);
    }
}

uint32_t Device::receive(uint32_t ch, VCI_CAN_OBJ *out, uint32_t capacity, int32_t waitMs)
{
    if (!open_) return 0;
    FrameQueue &q = channels_[ch].receive;
    // Sleeps on the queue's event, which frames arriving, the adapter going away and a close set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    int left = waitMs;
    for (;;) {
        if (gone_ && q.count() == 0) return reportIfGone(ch);
        if (!q.waitNotEmpty(left)) return reportIfGone(ch);
        {
            std::lock_guard<std::mutex> g(receiveLock_);
            if (const std::size_t n = q.take(out, capacity)) return static_cast<uint32_t>(n);
        }
        // Woken without a frame (taken by another caller, or no frame to come).
        if (gone_ || !open_) return reportIfGone(ch);
        if (waitMs >= 0) {
            const auto ms =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (ms.count() <= 0) return 0;
            left = static_cast<int>(ms.count());
        }
    }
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
    if (ch < kChannelCount) {
        // Only what is reported here is taken off; frames lost meanwhile wait for the next read.
        std::atomic<uint64_t> &lost = channels_[ch].lost;
        const uint64_t told = std::min<uint64_t>(lost.load(), 0xFFFFFF);
        if (told) {
            lost.fetch_sub(told);
            info.ErrCode |= VCI_ERR_RX_OVERFLOW;
            info.ErrData[1] = static_cast<uint8_t>(told);
            info.ErrData[2] = static_cast<uint8_t>(told >> 8);
            info.ErrData[3] = static_cast<uint8_t>(told >> 16);
        }
    }
    return 1;
}

void Device::setError(uint32_t ch, uint32_t code)
{
    (ch < kChannelCount ? channels_[ch].error : deviceError_).store(code);
}

} // namespace hostlink
