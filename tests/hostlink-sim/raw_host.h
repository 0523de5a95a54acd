// A host that talks to an emulated adapter with raw sockets, byte for byte, so that the adapter's
// side of the protocol is checked without any host library in between.
#ifndef TESTS_HOSTLINKSIM_RAW_HOST_H
#define TESTS_HOSTLINKSIM_RAW_HOST_H

#include <hostlinksim/bus.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline int connectPipe(const std::string &path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class RawHost
{
public:
    explicit RawHost(const std::string &folder)
    {
        for (int i = 0; i < 4; ++i)
            fd[i] = connectPipe(folder + "/PIPE0" + std::to_string(i));
    }
    ~RawHost()
    {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    RawHost(const RawHost &) = delete;
    RawHost &operator=(const RawHost &) = delete;

    bool connected() const { return fd[0] >= 0 && fd[1] >= 0 && fd[2] >= 0 && fd[3] >= 0; }

    bool send(int pipe, const Bytes &message)
    {
        return ::send(fd[pipe], message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size());
    }

    // One message of the pipe, or nothing within the time; an empty vector on end of file.
    std::optional<Bytes> read(int pipe, int timeoutMs)
    {
        pollfd p{fd[pipe], POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
        Bytes buffer(2048);
        const ssize_t n = recv(fd[pipe], buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0) return errno == ECONNRESET ? std::optional<Bytes>(Bytes{}) : std::nullopt;
        buffer.resize(size_t(n));
        return buffer;
    }

    // Sends a command and returns the next packet on pipe 0 (empty optional: none in time).
    std::optional<Bytes> command(const Bytes &cmd, int timeoutMs = 2000)
    {
        if (!send(1, cmd)) return std::nullopt;
        return read(0, timeoutMs);
    }

    // Collects received records until count have come or the time is over.
    std::vector<hostlinksim::Record> records(size_t count, int timeoutMs = 3000)
    {
        std::vector<hostlinksim::Record> out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const auto m = read(2, int(left.count()));
            if (!m || m->empty()) break;
            for (size_t i = 0; i + 19 <= m->size(); i += 19) {
                hostlinksim::Record r;
                std::copy(m->begin() + i, m->begin() + i + 19, r.begin());
                out.push_back(r);
            }
        }
        return out;
    }

    // Everything that arrives on pipe 2 within a quiet period.
    std::vector<hostlinksim::Record> drain(int quietMs = 150) { return records(1u << 30, quietMs); }

    int fd[4] = {-1, -1, -1, -1};
};

// Command helpers with the host's exact bytes.
inline Bytes cmdTiming(int ch, bool listenOnly, uint8_t btr0, uint8_t btr1)
{
    return {0x12, 0x03, 0x04, 0x00, uint8_t((listenOnly ? 0x80 : 0) + (ch << 4)), btr0, btr1};
}
inline Bytes cmdFilter(int ch, bool single, uint32_t acc, uint32_t mask)
{
    return {0x12,
            0x04,
            0x0A,
            0x00,
            uint8_t((single ? 0x40 : 0) + (ch << 4)),
            uint8_t(acc >> 24),
            uint8_t(acc >> 16),
            uint8_t(acc >> 8),
            uint8_t(acc),
            uint8_t(mask >> 24),
            uint8_t(mask >> 16),
            uint8_t(mask >> 8),
            uint8_t(mask)};
}
inline Bytes cmdStart(int ch)
{
    return {0x12, 0x0E, 0x02, 0x00, uint8_t(ch << 4)};
}
inline Bytes cmdReset(int ch)
{
    return {0x12, 0x0F, 0x12, 0x00, uint8_t(ch << 4)};
}
inline Bytes withCheck(Bytes cmd)
{
    uint8_t sum = 0;
    for (uint8_t b : cmd)
        sum = uint8_t(sum + b);
    cmd.push_back(uint8_t(-sum));
    return cmd;
}

// A transmit record as the host builds it.
inline Bytes txRecord(int ch, uint32_t id, bool ext, bool rtr, uint8_t sendType, Bytes data)
{
    hostlinksim::BusFrame f;
    f.id = id;
    f.extended = ext;
    f.remote = rtr;
    f.dataLen = uint8_t(data.size());
    for (size_t i = 0; i < data.size() && i < 8; ++i)
        f.data[i] = data[i];
    hostlinksim::Record r = hostlinksim::encodeRecord(f, ch, 0);
    r[5] = sendType;
    return Bytes(r.begin(), r.end());
}

// A fresh device root for one test, removed afterwards.
class TempRoot
{
public:
    TempRoot()
    {
        char tmpl[] = "/tmp/hlsim-XXXXXX";
        const char *p = mkdtemp(tmpl);
        path = p ? p : "";
    }
    ~TempRoot()
    {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

#endif
