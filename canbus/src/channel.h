// One CAN channel of a canbus device: its settings, its QCanBusDevice (touched only on the
// bus thread), and the queue of received frames the callers read.
#ifndef CANBUS_CHANNEL_H
#define CANBUS_CHANNEL_H

#include "vci.h"

#include <QCanBusDevice>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace canbus {

struct ChannelSettings
{
    uint32_t accCode = 0;
    uint32_t maskCode = 0xFFFFFFFF;
    bool singleFilter = true;
    bool listenOnly = false;
    int bitRate = 0; // bit/s from BTR0/BTR1
};

class Channel
{
public:
    Channel(QString plugin, QString interfaceName);
    ~Channel();

    const QString plugin;
    const QString interfaceName;

    // Link to the interface, as the callers wait for it.
    enum Link { Idle, Connecting, Connected, Failed };

    // --- any thread ---
    void setSettings(const ChannelSettings &s);
    ChannelSettings settings() const;
    void raise(uint32_t code, int backendError = 0);
    // The raised bits, cleared as they are read. detail[0] is the back-end's error; with
    // ErrOverflow, detail[1..3] the frames dropped since the last read (what is above 0xFFFFFF
    // stays for the next read).
    uint32_t takeError(uint8_t *detail);
    Link waitLink(int timeoutMs);
    bool lost() const { return m_lost; }
    // The interface went away, this one's or another of the same device: every later call
    // fails, and a waiting receive returns at once.
    void markLost();
    // Called on the bus thread when this channel's own interface goes away.
    void setLossHandler(std::function<void()> handler) { m_onLoss = std::move(handler); }
    void markClosed();

    uint32_t receive(VCI_CAN_OBJ *out, uint32_t capacity, int32_t waitMs);
    uint32_t waiting();
    void clear();
    bool fillStatus(VCI_CAN_STATUS &st, bool started);

    // --- bus thread only ---
    void start();
    void stop();
    // Writes frames in order until one is refused; returns how many the back-end took.
    uint32_t write(const std::vector<VCI_CAN_OBJ> &frames);
    void refreshBusStatus();

    static constexpr std::size_t kQueueCapacity = 1u << 20;

    // Queues frames as they were received; what finds the queue full is dropped and counted.
    void enqueue(std::vector<VCI_CAN_OBJ> &batch);

private:
    void onFramesReceived();
    void onError(QCanBusDevice::CanBusError e);
    void onState(QCanBusDevice::CanBusDeviceState s);
    void dropDevice();
    void goneAway(QCanBusDevice::CanBusError e);
    void setLink(Link l);
    bool linkIs(Link l);
    bool passes(const VCI_CAN_OBJ &f) const;

    mutable std::mutex m_settingsMutex;
    ChannelSettings m_settings;

    std::atomic<uint32_t> m_error{0};
    std::atomic<int> m_backendError{0};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_closed{false};

    std::mutex m_linkMutex;
    std::condition_variable m_linkChanged;
    Link m_link = Idle;

    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<VCI_CAN_OBJ> m_queue;
    uint64_t m_dropped = 0; // frames the full queue turned away, not yet reported

    std::function<void()> m_onLoss;

    // Controller state from error frames and the back-end's bus status.
    std::atomic<bool> m_busOff{false};
    std::atomic<bool> m_errorWarning{false};
    std::atomic<int> m_rxErrors{0};
    std::atomic<int> m_txErrors{0};

    // Bus thread only.
    QCanBusDevice *m_device = nullptr;
    bool m_backendEcho = false;
    bool m_rateGiven = false;      // this start asked the back-end for the caller's bit rate
    std::deque<bool> m_echoWanted; // one per frame written while the back-end echoes
};

} // namespace canbus

#endif
