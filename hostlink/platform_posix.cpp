// POSIX side of the platform layer: adapters are folders under the device root, their pipes
// Unix-domain SOCK_SEQPACKET sockets, the per-index lock an flock()ed file.
#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace hostlink::os {

namespace {

constexpr std::size_t kMaxAdapters = 8;

bool makeDirs(const std::string &path)
{
    std::string part;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        part = path.substr(0, pos);
        if (part.empty()) continue;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Only a root folder of our own is trusted: whoever can write into it can pose as an adapter.
bool rootIsOurs(const std::string &root)
{
    struct stat st;
    return ::lstat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool socketAddress(const std::string &path, sockaddr_un &addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Connects without ever blocking in connect(): a listener whose backlog is full (a hung
// provider) refuses at once, and is retried until waitMs has passed.
Pipe connectTo(const std::string &path, int waitMs)
{
    sockaddr_un addr;
    if (!socketAddress(path, addr)) return kNoPipe;
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return kNoPipe;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) break;
        if (errno != EINTR && (errno != EAGAIN || std::chrono::steady_clock::now() >= deadline)) {
            ::close(fd);
            return kNoPipe;
        }
        if (errno == EAGAIN) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The reads block (with poll where they have a limit); the writes pass MSG_DONTWAIT.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return kNoPipe;
    }
    return fd;
}

int lockFile(int fd, bool *held)
{
    if (held) *held = false;
    if (fd < 0) return kNoLock;
    // A lock taken on a descriptor of its own conflicts with any other descriptor of the same
    // file, so a second opener in this process fails just like one in another process.
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (held) *held = errno == EWOULDBLOCK;
        ::close(fd);
        return kNoLock;
    }
    return fd;
}

} // namespace

std::string deviceRoot()
{
    if (const char *root = std::getenv("HOSTLINK_DEVICE_ROOT"); root && *root) return root;
    if (const char *run = std::getenv("XDG_RUNTIME_DIR"); run && *run) return std::string(run) + "/hostlink";
    return "/tmp/hostlink-" + std::to_string(::getuid());
}

bool enumerateAdapters(std::vector<std::string> &paths)
{
    paths.clear();
    try {
        const std::string root = deviceRoot();
        const std::string classDir = root + "/" + kInterfaceClass;
        std::vector<std::string> names;
        DIR *dir = rootIsOurs(root) ? ::opendir(classDir.c_str()) : nullptr;
        if (dir) {
            while (dirent *e = ::readdir(dir)) {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
                const std::string full = classDir + "/" + e->d_name;
                struct stat st;
                if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) names.emplace_back(e->d_name);
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end()); // std::string compares bytes as unsigned char
        if (names.size() > kMaxAdapters) names.resize(kMaxAdapters);
        for (const auto &name : names) {
            std::string path = classDir + "/" + name;
            // Trial open: connect and hang up at once; whether it works does not matter.
            closePipe(connectTo(path + "/PIPE00", 0));
            paths.push_back(std::move(path));
        }
    } catch (const std::bad_alloc &) {
        paths.clear();
        return false;
    }
    return true;
}

Pipe openPipe(const std::string &interfacePath, int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "/PIPE%02d", number);
    return connectTo(interfacePath + name, kConnectWaitMs);
}

long readPipe(Pipe pipe, void *buffer, std::size_t size, int timeoutMs)
{
    if (pipe < 0) return kReadFailed;
    // A wait of 0 is one non-blocking receive: no poll, so a drain costs a call per message.
    const int flags = timeoutMs == 0 ? MSG_DONTWAIT : 0;
    if (timeoutMs > 0) {
        pollfd p{pipe, POLLIN, 0};
        int rc;
        do {
            rc = ::poll(&p, 1, timeoutMs);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) return kReadFailed;
        if (rc == 0) return kReadTimedOut;
    }
    for (;;) {
        ssize_t n = ::recv(pipe, buffer, size, flags);
        if (n > 0) return static_cast<long>(n);
        if (n == 0) {
            // An empty message and the end of the connection both read as 0 bytes; only a
            // hang-up (the adapter's, or our own cancel) shows on poll.
            pollfd p{pipe, POLLRDHUP, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)))
                return kReadClosed;
            return 0;
        }
        if (errno == EINTR) continue;
        if (flags && (errno == EAGAIN || errno == EWOULDBLOCK)) return kReadTimedOut;
        return kReadFailed;
    }
}

long readPipeWaiting(Pipe pipe, void *buffers, std::size_t size, std::size_t *sizes, std::size_t count)
{
    if (pipe < 0) return kReadFailed;
    count = std::min(count, kMaxWaitingRead);
    mmsghdr msgs[kMaxWaitingRead];
    iovec iov[kMaxWaitingRead];
    std::memset(msgs, 0, sizeof msgs);
    for (std::size_t i = 0; i < count; ++i) {
        iov[i] = {static_cast<char *>(buffers) + i * size, size};
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    int n;
    do {
        n = ::recvmmsg(pipe, msgs, static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : kReadFailed;
    for (int i = 0; i < n; ++i) {
        sizes[i] = msgs[i].msg_len;
        // As in readPipe: an empty message, or the end of the connection.
        if (sizes[i] == 0) {
            pollfd p{pipe, POLLRDHUP, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)))
                return i > 0 ? i : kReadClosed;
        }
    }
    return n;
}

std::size_t writePipe(Pipe pipe, const void *data, std::size_t size, int timeoutMs)
{
    if (pipe < 0) return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        ssize_t n = ::send(pipe, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) return 0;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) return 0;
        pollfd p{pipe, POLLOUT, 0};
        int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc < 0 && errno != EINTR) return 0;
        if (rc > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return 0;
    }
}

void cancelPipe(Pipe pipe)
{
    if (pipe >= 0) ::shutdown(pipe, SHUT_RDWR);
}

void closePipe(Pipe pipe)
{
    if (pipe >= 0) ::close(pipe);
}

IndexLock lockIndex(int index, bool *held)
{
    if (held) *held = false;
    const std::string root = deviceRoot();
    if (!makeDirs(root)) return kNoLock;
    char name[32];
    std::snprintf(name, sizeof name, "/HUXHOSTLINK%d.lock", index);
    const std::string path = root + name;
    return lockFile(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600), held);
}

IndexLock lockAdapter(const std::string &interfacePath, bool *held)
{
    // The folder is the adapter: its lock goes with it when the adapter is unplugged.
    return lockFile(::open(interfacePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW), held);
}

void unlockIndex(IndexLock lock)
{
    if (lock >= 0) ::close(lock); // drops the flock
}

void raiseThreadPriority()
{
    // Above normal for a time-shared thread is one nice step up; needs CAP_SYS_NICE or a
    // raised RLIMIT_NICE, and is simply skipped without.
    const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (nice == -1 && errno != 0) return;
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice - 1);
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void sleepUntil(std::chrono::steady_clock::time_point until)
{
    std::this_thread::sleep_until(until);
}

void nameThread(const char *name)
{
    (void)::pthread_setname_np(::pthread_self(), name);
}

} // namespace hostlink::os
