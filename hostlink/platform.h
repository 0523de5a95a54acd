// The one door between hostlink and the operating system. Everything that touches files,
// sockets, locks or scheduling goes through here, so another platform only replaces
// platform_posix.cpp. Nothing else in hostlink includes an OS header.
#ifndef HOSTLINK_PLATFORM_H
#define HOSTLINK_PLATFORM_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace hostlink::os {

// A connection to one of an adapter's four pipes.
using Pipe = int;
inline constexpr Pipe kNoPipe = -1;

// A held cross-process lock of one device index, or of one adapter.
using IndexLock = int;
inline constexpr IndexLock kNoLock = -1;

// What readPipe returns besides a message's byte count (which may be 0: an empty message).
inline constexpr long kReadFailed = -1;   // the read failed
inline constexpr long kReadClosed = -2;   // the peer hung up, or the pipe was cancelled
inline constexpr long kReadTimedOut = -3; // nothing arrived within the wait

// Interface class folder the adapters are listed under, below the device root.
inline constexpr const char *kInterfaceClass = "{77F49320-16EF-11D2-AD51-006097B514DD}";

// When: at every enumeration and every open (the root may change between calls).
// Returns: $HOSTLINK_DEVICE_ROOT, else $XDG_RUNTIME_DIR/hostlink, else /tmp/hostlink-<uid>.
// Locks: none needed.
std::string deviceRoot();

// When: each time a pipe is opened, with the slot-table mutex held.
// Returns: false only when the listing cannot be had for lack of memory; otherwise true and
// the interface paths of at most 8 present adapters in ascending byte order of their folder
// names (an absent class folder, or a device root that is not this user's own folder, is an
// empty list). Each listed adapter is connected once for trial and let go at once; whether
// that works does not matter, and a provider that does not accept costs no wait at all.
bool enumerateAdapters(std::vector<std::string> &paths);

// When: VCI_OpenDevice, GUI thread, no hostlink lock held.
// Returns: a connected pipe number `number` (0..3) of the adapter at `interfacePath`, or kNoPipe
// (also when the adapter does not accept the connection within kConnectWaitMs).
inline constexpr int kConnectWaitMs = 50;
Pipe openPipe(const std::string &interfacePath, int number);

// When: the receive thread (pipe 2) and the answer thread (pipe 0), no lock held.
// Waits up to timeoutMs (negative: without limit; 0: takes only a message already there) for
// one message and reads at most `size` bytes of it (the rest of a longer message is discarded).
// Returns: the message's byte count (0 for an empty message); kReadClosed once the adapter hung
// up or the pipe was cancelled; kReadTimedOut when the wait ran out; kReadFailed otherwise.
long readPipe(Pipe pipe, void *buffer, std::size_t size, int timeoutMs);

// When: the receive thread, after a read. Takes up to `count` messages already waiting, in
// one call and without waiting: message i into buffers + i * size (at most `size` bytes of it),
// its byte count into sizes[i]. Returns: the number taken (0 when none waits), or kReadClosed
// or kReadFailed as readPipe does when nothing was taken.
inline constexpr std::size_t kMaxWaitingRead = 32;
long readPipeWaiting(Pipe pipe, void *buffers, std::size_t size, std::size_t *sizes, std::size_t count);

// When: commands (pipe 1) and VCI_Transmit (pipe 3), with the command lock held.
// Writes one message, waiting up to timeoutMs for room. Returns: the bytes written, 0 on
// failure or time-out (nothing of the message has gone out then). The pipe stays usable.
std::size_t writePipe(Pipe pipe, const void *data, std::size_t size, int timeoutMs);

// When: closing a device, the receive thread after a fatal read, module unload; any lock.
// Wakes every thread blocked on the pipe (their reads return 0, writes fail) without
// releasing the descriptor, so nobody can end up using a reused one. Safe on kNoPipe.
void cancelPipe(Pipe pipe);

// When: only once no thread can be using the pipe any more (threads joined, command lock held).
void closePipe(Pipe pipe);

// When: VCI_OpenDevice, GUI thread. Takes the exclusive lock of device index `index`,
// shared by all processes of this user. Returns kNoLock at once if another opener, in this
// or another process, holds it (then *held is set true) or the lock file cannot be made
// (*held false).
IndexLock lockIndex(int index, bool *held = nullptr);

// When: VCI_OpenDevice, GUI thread, after the index lock. Takes the exclusive lock of the
// adapter folder itself, so one adapter is open in one process at most whatever index each
// process knows it by. Returns kNoLock at once if someone else holds it (*held true) or the
// folder cannot be opened (*held false).
IndexLock lockAdapter(const std::string &interfacePath, bool *held = nullptr);

// When: VCI_CloseDevice and a failed open. Releases an index or adapter lock. Safe on kNoLock.
void unlockIndex(IndexLock lock);

// When: first thing in the receive thread. Raises the calling thread above normal priority
// where the system allows; a refusal is silently accepted.
void raiseThreadPriority();

// When: the answer thread after a failed read. Sleeps the calling thread.
void sleepMs(int ms);

// When: the receive thread, gathering transfers between two reads. Sleeps the calling thread
// until `until` (returns at once when it has passed).
void sleepUntil(std::chrono::steady_clock::time_point until);

// When: first thing in each thread of an open device. Names the calling thread for tools that
// list threads (at most 15 characters); a refusal is silently accepted.
void nameThread(const char *name);

// A Win32-style event: manual reset stays set until reset, auto reset lets one waiter through
// and clears itself. Waiters hold no other lock.
class Event
{
public:
    explicit Event(bool manualReset) : manual_(manualReset) {}
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    void set()
    {
        {
            std::lock_guard<std::mutex> g(m_);
            state_.store(true, std::memory_order_release);
        }
        if (manual_)
            cv_.notify_all();
        else
            cv_.notify_one();
    }
    void reset()
    {
        std::lock_guard<std::mutex> g(m_);
        state_.store(false, std::memory_order_release);
    }
    bool isSet() const { return state_.load(std::memory_order_acquire); }
    // Returns true when the event was (or became) set within timeoutMs; negative waits forever.
    bool wait(int timeoutMs);

private:
    const bool manual_;
    std::atomic<bool> state_{false};
    std::mutex m_;
    std::condition_variable cv_;
};

} // namespace hostlink::os

#endif
