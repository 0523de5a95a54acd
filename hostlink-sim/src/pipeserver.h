// hostlink-sim: the adapter's four pipes. Listens at PIPE00..PIPE03 in the adapter folder, accepts
// the host's connections, reads commands (pipe 1) and transmit packets (pipe 3) and hands them to
// the adapter, sends answers (pipe 0) and the receive FIFO's records (pipe 2). Two threads: one
// waits on every descriptor, one writes records, so that a host that does not read blocks only
// the writer while the bus goes on and the FIFO drops what it cannot hold.
//
// The server shares the adapter's lock: the adapter is called with it held, and every member
// function below but start, stop and wake expects it held.
#ifndef HOSTLINKSIM_PIPESERVER_H
#define HOSTLINKSIM_PIPESERVER_H

#include "connection.h"
#include "hostlinksim/bus.h"
#include "hostlinksim/commandprotocol.h"
#include "platform.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hostlinksim {

class PipeServer
{
public:
    using Clock = std::chrono::steady_clock;

    class Host
    {
    public:
        virtual ~Host() = default;
        // A message the host wrote to pipe 1 or 3.
        virtual void message(int pipe, const uint8_t *data, size_t size) = 0;
    };

    // fifoLimit: records waiting for the host beyond which frames are dropped.
    PipeServer(std::string folder, size_t fifoLimit, std::mutex &lock, std::condition_variable &changed);
    ~PipeServer();
    PipeServer(const PipeServer &) = delete;
    PipeServer &operator=(const PipeServer &) = delete;

    // Listens at the four pipes; on failure removes what it made and the folder and throws
    // std::runtime_error. Lock not needed (no thread runs yet).
    void listen();
    // Starts the threads; host is called with the lock held.
    void start(Host &host);
    // Ends serving and joins the threads (lock not held). Idempotent.
    void stop();
    // Wakes the reading thread, to look at a new unplug time.
    void wake() { waker_.wake(); }

    bool stopping() const { return stopping_; }
    bool unplugged() const { return unplugged_; }
    void setUnplugAt(Clock::time_point when);
    // Until then nothing is taken from pipes 1 and 3 and no answer goes out (a stalled adapter).
    void pauseUntil(Clock::time_point when) { pausedUntil_ = when; }

    // An answer or acknowledgement for pipe 0, now or after the delay.
    void sendAnswer(const AnswerPacket &packet, std::chrono::milliseconds delay = {});
    // A record for pipe 2; false, and counted as lost, when the FIFO is full. The loss is told
    // to the host by an overrun record as soon as the FIFO has room again.
    bool push(const Record &record);
    size_t pending() const { return pending_.size(); }
    uint64_t lostRecords() const { return lostRecords_; }
    uint64_t lostRecords(int channel) const { return lost_[size_t(channel) & 3]; }
    int connections() const { return static_cast<int>(connections_.size()); }

private:
    struct DelayedAnswer
    {
        Clock::time_point due;
        AnswerPacket packet;
    };

    void readLoop(Host &host);
    void writeLoop();
    void sendAnswerNow(const AnswerPacket &packet);
    // Queues an overrun record for each channel with untold losses, while the FIFO has room.
    void tellOverruns();
    void closeListeners();
    void teardown();
    ConnectionPtr primary(int pipe) const;

    const std::string folder_;
    const size_t fifoLimit_;
    std::mutex &m_;
    std::condition_variable &cv_;
    platform::Waker waker_;
    bool stopping_ = false;
    bool unplugged_ = false;
    bool hasUnplugAt_ = false;
    Clock::time_point unplugAt_;
    Clock::time_point pausedUntil_{};

    int listeners_[4] = {-1, -1, -1, -1};
    std::vector<ConnectionPtr> connections_;
    std::deque<DelayedAnswer> delayed_;
    std::deque<Record> pending_;
    uint64_t lostRecords_ = 0;
    // Per channel (information byte bits 4-5): records lost in all, lost since the last overrun
    // record, and the time stamp of the first of those.
    std::array<uint64_t, 4> lost_{};
    std::array<uint64_t, 4> untold_{};
    std::array<uint32_t, 4> firstUntoldStamp_{};

    std::thread readThread_, writeThread_;
};

} // namespace hostlinksim

#endif
