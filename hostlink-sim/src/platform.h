// hostlink-sim's operating-system layer: folders, listening sockets, connections, waiting.
// Everything above it is plain C++; this is the one file set that includes OS headers.
#ifndef HOSTLINKSIM_PLATFORM_H
#define HOSTLINKSIM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostlinksim::platform {

enum class Io { Ok, Again, Closed, Error };

// Value of an environment variable, empty when unset.
std::string environment(const char *name);
uint32_t userId();

// Creates the folder (and missing parents) with the given mode. An existing folder must be owned
// by this user, so that no one else can place sockets where ours are looked for. Empty on
// success, else a message; created tells whether this call made the folder itself.
std::string makeFolder(const std::string &path, unsigned mode, bool *created = nullptr);
// Removes an empty folder; false if it is not empty or gone.
bool removeFolder(const std::string &path);
void removeFile(const std::string &path);

// A listening SOCK_SEQPACKET socket bound to path (non-blocking accept). -1 and a message on failure.
int listenAt(const std::string &path, std::string *error);
// Accepts one pending connection as a blocking descriptor; -1 when none is pending. Peers of
// another user (root aside) are turned away.
int acceptPeer(int listener);

// One message. With wait false the call never blocks (Again when the peer's buffer is full).
Io sendMessage(int fd, const void *data, size_t size, bool wait);
// One message without blocking. Closed on end of file; got holds the size of the message.
Io receiveMessage(int fd, void *buffer, size_t capacity, size_t *got);

// Wakes a thread blocked on the connection (reads and writes fail from then on).
void shutdownBoth(int fd);
void closeFd(int fd);

// Waits for descriptors to become readable (or hung up) or for the time-out (-1: none).
struct Watch
{
    int fd = -1;
    bool ready = false;
};
void waitReadable(std::vector<Watch> &watches, int timeoutMs);

// Lets one thread wake another out of waitReadable.
class Waker
{
public:
    Waker();
    ~Waker();
    Waker(const Waker &) = delete;
    Waker &operator=(const Waker &) = delete;
    int fd() const { return readFd_; }
    void wake();
    void drain();

private:
    int readFd_ = -1;
    int writeFd_ = -1;
};

} // namespace hostlinksim::platform

#endif
