// Stand-in for the emulator library while it is not yet on this branch: just enough of the
// adapter side (commands, acknowledgements, a shared bus, faults) for the tests to run.
#include "hostlinksim/simulator.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace hostlinksim {

// Plays the device side of a two-channel adapter over four local sockets per adapter. One thread
// per adapter polls them: packets on pipe 1 go to command() and packets on pipe 3 to transmit(),
// while answers and acknowledgements leave on pipe 0 and receive records on pipe 2. The test's
// calls change or read the same registers, memory, logs and channel state, mostly under one mutex.
// Simulator owns the adapters by name, and destroying one ends its thread and removes its sockets.
std::string defaultDeviceRoot()
{
    // An empty variable counts as unset, so user 1000 then gets /tmp/hostlink-1000.
    if (const char *r = std::getenv("HOSTLINK_DEVICE_ROOT"); r && *r) return r;
    return "/tmp/hostlink-" + std::to_string(getuid());
}

namespace {

// The private helpers from sendTo() to transmit() expect m_ to be held already. It is not
// recursive, so they must not call the public methods that lock it.
class FakeAdapter : public Adapter
{
public:
    FakeAdapter(const std::string &root, const AdapterConfig &cfg) : cfg_(cfg)
    {
        std::string cls = root + "/" + kInterfaceClass;
        // mkdir makes one level at a time, so parents come first; the result is ignored because a
        // level may already exist.
        mkdir(root.c_str(), 0700);
        mkdir(cls.c_str(), 0700);
        dir_ = cls + "/" + cfg.name;
        mkdir(dir_.c_str(), 0700);
        for (int i = 0; i < 4; ++i) {
            char n[16];
            std::snprintf(n, sizeof n, "/PIPE%02d", i);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::string p = dir_ + n;
            std::strcpy(a.sun_path, p.c_str());
            // SOCK_SEQPACKET keeps message boundaries, so one recv in loop() yields one packet and
            // never two joined together.
            listen_[i] = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0);
            bind(listen_[i], (sockaddr *)&a, sizeof a);
            ::listen(listen_[i], 8);
        }
        ::pipe(wake_);
        // Started last, because loop() uses the listeners and the wake pipe from its first round.
        thread_ = std::thread([this] { loop(); });
    }
    ~FakeAdapter() override { unplugNow(); }

    void unplugNow()
    {
        // The exchange lets one caller through, so no descriptor is closed twice.
        if (stop_.exchange(true)) return;
        ::write(wake_[1], "x", 1);
        // Joined before m_ is taken: loop() needs m_ to finish its round, so holding it here would
        // deadlock.
        if (thread_.joinable()) thread_.join();
        std::lock_guard<std::mutex> g(m_);
        for (int i = 0; i < 4; ++i) {
            for (int c : conns_[i])
                close(c);
            conns_[i].clear();
            close(listen_[i]);
            char n[16];
            std::snprintf(n, sizeof n, "/PIPE%02d", i);
            unlink((dir_ + n).c_str());
        }
        // rmdir removes only an empty folder, hence the unlinks above.
        rmdir(dir_.c_str());
        close(wake_[0]);
        close(wake_[1]);
    }

    const AdapterConfig &config() const override { return cfg_; }
    std::string path() const override { return dir_; }
    void setProfile(Profile, double) override {}
    void busFrame(int channel, const BusFrame &f) override
    {
        std::lock_guard<std::mutex> g(m_);
        deliver(channel, f);
    }
    void injectRecord(const std::array<uint8_t, 19> &r) override
    {
        std::lock_guard<std::mutex> g(m_);
        sendTo(2, r.data(), r.size());
    }
    void unplugAfter(std::chrono::milliseconds d) override
    {
        std::lock_guard<std::mutex> g(m_);
        // Only sets a deadline, which loop() compares once a round; the byte written to wake_ ends
        // a poll already waiting.
        unplugAt_ = std::chrono::steady_clock::now() + d;
        unplugSet_ = true;
        ::write(wake_[1], "x", 1);
    }
    void withholdAnswers(bool on) override { withholdAll_ = on; }
    void withholdAnswer(uint8_t c, bool on) override
    {
        std::lock_guard<std::mutex> g(m_);
        withhold_[c] = on;
    }
    void setAnswerDelay(std::chrono::milliseconds d) override { delay_ = d; }
    void withholdAcks(bool on) override { noAcks_ = on; }
    void setAckLimit(int n) override { ackLimit_ = n; }
    ChannelState channelState(int ch) const override
    {
        std::lock_guard<std::mutex> g(m_);
        return ch_[ch];
    }
    std::vector<std::vector<uint8_t>> commands() const override
    {
        std::lock_guard<std::mutex> g(m_);
        return cmds_;
    }
    std::vector<std::vector<uint8_t>> transmitPackets() const override
    {
        std::lock_guard<std::mutex> g(m_);
        return tx_;
    }
    void clearLog() override
    {
        std::lock_guard<std::mutex> g(m_);
        cmds_.clear();
        tx_.clear();
    }
    uint8_t reg(int ch, uint8_t a) const override
    {
        std::lock_guard<std::mutex> g(m_);
        return regs_[ch][a];
    }
    void setReg(int ch, uint8_t a, uint8_t v) override
    {
        std::lock_guard<std::mutex> g(m_);
        regs_[ch][a] = v;
    }
    uint8_t memory(uint16_t a) const override
    {
        std::lock_guard<std::mutex> g(m_);
        return mem_[a];
    }
    void setMemory(uint16_t a, uint8_t v) override
    {
        std::lock_guard<std::mutex> g(m_);
        mem_[a] = v;
    }
    void setLoadCounters(int ch, uint32_t a, uint32_t b) override
    {
        std::lock_guard<std::mutex> g(m_);
        load_[ch][0] = a;
        load_[ch][1] = b;
    }
    uint64_t framesOnBus(int ch) const override { return onBus_[ch]; }
    int connections() const override
    {
        std::lock_guard<std::mutex> g(m_);
        int n = 0;
        // Summed over the four pipes, so a host connected once to each counts as 4.
        for (auto &c : conns_)
            n += (int)c.size();
        return n;
    }

private:
    void sendTo(int pipe, const void *d, size_t n)
    {
        // Only the newest connection gets the message, and with none it is dropped. MSG_NOSIGNAL
        // turns a closed peer into an error instead of a SIGPIPE that would end the test process.
        if (!conns_[pipe].empty()) send(conns_[pipe].back(), d, n, MSG_NOSIGNAL);
    }
    void deliver(int ch, const BusFrame &f)
    {
        if (!ch_[ch].started) return;
        uint8_t r[19] = {};
        // A running count shared by both channels, not a time; it gives the order of delivery.
        uint32_t ts = ++stamp_;
        std::memcpy(r, &ts, 4);
        // Flags, channel and length share this byte: an extended data frame of 8 bytes on channel
        // 1 gives 0x80 | 0x10 | 8 = 0x98.
        r[6] = (f.extended ? 0x80 : 0) | (f.remote ? 0x40 : 0) | (ch << 4) | f.dataLen;
        // The identifier sits above 3 or 5 unused low bits: standard 0x123 becomes 0x2460.
        // transmit() shifts it back the same way.
        uint32_t id = f.id << (f.extended ? 3 : 5);
        std::memcpy(r + 7, &id, 4);
        std::memcpy(r + 11, f.data.data(), 8);
        sendTo(2, r, 19);
    }
    void answer(uint8_t code, const uint8_t *data, int n)
    {
        // Only the answer is held back; the command has been logged and, for most codes, has
        // already taken effect.
        if (withholdAll_ || withhold_[code]) return;
        // The length counts byte 3 as well as the data, so two data bytes give 0x83. Data starts
        // at byte 4, which leaves room for 12.
        uint8_t a[16] = {0x12, code, uint8_t(0x80 | (n + 1)), 0};
        std::memcpy(a + 4, data, n);
        // Sleeps on the adapter's thread with m_ held, so test calls that lock m_ wait too.
        if (delay_.count()) std::this_thread::sleep_for(delay_);
        sendTo(0, a, 16);
    }
    void command(const uint8_t *c, size_t n)
    {
        // Logged before the switch, so unknown codes show up in commands() as well.
        cmds_.emplace_back(c, c + n);
        uint8_t code = c[1];
        // Bit 4 of byte 4 picks the channel; packets too short to have that byte fall back to
        // channel 0.
        int ch = n > 4 ? (c[4] >> 4) & 1 : 0;
        uint8_t d[12] = {};
        switch (code) {
        case 0x01:
            d[0] = uint8_t(cfg_.hardwareVersion);
            d[1] = uint8_t(cfg_.hardwareVersion >> 8);
            answer(code, d, 2);
            break;
        case 0x12:
            d[0] = uint8_t(cfg_.firmwareVersion);
            d[1] = uint8_t(cfg_.firmwareVersion >> 8);
            answer(code, d, 2);
            break;
        case 0x13:
            d[0] = cfg_.channelCount;
            answer(code, d, 1);
            break;
        case 0x14:
        case 0x15: {
            const std::string &s = code == 0x14 ? cfg_.serialNumber : cfg_.hardwareType;
            // Cut to 11 bytes and sent without a terminator; the answer's length byte tells where
            // the text ends.
            int l = (int)std::min<size_t>(s.size(), 11);
            std::memcpy(d, s.data(), l);
            answer(code, d, l);
            break;
        }
        case 0x03:
            ch_[ch].listenOnly = c[4] & 0x80;
            ch_[ch].btr0 = c[5];
            ch_[ch].btr1 = c[6];
            answer(code, d, 0);
            break;
        case 0x04:
            ch_[ch].singleFilter = c[4] & 0x40;
            // Most significant byte first, unlike the host-order values in records. The cast keeps
            // the top byte from being shifted into an int's sign bit. The filter is only stored:
            // deliver() does not apply it.
            ch_[ch].accCode = uint32_t(c[5]) << 24 | c[6] << 16 | c[7] << 8 | c[8];
            ch_[ch].maskCode = uint32_t(c[9]) << 24 | c[10] << 16 | c[11] << 8 | c[12];
            answer(code, d, 0);
            break;
        case 0x0E:
            ch_[ch].started = true;
            answer(code, d, 0);
            break;
        case 0x0F:
            ch_[ch].started = false;
            answer(code, d, 0);
            break;
        case 0x0D:
            d[0] = regs_[ch][c[5]];
            answer(code, d, 1);
            break;
        case 0x0C:
            regs_[ch][c[5]] = c[6];
            answer(code, d, 0);
            break;
        case 0x06:
            d[0] = regs_[ch][2];
            std::memcpy(d + 1, &load_[ch][0], 4);
            std::memcpy(d + 5, &load_[ch][1], 4);
            answer(code, d, 9);
            break;
        case 0x07: {
            // Low byte first: 0x34, 0x12 means address 0x1234. The casts in the loops wrap an
            // address past 0xFFFF to 0.
            uint16_t a = c[4] | c[5] << 8;
            for (int i = 0; i < c[6]; ++i)
                d[i] = mem_[uint16_t(a + i)];
            answer(code, d, c[6]);
            break;
        }
        case 0x08: {
            uint16_t a = c[4] | c[5] << 8;
            for (int i = 0; i < c[6]; ++i)
                mem_[uint16_t(a + i)] = c[7 + i];
            answer(code, d, 0);
            break;
        }
        // An unknown code gets no answer, so the host sees silence.
        default:
            break;
        }
    }
    void transmit(const uint8_t *p, size_t n)
    {
        tx_.emplace_back(p, p + n);
        // Counts whole 19-byte records, so 40 bytes give 2. The first record's channel is used for
        // the entire packet.
        int k = (int)(n / 19);
        int ch = (p[6] >> 4) & 1;
        // A negative limit means none. With a limit of 2, a packet of 3 records is acknowledged
        // with 2.
        int accepted = ackLimit_ < 0 ? k : std::min(k, (int)ackLimit_);
        for (int i = 0; i < k; ++i) {
            const uint8_t *r = p + 19 * i;
            BusFrame f;
            f.extended = r[6] & 0x80;
            f.remote = r[6] & 0x40;
            f.dataLen = r[6] & 0x0F;
            uint32_t id;
            std::memcpy(&id, r + 7, 4);
            f.id = id >> (f.extended ? 3 : 5);
            std::memcpy(f.data.data(), r + 11, 8);
            // A stopped or listen-only channel puts nothing on the bus, though the acknowledgement
            // below is still sent.
            if (ch_[ch].started && !ch_[ch].listenOnly) {
                ++onBus_[ch];
                // The two channels share one bus, so the other one receives the frame; deliver()
                // drops it if that channel is not started.
                deliver(1 - ch, f);
                // From 2 upwards, byte 5 asks for the sender's own copy back.
                if (r[5] >= 2) deliver(ch, f);
            }
        }
        // Firmware below 0x0102 does not acknowledge transmits. The first byte, 0x13 against 0x12,
        // tells an acknowledgement from a command answer on pipe 0.
        if (cfg_.firmwareVersion >= 0x0102 && !noAcks_) {
            uint8_t a[16] = {0x13, uint8_t(ch), uint8_t(accepted)};
            sendTo(0, a, 16);
        }
    }
    void loop()
    {
        while (!stop_) {
            std::vector<pollfd> p;
            // Runs parallel to p: {-1, -1} is the wake pipe, {i, -1} a listener and {i, c} a
            // connection. Both are rebuilt each round because connections come and go.
            std::vector<std::pair<int, int>> who;
            {
                std::lock_guard<std::mutex> g(m_);
                p.push_back({wake_[0], POLLIN, 0});
                who.push_back({-1, -1});
                for (int i = 0; i < 4; ++i) {
                    p.push_back({listen_[i], POLLIN, 0});
                    who.push_back({i, -1});
                    for (int c : conns_[i]) {
                        p.push_back({c, POLLIN, 0});
                        who.push_back({i, c});
                    }
                }
                if (unplugSet_ && std::chrono::steady_clock::now() >= unplugAt_) {
                    std::thread([this] { unplugNow(); }).detach();
                    return;
                }
            }
            // Polled without m_ so test calls can get in; the 5 ms limit bounds how late an unplug
            // deadline is noticed.
            poll(p.data(), p.size(), 5);
            std::lock_guard<std::mutex> g(m_);
            for (size_t i = 0; i < p.size(); ++i) {
                if (!p[i].revents) continue;
                auto [pipe, c] = who[i];
                if (pipe < 0) {
                    char b[16];
                    ::read(wake_[0], b, sizeof b);
                } else if (c < 0) {
                    int nc = accept4(listen_[pipe], nullptr, nullptr, SOCK_CLOEXEC);
                    if (nc >= 0) conns_[pipe].push_back(nc);
                } else {
                    uint8_t b[256];
                    ssize_t n = recv(c, b, sizeof b, MSG_DONTWAIT);
                    // Zero is the host's close and negative an error; both drop the connection.
                    // Erasing from conns_ leaves p and who intact, so the indices still match.
                    if (n <= 0) {
                        close(c);
                        auto &v = conns_[pipe];
                        v.erase(std::find(v.begin(), v.end(), c));
                        continue;
                    }
                    // Packets written to pipes 0 and 2 are read and discarded.
                    if (pipe == 1)
                        command(b, (size_t)n);
                    else if (pipe == 3)
                        transmit(b, (size_t)n);
                }
            }
        }
    }

    AdapterConfig cfg_;
    std::string dir_;
    int listen_[4] = {-1, -1, -1, -1};
    int wake_[2] = {-1, -1};
    std::thread thread_;
    // Atomic because loop() tests it without holding m_.
    std::atomic<bool> stop_{false};
    mutable std::mutex m_;
    std::vector<int> conns_[4];
    std::vector<std::vector<uint8_t>> cmds_, tx_;
    ChannelState ch_[2];
    uint8_t regs_[2][256] = {};
    // One byte for every uint16_t address, so memory accesses need no range check.
    uint8_t mem_[65536] = {};
    uint32_t load_[2][2] = {};
    std::atomic<uint64_t> onBus_[2] = {};
    std::atomic<bool> withholdAll_{false}, noAcks_{false};
    std::map<uint8_t, bool> withhold_;
    std::atomic<int> ackLimit_{-1};
    std::chrono::milliseconds delay_{0};
    uint32_t stamp_ = 0;
    bool unplugSet_ = false;
    std::chrono::steady_clock::time_point unplugAt_;
};

} // namespace

struct Simulator::Impl
{
    std::string root;
    // Held by pointer, so an adapter's address stays the same while others are plugged or
    // unplugged.
    std::map<std::string, std::unique_ptr<FakeAdapter>> adapters;
};

Simulator::Simulator(std::string root) : d(new Impl)
{
    d->root = root;
}
Simulator::~Simulator()
{
    unplugAll();
}
const std::string &Simulator::deviceRoot() const
{
    return d->root;
}
Adapter &Simulator::plug(const AdapterConfig &c)
{
    auto &a = d->adapters[c.name];
    a = std::make_unique<FakeAdapter>(d->root, c);
    return *a;
}
void Simulator::unplug(const std::string &name)
{
    // Runs the adapter's destructor, so references to it from plug() end here. An unknown name
    // does nothing.
    d->adapters.erase(name);
}
void Simulator::unplugAll()
{
    d->adapters.clear();
}
Adapter *Simulator::adapter(const std::string &name)
{
    auto it = d->adapters.find(name);
    // Null for an unknown name; otherwise the map keeps ownership.
    return it == d->adapters.end() ? nullptr : it->second.get();
}

} // namespace hostlinksim
