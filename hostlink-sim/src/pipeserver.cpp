#include "pipeserver.h"

#include <algorithm>
#include <stdexcept>

namespace hostlinksim {

namespace {

constexpr size_t kRecordSize = 19;
constexpr size_t kRecordsPerMessage = 64;

} // namespace

PipeServer::PipeServer(std::string folder, size_t fifoLimit, std::mutex &lock,
                       std::condition_variable &changed)
    : folder_(std::move(folder)), fifoLimit_(std::max<size_t>(1, fifoLimit)), m_(lock), cv_(changed)
{
}

PipeServer::~PipeServer()
{
    stop();
    closeListeners();
}

void PipeServer::listen()
{
    for (int pipe = 0; pipe < 4; ++pipe) {
        std::string error;
        listeners_[pipe] = platform::listenAt(folder_ + "/" + pipeName(pipe), &error);
        if (listeners_[pipe] < 0) {
            closeListeners();
            for (int made = 0; made < pipe; ++made)
                platform::removeFile(folder_ + "/" + pipeName(made));
            platform::removeFolder(folder_);
            throw std::runtime_error("hostlink-sim: " + error);
        }
    }
}

void PipeServer::start(Host &host)
{
    readThread_ = std::thread([this, &host] { readLoop(host); });
    writeThread_ = std::thread([this] { writeLoop(); });
}

void PipeServer::stop()
{
    {
        std::lock_guard<std::mutex> lk(m_);
        stopping_ = true;
    }
    waker_.wake();
    cv_.notify_all();
    if (readThread_.joinable()) readThread_.join();
    if (writeThread_.joinable()) writeThread_.join();
}

void PipeServer::setUnplugAt(Clock::time_point when)
{
    unplugAt_ = when;
    hasUnplugAt_ = true;
}

bool PipeServer::push(const Record &record)
{
    tellOverruns();
    if (pending_.size() >= fifoLimit_) {
        const size_t ch = (record[6] >> 4) & 3;
        if (untold_[ch] == 0)
            firstUntoldStamp_[ch] = uint32_t(record[0]) | uint32_t(record[1]) << 8 |
                                    uint32_t(record[2]) << 16 | uint32_t(record[3]) << 24;
        ++untold_[ch];
        ++lost_[ch];
        ++lostRecords_;
        return false;
    }
    pending_.push_back(record);
    cv_.notify_all();
    return true;
}

// The overrun record goes in the first free place after the loss, so the host sees it between
// the last frame before the gap and the first after it.
void PipeServer::tellOverruns()
{
    for (size_t ch = 0; ch < untold_.size(); ++ch) {
        if (untold_[ch] == 0 || pending_.size() >= fifoLimit_) continue;
        const uint32_t count = uint32_t(std::min<uint64_t>(untold_[ch], 0xFFFFFFFF));
        Record r{};
        const uint32_t stamp = firstUntoldStamp_[ch];
        for (int i = 0; i < 4; ++i) {
            r[size_t(i)] = uint8_t(stamp >> (8 * i));
            r[size_t(11 + i)] = uint8_t(count >> (8 * i));
        }
        r[4] = kOverrunRecord;
        r[6] = uint8_t(ch << 4);
        pending_.push_back(r);
        untold_[ch] -= count;
        cv_.notify_all();
    }
}

void PipeServer::sendAnswer(const AnswerPacket &packet, std::chrono::milliseconds delay)
{
    if (delay.count() > 0)
        delayed_.push_back({Clock::now() + delay, packet});
    else
        sendAnswerNow(packet);
}

void PipeServer::sendAnswerNow(const AnswerPacket &packet)
{
    // Every open answer connection gets it: a trial connection closes at once anyway, and a
    // host that reconnected is served even before its old connection's hang-up is seen.
    for (const ConnectionPtr &c : connections_) {
        if (c->pipe != 0 || c->dead) continue;
        const platform::Io r = platform::sendMessage(c->fd, packet.data(), packet.size(), false);
        if (r == platform::Io::Closed || r == platform::Io::Error) c->dead = true;
    }
}

void PipeServer::closeListeners()
{
    for (int &fd : listeners_) {
        platform::closeFd(fd);
        fd = -1;
    }
}

// Removes what the host can see; ends every connection.
void PipeServer::teardown()
{
    if (unplugged_) return;
    unplugged_ = true;
    // Connections still waiting to be accepted are ended like the others.
    for (int fd : listeners_)
        for (int peer; (peer = platform::acceptPeer(fd)) >= 0;) {
            platform::shutdownBoth(peer);
            platform::closeFd(peer);
        }
    closeListeners();
    for (int pipe = 0; pipe < 4; ++pipe)
        platform::removeFile(folder_ + "/" + pipeName(pipe));
    platform::removeFolder(folder_);
    for (const ConnectionPtr &c : connections_)
        platform::shutdownBoth(c->fd);
    connections_.clear();
    delayed_.clear();
    cv_.notify_all();
}

void PipeServer::readLoop(Host &host)
{
    std::vector<uint8_t> buffer(4096);
    std::vector<platform::Watch> watches;
    std::vector<ConnectionPtr> watched;
    for (;;) {
        int timeout = -1;
        {
            std::unique_lock<std::mutex> lk(m_);
            if (stopping_) break;
            const auto now = Clock::now();
            if (hasUnplugAt_ && now >= unplugAt_) break;
            const bool stalled = now < pausedUntil_;
            // Delayed answers that are due; a stalled adapter holds them back.
            while (!stalled && !delayed_.empty() && delayed_.front().due <= now) {
                sendAnswerNow(delayed_.front().packet);
                delayed_.pop_front();
            }
            auto until = [&](Clock::time_point t) {
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - now).count();
                const int v = static_cast<int>(std::clamp<long long>(ms, 0, 60000));
                timeout = timeout < 0 ? v : std::min(timeout, v);
            };
            if (!delayed_.empty()) until(delayed_.front().due);
            if (hasUnplugAt_) until(unplugAt_);
            if (stalled) until(pausedUntil_);

            watches.clear();
            watched.clear();
            watches.push_back({waker_.fd(), false});
            for (int fd : listeners_)
                watches.push_back({fd, false});
            for (const ConnectionPtr &c : connections_) {
                // What the host writes while stalled stays in the pipe until the stall ends.
                if (stalled && (c->pipe == 1 || c->pipe == 3)) continue;
                watches.push_back({c->fd, false});
                watched.push_back(c);
            }
        }

        platform::waitReadable(watches, timeout);
        if (watches[0].ready) waker_.drain();

        std::unique_lock<std::mutex> lk(m_);
        if (stopping_) break;
        // Read, then accept: a connection accepted now is read from in the next round, and
        // the host connects its answer pipe before it sends a command, so the answer pipe
        // is always known by the time a command is answered.
        for (size_t i = 0; i < watched.size(); ++i) {
            if (!watches[5 + i].ready) continue;
            Connection &c = *watched[i];
            // A message may have just begun a stall (or a test did): take nothing more.
            const bool fromHost = c.pipe == 1 || c.pipe == 3;
            for (int n = 0; n < 64 && !c.dead && !(fromHost && Clock::now() < pausedUntil_); ++n) {
                size_t got = 0;
                const platform::Io r = platform::receiveMessage(c.fd, buffer.data(), buffer.size(), &got);
                if (r == platform::Io::Again) break;
                if (r != platform::Io::Ok) {
                    c.dead = true;
                    break;
                }
                // Anything the host writes to an adapter-to-host pipe is ignored.
                if (c.pipe == 1 || c.pipe == 3) host.message(c.pipe, buffer.data(), got);
            }
        }
        bool anyListener = false;
        for (int pipe = 0; pipe < 4; ++pipe)
            anyListener = anyListener || watches[1 + pipe].ready;
        if (anyListener) {
            for (int pipe = 0; pipe < 4; ++pipe) {
                for (;;) {
                    const int fd = platform::acceptPeer(listeners_[pipe]);
                    if (fd < 0) break;
                    connections_.push_back(std::make_shared<Connection>(fd, pipe));
                }
            }
        }
        const auto before = connections_.size();
        connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                          [](const ConnectionPtr &c) {
                                              if (c->dead) platform::shutdownBoth(c->fd);
                                              return bool(c->dead);
                                          }),
                           connections_.end());
        if (anyListener || before != connections_.size()) cv_.notify_all();
    }
    std::lock_guard<std::mutex> lk(m_);
    stopping_ = true;
    teardown();
}

// The oldest live connection of a pipe: a trial connection made later does not take over.
ConnectionPtr PipeServer::primary(int pipe) const
{
    for (const ConnectionPtr &c : connections_)
        if (c->pipe == pipe && !c->dead) return c;
    return nullptr;
}

// Sends received records to the host, up to 64 a message, blocking while the host's socket
// is full; meanwhile the bus goes on and the receive FIFO drops what it cannot hold.
void PipeServer::writeLoop()
{
    std::vector<uint8_t> message(kRecordsPerMessage * kRecordSize);
    std::unique_lock<std::mutex> lk(m_);
    while (!stopping_) {
        ConnectionPtr conn = primary(2);
        if (!conn || pending_.empty()) {
            cv_.wait_for(lk, std::chrono::milliseconds(100));
            continue;
        }
        const size_t n = std::min(pending_.size(), kRecordsPerMessage);
        for (size_t i = 0; i < n; ++i) {
            std::copy(pending_.front().begin(), pending_.front().end(), message.data() + i * kRecordSize);
            pending_.pop_front();
        }
        tellOverruns();
        if (pending_.empty()) cv_.notify_all(); // an unlimited flood refills the FIFO
        lk.unlock();
        const platform::Io r = platform::sendMessage(conn->fd, message.data(), n * kRecordSize, true);
        if (r != platform::Io::Ok) {
            conn->dead = true;
            waker_.wake();
        }
        conn.reset();
        lk.lock();
    }
}

} // namespace hostlinksim
