// The canbus module through the real chain: BusGate loads libcanbus.so (device type 22),
// which reaches Qt SerialBus's virtualcan plugin. Each test owns its virtual bus (its own TCP
// port) and its own canbus.ini. The test program itself has no Qt: it is the plain C caller.
#ifndef TST_CANBUS_FIXTURE_H
#define TST_CANBUS_FIXTURE_H

#include "../vcitestutil.h"
#include "vci.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

inline constexpr uint32_t kCanbus = 22;

// The ErrCode bits the module raises: the one list of vci.h.
inline constexpr uint32_t kErrOverflow = VCI_ERR_RX_OVERFLOW;
inline constexpr uint32_t kErrBitRateNotSet = VCI_ERR_BITRATE_NOT_SET;
inline constexpr uint32_t kErrUnsupported = VCI_ERR_UNSUPPORTED;
inline constexpr uint32_t kErrConfig = VCI_ERR_CONFIG;
inline constexpr uint32_t kErrNotOpen = VCI_ERR_NOT_OPEN;
inline constexpr uint32_t kErrPlugin = VCI_ERR_PLUGIN;
inline constexpr uint32_t kErrNoDevice = VCI_ERR_NO_DEVICE;
inline constexpr uint32_t kErrDeviceGone = VCI_ERR_DEVICE_GONE;

// A frame as a peer outside the module saw or sent it.
struct PeerFrame
{
    uint32_t id = 0;
    bool extended = false;
    bool remote = false;
    Bytes data; // for a remote frame: its length code as that many zero bytes
    bool operator==(const PeerFrame &o) const
    {
        return id == o.id && extended == o.extended && remote == o.remote && data == o.data;
    }
};

inline PeerFrame peerOf(const VCI_CAN_OBJ &f)
{
    PeerFrame p;
    p.id = f.ID;
    p.extended = f.ExternFlag != 0;
    p.remote = f.RemoteFlag != 0;
    p.data.assign(f.DataLen, 0);
    if (!p.remote) p.data.assign(f.Data, f.Data + f.DataLen);
    return p;
}

inline std::ostream &operator<<(std::ostream &os, const PeerFrame &p)
{
    os << std::hex << p.id << (p.extended ? "x" : "") << (p.remote ? "r" : "") << "[";
    for (uint8_t b : p.data)
        os << int(b) << ' ';
    return os << "]" << std::dec;
}

// A port on the loopback that nothing listens on now.
inline uint16_t freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

inline int connectLoopback(uint16_t port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Reads one line from fd within timeoutMs; false on timeout or end of file.
inline bool readLine(int fd, std::string &buffer, std::string &line, int timeoutMs)
{
    const auto start = Clock::now();
    for (;;) {
        const auto nl = buffer.find('\n');
        if (nl != std::string::npos) {
            line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            return true;
        }
        const int left = timeoutMs - int(msSince(start));
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, std::size_t(n));
    }
}

// A client of the virtual bus written from the plugin's line protocol alone
// ("canN:<decimal id>#<flags R X>#<hex payload>"), with no Qt and none of our code in it.
class LinePeer
{
public:
    LinePeer(uint16_t port, int channel = 0) : m_channel("can" + std::to_string(channel))
    {
        m_fd = connectLoopback(port);
        if (m_fd >= 0) send("connect:" + m_channel + "\n");
    }
    ~LinePeer()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

    void write(const PeerFrame &f) { send(lineOf(f)); }

    std::string lineOf(const PeerFrame &f) const
    {
        std::string flags;
        if (f.remote) flags += 'R';
        if (f.extended) flags += 'X';
        static const char *hex = "0123456789abcdef";
        std::string payload;
        for (uint8_t b : f.data) {
            payload += hex[b >> 4];
            payload += hex[b & 15];
        }
        return m_channel + ":" + std::to_string(f.id) + "#" + flags + "#" + payload + "\n";
    }

    // Many frames in one stream, written in full: a source faster than any reader.
    bool writeAll(const std::vector<PeerFrame> &frames)
    {
        std::string text;
        for (const PeerFrame &f : frames)
            text += lineOf(f);
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
            if (n <= 0) return false;
            done += std::size_t(n);
        }
        return true;
    }

    // The next frame the bus delivers, or false within timeoutMs.
    bool read(PeerFrame &f, int timeoutMs = 3000)
    {
        std::string line;
        if (!readLine(m_fd, m_buffer, line, timeoutMs)) return false;
        std::istringstream in(line);
        std::string id, flags, payload;
        std::getline(in, id, '#');
        std::getline(in, flags, '#');
        std::getline(in, payload);
        f = PeerFrame{};
        f.id = uint32_t(std::stoul(id));
        f.remote = flags.find('R') != std::string::npos;
        f.extended = flags.find('X') != std::string::npos;
        for (std::size_t i = 0; i + 1 < payload.size(); i += 2)
            f.data.push_back(uint8_t(std::stoul(payload.substr(i, 2), nullptr, 16)));
        return true;
    }

private:
    void send(const std::string &s) { (void)!::write(m_fd, s.data(), s.size()); }
    int m_fd = -1;
    std::string m_channel;
    std::string m_buffer;
};

// Qt's own canbusutil listening on a virtual bus (and, being first there, serving it).
class Canbusutil
{
public:
    explicit Canbusutil(uint16_t port) : m_port(port) {}
    ~Canbusutil() { stop(); }

    bool start()
    {
        int out[2];
        if (::pipe(out) != 0) return false;
        const std::string url = "tcp://127.0.0.1:" + std::to_string(m_port) + "/can0";
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::execl(CANBUSUTIL, CANBUSUTIL, "-l", "virtualcan", url.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
        // Serving once the port takes a connection.
        return eventually(
            [&] {
                const int s = connectLoopback(m_port);
                if (s >= 0) ::close(s);
                return s >= 0;
            },
            10000);
    }

    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_out >= 0) ::close(m_out);
        m_out = -1;
    }

    // The next frame canbusutil prints: "<id>   [<len>]  <bytes>" or "... Remote Request";
    // an identifier of eight hex digits is an extended one.
    bool read(PeerFrame &f, int timeoutMs = 5000)
    {
        std::string line;
        while (readLine(m_out, m_buffer, line, timeoutMs)) {
            std::istringstream in(line);
            std::string id, len;
            if (!(in >> id >> len) || len.size() < 3 || len.front() != '[') continue;
            f = PeerFrame{};
            f.id = uint32_t(std::stoul(id, nullptr, 16));
            f.extended = id.size() == 8;
            const int n = std::stoi(len.substr(1));
            std::string rest;
            std::getline(in, rest);
            if (rest.find("Remote Request") != std::string::npos) {
                f.remote = true;
                f.data.assign(std::size_t(n), 0);
            } else {
                std::istringstream bytes(rest);
                std::string b;
                while (bytes >> b)
                    f.data.push_back(uint8_t(std::stoul(b, nullptr, 16)));
            }
            return true;
        }
        return false;
    }

private:
    uint16_t m_port;
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

class CanbusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/canbus-test-XXXXXX";
        dir = ::mkdtemp(tmpl);
        port = busPort();
        writeIni(defaultIni());
        ::setenv("TRELLMON_CANBUS_INI", (dir / "canbus.ini").c_str(), 1);
    }

    void TearDown() override
    {
        for (uint32_t i = 0; i < 8; ++i)
            VCI_CloseDevice(kCanbus, i);
        std::filesystem::remove_all(dir);
    }

    // The plugin serves one port per process, in the process that first uses it: tests that
    // the module serves share the process's port (ctest runs each test in a process of its own).
    static uint16_t busPort()
    {
        static const uint16_t p = freePort();
        return p;
    }

    // For a test whose bus another process serves.
    void useOwnPort()
    {
        port = freePort();
        writeIni(defaultIni());
    }

    std::string bus(int channel = 0) const
    {
        return "tcp://127.0.0.1:" + std::to_string(port) + "/can" + std::to_string(channel);
    }

    // DEVICE0: two channels on can0 and can1; DEVICE1: a second client on can0.
    std::string defaultIni() const
    {
        return "[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=" + bus(0) + "\nCHANNEL1=" + bus(1) +
               "\n\n[DEVICE1]\nPLUGIN=virtualcan\nCHANNEL0=" + bus(0) + "\n";
    }

    void writeIni(const std::string &text) const { std::ofstream(dir / "canbus.ini") << text; }

    static VCI_INIT_CONFIG config(uint32_t acc = 0, uint32_t mask = 0xFFFFFFFF, bool single = true,
                                  uint8_t mode = 0)
    {
        VCI_INIT_CONFIG c{};
        c.AccCode = acc;
        c.MaskCode = mask;
        c.Filter = single ? 1 : 0;
        c.BTR0 = 0x00;
        c.BTR1 = 0x1C;
        c.Mode = mode;
        return c;
    }

    // Opens a device index and starts the given channels with an open filter.
    void openAndStart(uint32_t index, std::vector<uint32_t> channels = {0})
    {
        ASSERT_EQ(VCI_OpenDevice(kCanbus, index, 0), 1u) << "ErrCode " << std::hex << errCode(index);
        for (uint32_t ch : channels) {
            VCI_INIT_CONFIG c = config();
            ASSERT_EQ(VCI_InitCAN(kCanbus, index, ch, &c), 1u);
            // The virtual bus has no bit rate: the one asked for is not set, and that is said.
            ASSERT_EQ(errCode(index, ch), kErrBitRateNotSet);
            ASSERT_EQ(VCI_StartCAN(kCanbus, index, ch), 1u) << "ErrCode " << std::hex << errCode(index, ch);
        }
    }

    static uint32_t errCode(uint32_t index, uint32_t ch = VCI_DEVICE_CHANNEL)
    {
        VCI_ERR_INFO e{};
        VCI_ReadErrInfo(kCanbus, index, ch, &e);
        return e.ErrCode;
    }

    // Collects frames from a channel until count arrived or timeoutMs passed.
    static std::vector<VCI_CAN_OBJ> receive(uint32_t index, uint32_t ch, std::size_t count,
                                            int timeoutMs = 3000)
    {
        std::vector<VCI_CAN_OBJ> got;
        const auto start = Clock::now();
        while (got.size() < count && msSince(start) < timeoutMs) {
            VCI_CAN_OBJ buf[100];
            const uint32_t n = VCI_Receive(kCanbus, index, ch, buf, 100, 50);
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    // Makes sure the peer is registered on the bus: one frame from it reaches the module.
    static void syncPeer(LinePeer &peer, uint32_t index, uint32_t ch = 0)
    {
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(eventually([&] {
            peer.write(PeerFrame{0x7E, false, false, {0xEE}});
            return !receive(index, ch, 1, 100).empty();
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        VCI_ClearBuffer(kCanbus, index, ch);
    }

    std::filesystem::path dir;
    uint16_t port = 0;
};

#endif
