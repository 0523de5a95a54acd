/*
 * Wraps the POSIX calls behind the adapter's pipes: message-keeping Unix sockets, the folders they
 * live in, and waiting. listenAt makes a non-blocking listener, acceptPeer takes connections from
 * it, and sendMessage and receiveMessage move one message per call, turning errno into an Io
 * value. A Waker's read end among the descriptors given to waitReadable lets another thread end
 * that wait.
 */
#include "platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace hostlinksim::platform {

std::string environment(const char *name)
{
    const char *v = std::getenv(name);
    // Building a string from a null pointer is undefined, so an unset variable becomes an empty
    // string and looks the same as one set to nothing.
    return v ? std::string(v) : std::string();
}

uint32_t userId()
{
    return static_cast<uint32_t>(geteuid());
}

std::string makeFolder(const std::string &path, unsigned mode, bool *created)
{
    if (created) *created = false;
    if (path.empty()) return "empty folder path";
    // Parents first; a folder that another thread or process creates meanwhile is fine.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        // The search starts past a leading slash: "/tmp/a/b" gives the parents "/tmp" and
        // "/tmp/a", and the last part is made below with the caller's mode.
        const std::string parent = path.substr(0, pos);
        if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot create " + parent + ": " + std::strerror(errno);
    }
    if (mkdir(path.c_str(), mode) == 0) {
        if (created) *created = true;
    } else if (errno != EEXIST) {
        return "cannot create " + path + ": " + std::strerror(errno);
    }
    struct stat st
    {
    };
    // lstat does not follow a symbolic link in the last part of the path, so a link there is
    // refused as not a folder.
    if (lstat(path.c_str(), &st) != 0) return "cannot inspect " + path + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
    if (st.st_uid != geteuid()) return path + " belongs to another user";
    return {};
}

bool removeFolder(const std::string &path)
{
    return rmdir(path.c_str()) == 0;
}

void removeFile(const std::string &path)
{
    unlink(path.c_str());
}

int listenAt(const std::string &path, std::string *error)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The terminating null must fit too: with Linux's 108-byte sun_path, 107 bytes pass and 108
    // are refused.
    if (path.size() >= sizeof addr.sun_path) {
        if (error) *error = "socket path too long (" + std::to_string(path.size()) + " bytes): " + path;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (error) *error = std::string("cannot create socket: ") + std::strerror(errno);
        return -1;
    }
    // A socket file that nobody serves was left by a crashed run and may go; one that answers
    // belongs to a live provider and is not taken over.
    const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (probe >= 0) {
        const bool served = connect(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        close(probe);
        if (served) {
            if (error) *error = path + " is served by another provider already";
            close(fd);
            return -1;
        }
    }
    // bind fails if the name exists, even when nobody listens there, so the stale file has to go
    // first.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
        if (error) *error = "cannot listen at " + path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

int acceptPeer(int listener)
{
    for (;;) {
        // On Linux the new descriptor does not inherit the listener's non-blocking mode, so
        // sendMessage can choose between blocking and not on each call.
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
            (cred.uid != geteuid() && cred.uid != 0)) {
            close(fd);
            // Go on to the next pending connection, so that a refused peer does not hide one
            // queued behind it.
            continue;
        }
        return fd;
    }
}

Io sendMessage(int fd, const void *data, size_t size, bool wait)
{
    for (;;) {
        // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and by default end
        // the process; this way it comes back as EPIPE.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT));
        if (n >= 0) return Io::Ok;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Io::Again;
        if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) return Io::Closed;
        return Io::Error;
    }
}

Io receiveMessage(int fd, void *buffer, size_t capacity, size_t *got)
{
    for (;;) {
        // A message longer than capacity is cut and its rest discarded, so the buffer must hold
        // the largest one expected.
        const ssize_t n = recv(fd, buffer, capacity, MSG_DONTWAIT);
        if (n > 0) {
            *got = static_cast<size_t>(n);
            return Io::Ok;
        }
        // An empty message also reads as 0 and so counts as the end of the connection.
        if (n == 0) return Io::Closed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Io::Again;
        if (errno == ECONNRESET || errno == ENOTCONN || errno == EPIPE) return Io::Closed;
        return Io::Error;
    }
}

void shutdownBoth(int fd)
{
    // The descriptor number stays taken until closeFd, so a thread still using it cannot land on a
    // reused one.
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

void closeFd(int fd)
{
    if (fd >= 0) close(fd);
}

void waitReadable(std::vector<Watch> &watches, int timeoutMs)
{
    std::vector<pollfd> fds(watches.size());
    for (size_t i = 0; i < watches.size(); ++i)
        fds[i] = pollfd{watches[i].fd, POLLIN, 0};
    int r;
    do {
        // A signal restarts the wait with the full time-out.
        r = poll(fds.data(), fds.size(), timeoutMs);
    } while (r < 0 && errno == EINTR);
    // Hang-ups and errors count as ready, so that the reader goes on to find them; after a
    // time-out or a failed poll each flag is false.
    for (size_t i = 0; i < watches.size(); ++i)
        watches[i].ready = r > 0 && fds[i].revents != 0;
}

Waker::Waker()
{
    int p[2];
    // Both ends are non-blocking: wake must not stall on a full pipe, and drain must stop at an
    // empty one.
    if (pipe2(p, O_CLOEXEC | O_NONBLOCK) == 0) {
        readFd_ = p[0];
        writeFd_ = p[1];
    }
}

Waker::~Waker()
{
    closeFd(readFd_);
    closeFd(writeFd_);
}

void Waker::wake()
{
    const char c = 1;
    // The result can be ignored when the pipe is full, as the bytes already in it make the read
    // end readable.
    [[maybe_unused]] ssize_t n = write(writeFd_, &c, 1);
}

void Waker::drain()
{
    char buf[64];
    // Takes out the bytes of several wakes at once, so they end in a single round of the waiting
    // thread.
    while (read(readFd_, buf, sizeof buf) > 0) {
    }
}

} // namespace hostlinksim::platform
