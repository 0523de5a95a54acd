// An adapter made of four bare SOCK_SEQPACKET listeners, for answers the emulator would never
// give: it answers every command at once (firmware 0x0102, so transmits wait for acks) and
// sends whatever the test scripts on the other pipes.
#ifndef TST_HOSTLINK_RAW_ADAPTER_H
#define TST_HOSTLINK_RAW_ADAPTER_H

#include "hostlinksim/simulator.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

class RawAdapter
{
public:
    using Bytes = std::vector<uint8_t>;
    // Called with every packet the host writes on pipe 3; runs on the adapter's thread.
    using TransmitHandler = std::function<void(RawAdapter &, const Bytes &)>;

    RawAdapter(const std::string &root, const std::string &name, int backlog = 8)
    {
        folder_ = root + "/" + hostlinksim::kInterfaceClass + "/" + name;
        std::filesystem::create_directories(folder_);
        for (int i = 0; i < 4; ++i) listeners_[i] = listenOn(folder_ + "/PIPE0" + std::to_string(i), backlog);
    }
    ~RawAdapter()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : listeners_) if (fd >= 0) ::close(fd);
        for (int fd : host_) if (fd >= 0) ::close(fd);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    RawAdapter(const RawAdapter &) = delete;
    RawAdapter &operator=(const RawAdapter &) = delete;

    const std::string &folder() const { return folder_; }
    int listener(int pipe) const { return listeners_[pipe]; }

    // Serves the host from a thread of its own: takes its connections, answers commands.
    void serve(TransmitHandler onTransmit = {})
    {
        onTransmit_ = std::move(onTransmit);
        thread_ = std::thread([this] { run(); });
    }

    bool connected() const { return connected_; }

    // Sends one message on a pipe of the host's connection (0 answers, 2 receive records).
    bool send(int pipe, const Bytes &message)
    {
        std::lock_guard<std::mutex> g(sendLock_);
        return host_[pipe] >= 0 &&
               ::send(host_[pipe], message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size());
    }
    // Sends a message after delayMs; only from the transmit handler (the adapter's thread).
    void sendLater(int pipe, const Bytes &message, int delayMs)
    {
        later_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), pipe, message});
    }
    void hangUp(int pipe)
    {
        std::lock_guard<std::mutex> g(sendLock_);
        ::shutdown(host_[pipe], SHUT_RDWR);
    }

    static Bytes ack(uint8_t channel, uint8_t accepted)
    {
        Bytes a(16, 0);
        a[0] = 0x13, a[1] = channel, a[2] = accepted;
        return a;
    }

private:
    static int listenOn(const std::string &path, int backlog)
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        path.copy(addr.sun_path, sizeof addr.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0)
            return -1;
        return fd;
    }

    // A connection hung up at once is an enumeration's trial; the last one still open is the host's.
    static bool hungUp(int fd)
    {
        pollfd p{fd, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP));
    }

    void run()
    {
        uint8_t buffer[256];
        while (!stop_) {
            for (auto it = later_.begin(); it != later_.end();) {
                if (it->due > std::chrono::steady_clock::now()) {
                    ++it;
                    continue;
                }
                send(it->pipe, it->message);
                it = later_.erase(it);
            }
            std::vector<pollfd> fds;
            for (int i = 0; i < 4; ++i) fds.push_back({listeners_[i], POLLIN, 0});
            for (int i : {1, 3}) if (host_[i] >= 0) fds.push_back({host_[i], POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
            for (int i = 0; i < 4; ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                const int fd = ::accept4(listeners_[i], nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (hungUp(fd)) {
                    ::close(fd);
                    continue;
                }
                std::lock_guard<std::mutex> g(sendLock_);
                if (host_[i] >= 0) ::close(host_[i]);
                host_[i] = fd;
            }
            connected_ = host_[0] >= 0 && host_[1] >= 0 && host_[2] >= 0 && host_[3] >= 0;
            for (std::size_t k = 4; k < fds.size(); ++k) {
                if (!(fds[k].revents & POLLIN)) continue;
                const ssize_t n = ::recv(fds[k].fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n <= 0) continue;
                const Bytes message(buffer, buffer + n);
                if (fds[k].fd == host_[1] && n >= 2) {
                    Bytes a(16, 0);
                    a[0] = 0x12, a[1] = message[1], a[2] = 0x83; // ok, two data bytes
                    if (message[1] == 0x12) a[4] = 0x02, a[5] = 0x01; // firmware 0x0102
                    if (message[1] == 0x13) a[4] = 2;               // two channels
                    send(0, a);
                } else if (fds[k].fd == host_[3] && onTransmit_) {
                    onTransmit_(*this, message);
                }
            }
        }
    }

    std::string folder_;
    int listeners_[4] = {-1, -1, -1, -1};
    int host_[4] = {-1, -1, -1, -1};
    std::mutex sendLock_;
    std::atomic<bool> stop_{false}, connected_{false};
    TransmitHandler onTransmit_;
    struct Later
    {
        std::chrono::steady_clock::time_point due;
        int pipe;
        Bytes message;
    };
    std::vector<Later> later_;
    std::thread thread_;
};

#endif
