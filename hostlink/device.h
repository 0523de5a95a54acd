// Per-device state of hostlink and the operations on it. One Device per index 0..7, built
// when the module loads and destroyed when it unloads.
//
// Locks, in the only orders they are ever taken:
//   receiveLock -> a queue's own lock        (receive thread, Receive, ClearBuffer, markers)
//   commandLock -> answerBufferLock          (commands; the answer thread takes only the latter)
// The command lock is never held together with the receive lock.
#ifndef HOSTLINK_DEVICE_H
#define HOSTLINK_DEVICE_H

#include "framequeue.h"
#include "platform.h"
#include "vci.h"
#include "wire.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace hostlink {

inline constexpr uint32_t kDeviceCount = 8;
inline constexpr std::size_t kMarkerLimit = 1000;
// The receive thread takes the first transfer after a quiet spell at once; while a stream
// lasts it reads the transfers waiting once per gather time, which it sets after each read so
// that the next finds about kGatherBytes: a wake-up costs far more than a transfer, and that
// much is a small part of what a pipe holds by default. The gather time stays between a USB
// frame and kGatherMax, which bounds the delay a streaming frame gets.
inline constexpr std::chrono::microseconds kGatherMin{1000};
inline constexpr std::chrono::microseconds kGatherMax{32000};
inline constexpr long kGatherBytes = 16 * 1024;

// Frames a channel's receive queue holds for a caller that does not read; what comes in beyond
// is dropped and counted as lost, so memory stays bounded (24 MiB a channel).
inline constexpr std::size_t kReceiveLimit = std::size_t(1) << 20;

struct ChannelState
{
    FrameQueue receive{kReceiveLimit, FrameQueue::Overflow::DropNewest};
    FrameQueue markers{kMarkerLimit}; // oldest dropped beyond the limit
    std::atomic<uint32_t> error{0};
    // Frames lost and not yet reported: dropped by the adapter's FIFO (its overrun records) or by
    // the receive queue above.
    std::atomic<uint64_t> lost{0};
};

class Device
{
public:
    explicit Device(int index);
    ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // Connection (GUI thread).
    // A failed open says why in the device's error word.
    uint32_t open();
    uint32_t close(uint32_t devType);

    // Commands to the adapter.
    uint32_t initCan(uint32_t ch, const VCI_INIT_CONFIG &cfg);
    uint32_t startCan(uint32_t ch);
    uint32_t resetCan(uint32_t ch);
    uint32_t readBoardInfo(VCI_BOARD_INFO &info);
    uint32_t readCanStatus(uint32_t ch, VCI_CAN_STATUS &status);
    uint32_t getReference(uint32_t ch, uint32_t refType, uint8_t *data);
    uint32_t setReference(uint32_t ch, uint32_t refType, const uint8_t *data);
    uint32_t transmit(uint32_t ch, const VCI_CAN_OBJ *frames, uint32_t count);

    // Received frames.
    uint32_t receive(uint32_t ch, VCI_CAN_OBJ *out, uint32_t capacity, int32_t waitMs);
    uint32_t receiveNum(uint32_t ch);
    uint32_t clearBuffer(uint32_t ch);

    // Reads and clears an error word; ch kChannelCount or above means the device's own word.
    // A channel's lost frames come with VCI_ERR_RX_OVERFLOW, at most 0xFFFFFF a read: the rest
    // waits for the next.
    uint32_t readErrInfo(uint32_t ch, VCI_ERR_INFO &info);

    // Module unload: stop the threads of a device still open, release everything. False when
    // a thread of the device did not end in time (it still uses the record).
    bool shutdownForUnload();

private:
    // Answer routing, used by the answer thread.
    void answerThread(os::Pipe pipe0);
    void receiveThread(os::Pipe pipe2, std::array<os::Pipe, 4> all);
    void routeAnswer(const uint8_t *packet, long size);
    // Queues the records of `count` transfers, transfer i at data + i * stride with sizes[i] bytes.
    void processRecords(const uint8_t *data, std::size_t stride, const std::size_t *sizes, std::size_t count);
    void processTransfer(const uint8_t *data, std::size_t size); // receive lock held

    // Writes one command and waits for its answer slot. Command lock held by the caller.
    // answer receives the packet (may be null). Returns false on a failed write or a missing
    // answer, without touching an error word.
    bool command(const uint8_t *bytes, std::size_t size, int slot, uint8_t *answer);
    // Writes one message to `pipe` with `slot` armed for an answer to `code` just before, so
    // that only such an answer read after this write satisfies it; waits up to timeoutMs.
    enum class Exchange { Answered, Unanswered, NotWritten };
    Exchange exchange(os::Pipe pipe, const uint8_t *bytes, std::size_t size, int slot, uint8_t code,
                      int timeoutMs, uint8_t *answer);
    bool registerRead(uint32_t ch, uint8_t address, uint8_t &value);
    uint32_t readBoardInfoLocked(VCI_BOARD_INFO &info);
    uint32_t statusQuery(uint32_t ch, uint8_t &first, uint32_t &percent);
    uint32_t blockRead(uint32_t ch, uint8_t *data);
    uint32_t blockWrite(uint32_t ch, const uint8_t *data);

    // Stops both threads and releases the pipes (threads woken, joined within their limits).
    // False when a thread overran its wait and was left running.
    bool stopThreads();
    void unlock(); // releases the index and adapter locks
    void setError(uint32_t ch, uint32_t code);
    // Wakes every caller waiting in receive, to look at the device's state.
    void wakeReceivers();
    // An empty queue of an adapter that went away: every poll says so, not only the first.
    uint32_t reportIfGone(uint32_t ch);

    const int index_;
    std::atomic<bool> open_{false};       // between a successful open and the close
    std::atomic<bool> running_{false};    // open and the adapter still there
    std::atomic<bool> threadsRun_{false}; // the two threads loop while set
    std::atomic<bool> gone_{false};       // the adapter went away while open
    os::IndexLock indexLock_ = os::kNoLock;
    os::IndexLock adapterLock_ = os::kNoLock;

    std::mutex commandLock_;
    std::array<os::Pipe, 4> pipes_{os::kNoPipe, os::kNoPipe, os::kNoPipe, os::kNoPipe};
    VCI_BOARD_INFO board_{}; // cached; its FirmwareVersion picks the transmit method

    std::mutex answerBufferLock_;   // the answer thread fills, the woken command reads
    uint8_t armed_[kAnswerSlots]{}; // the code whose answer a waiting request of the slot takes; 0 none
    uint8_t slotAnswer_[kAnswerSlots][kAnswerSize]{};
    std::array<std::unique_ptr<os::Event>, kAnswerSlots> slots_;

    std::thread receiveThread_, answerThread_;
    os::Event receiveDone_{true}, answerDone_{true};

    std::mutex receiveLock_;
    ChannelState channels_[kChannelCount];
    RecordBatch batch_; // the receive thread's, under the receive lock
    std::atomic<uint32_t> deviceError_{0};
};

// The device of an index, or null above 7.
Device *device(uint32_t index);

// Module unload with no call under way: stops every device and frees the records, unless a
// device thread is still running.
void releaseDevices();

} // namespace hostlink

#endif
