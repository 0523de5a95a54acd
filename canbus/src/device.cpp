#include "device.h"

#include "busthread.h"
#include "sja1000/sja1000.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcCanbus)

namespace canbus {

namespace {
const QLatin1String kVirtualCan("virtualcan");

void copyText(char *dst, std::size_t size, const QByteArray &text)
{
    std::memset(dst, 0, size);
    std::memcpy(dst, text.constData(), std::min<std::size_t>(size - 1, std::size_t(text.size())));
}
} // namespace

std::shared_ptr<Channel> Device::channel(uint32_t ch)
{
    std::lock_guard<std::mutex> lock(m_ptrMutex);
    if (!m_open || ch >= m_slots.size()) {
        fail(ErrNotOpen);
        return nullptr;
    }
    return m_slots[ch].channel;
}

std::shared_ptr<Channel> Device::usable(uint32_t ch)
{
    std::shared_ptr<Channel> c = channel(ch);
    if (c && c->lost()) {
        c->raise(ErrDeviceGone); // unplugged: nothing works until the device is opened again
        return nullptr;
    }
    return c;
}

uint32_t Device::open(BusThread &bus, unsigned index, const QString &moduleFolder)
{
    std::lock_guard<std::mutex> op(m_opMutex);
    if (m_open) {
        fail(ErrAlreadyOpen);
        return 0;
    }
    m_error = 0; // what an earlier use left unread says nothing about this open
    // Plugins are looked up on the bus thread, where their devices will live.
    auto config = std::make_shared<DeviceConfig>();
    if (!bus.run([config, index, moduleFolder] { *config = resolveDevice(index, moduleFolder); })) {
        fail(ErrNoDevice);
        return 0;
    }
    if (!config->ok()) {
        qCWarning(lcCanbus, "device %u: %s", index, qPrintable(config->errorText));
        fail(config->error);
        return 0;
    }
    std::vector<Slot> table;
    for (const QString &name : std::as_const(config->interfaces))
        table.push_back(Slot{std::make_shared<Channel>(config->plugin, name)});
    // One interface gone is the device gone: the others fail from then on as well.
    std::vector<std::weak_ptr<Channel>> all;
    for (const Slot &s : table)
        all.push_back(s.channel);
    for (const Slot &s : table)
        s.channel->setLossHandler([all] {
            for (const std::weak_ptr<Channel> &w : all)
                if (std::shared_ptr<Channel> c = w.lock()) c->markLost();
        });
    std::lock_guard<std::mutex> lock(m_ptrMutex);
    m_config = *config;
    m_slots = std::move(table);
    m_open = true;
    return 1;
}

uint32_t Device::close(BusThread &bus)
{
    std::lock_guard<std::mutex> op(m_opMutex);
    std::vector<Slot> table;
    {
        std::lock_guard<std::mutex> lock(m_ptrMutex);
        if (!m_open) {
            fail(ErrNotOpen);
            return 0;
        }
        m_open = false;
        table.swap(m_slots);
    }
    for (Slot &s : table) {
        s.channel->markClosed();
        std::shared_ptr<Channel> c = s.channel;
        bus.run([c] { c->stop(); });
    }
    return 1;
}

uint32_t Device::initCan(uint32_t ch, const VCI_INIT_CONFIG &config)
{
    std::lock_guard<std::mutex> op(m_opMutex);
    std::shared_ptr<Channel> c = usable(ch);
    if (!c) return 0;
    ChannelSettings s;
    s.accCode = config.AccCode;
    s.maskCode = config.MaskCode;
    s.singleFilter = config.Filter != 0;
    s.listenOnly = config.Mode != 0;
    s.bitRate = int(std::lround(sja1000::bitRate(config.BTR0, config.BTR1)));
    // Only a virtual bus can promise listen-only here: it has no acknowledgements, and the
    // module then refuses to transmit. Elsewhere Qt SerialBus offers no listen-only switch.
    if (s.listenOnly && c->plugin != kVirtualCan) {
        qCWarning(lcCanbus, "%s %s: listen-only mode is not available through this back-end",
                  qPrintable(c->plugin), qPrintable(c->interfaceName));
        c->raise(ErrUnsupported);
        return 0;
    }
    c->setSettings(s);
    m_slots[ch].inited = true;
    // Succeeds, as the channel works at whatever rate the interface has; the caller learns the
    // rate asked for is not the one used.
    if (!setsBitRate(c->plugin) && s.bitRate > 0) c->raise(ErrBitRateNotSet);
    return 1;
}

uint32_t Device::start(BusThread &bus, uint32_t ch)
{
    std::lock_guard<std::mutex> op(m_opMutex);
    std::shared_ptr<Channel> c = usable(ch);
    if (!c) return 0;
    Slot &slot = m_slots[ch];
    if (!slot.inited) {
        c->raise(ErrNotOpen);
        return 0;
    }
    if (slot.started) return 1;
    const bool ran = bus.run([c] { c->start(); });
    const Channel::Link link = ran ? c->waitLink(kConnectTimeoutMs) : Channel::Failed;
    if (link != Channel::Connected) {
        // A link that failed has said why; one that never came up, or a stalled bus thread, not.
        if (!ran || link == Channel::Connecting) c->raise(ErrNoDevice);
        bus.run([c] { c->stop(); });
        return 0;
    }
    slot.started = true;
    return 1;
}

uint32_t Device::reset(BusThread &bus, uint32_t ch)
{
    std::lock_guard<std::mutex> op(m_opMutex);
    std::shared_ptr<Channel> c = usable(ch);
    if (!c) return 0;
    m_slots[ch].started = false;
    return bus.run([c] { c->stop(); }) ? 1 : 0;
}

uint32_t Device::boardInfo(VCI_BOARD_INFO &info)
{
    std::lock_guard<std::mutex> lock(m_ptrMutex);
    if (!m_open) {
        fail(ErrNotOpen);
        return 0;
    }
    std::memset(&info, 0, sizeof info);
    info.HardwareVersion = 0x0100;
    info.FirmwareVersion = 0x0100;
    info.DriverVersion = 0x0100;
    info.InterfaceVersion = 0x0101;
    info.ChannelCount = uint8_t(m_slots.size());
    copyText(info.SerialNumber, sizeof info.SerialNumber,
             m_config.interfaces.join(QLatin1Char(',')).toUtf8());
    copyText(info.HardwareType, sizeof info.HardwareType, m_config.plugin.toUtf8());
    return 1;
}

uint32_t Device::errInfo(uint32_t ch, VCI_ERR_INFO &info)
{
    std::memset(&info, 0, sizeof info);
    std::shared_ptr<Channel> c;
    {
        std::lock_guard<std::mutex> lock(m_ptrMutex);
        if (ch != VCI_DEVICE_CHANNEL && ch < m_slots.size()) c = m_slots[ch].channel;
    }
    // A channel's own error first; the device's (a failed open, say) shows on any channel.
    if (c) info.ErrCode = c->takeError(info.ErrData);
    if (info.ErrCode == 0) info.ErrCode = m_error.exchange(0);
    // A device that went away says so on every read, and on every channel, until it is closed.
    if (gone()) info.ErrCode |= ErrDeviceGone;
    return 1;
}

bool Device::gone()
{
    std::lock_guard<std::mutex> lock(m_ptrMutex);
    return m_open &&
           std::any_of(m_slots.begin(), m_slots.end(), [](const Slot &s) { return s.channel->lost(); });
}

uint32_t Device::canStatus(BusThread &bus, uint32_t ch, VCI_CAN_STATUS &status)
{
    std::shared_ptr<Channel> c = usable(ch);
    if (!c) return 0;
    bool started;
    {
        std::lock_guard<std::mutex> lock(m_ptrMutex);
        started = ch < m_slots.size() && m_slots[ch].started;
    }
    bus.run([c] { c->refreshBusStatus(); });
    return c->fillStatus(status, started && !c->lost()) ? 1 : 0;
}

uint32_t Device::reference(uint32_t ch)
{
    return usable(ch) ? 1 : 0;
}

uint32_t Device::receiveNum(uint32_t ch)
{
    std::shared_ptr<Channel> c = channel(ch);
    return c ? c->waiting() : 0;
}

uint32_t Device::clearBuffer(uint32_t ch)
{
    std::shared_ptr<Channel> c = channel(ch);
    if (!c) return 0;
    c->clear();
    return 1;
}

uint32_t Device::transmit(BusThread &bus, uint32_t ch, const VCI_CAN_OBJ *frames, uint32_t count)
{
    if (!frames || count == 0) return 0;
    std::shared_ptr<Channel> c = usable(ch);
    if (!c) return 0;
    if (c->settings().listenOnly) {
        c->raise(ErrUnsupported);
        return 0;
    }
    auto batch = std::make_shared<std::vector<VCI_CAN_OBJ>>(frames, frames + count);
    auto written = std::make_shared<std::atomic<uint32_t>>(0);
    if (!bus.run([c, batch, written] { *written = c->write(*batch); })) {
        c->raise(ErrWrite);
        return 0;
    }
    return *written;
}

uint32_t Device::receive(uint32_t ch, VCI_CAN_OBJ *frames, uint32_t capacity, int32_t waitMs)
{
    std::shared_ptr<Channel> c = channel(ch);
    if (!c || !frames || capacity == 0) return 0;
    return c->receive(frames, capacity, waitMs);
}

void Device::wake()
{
    std::lock_guard<std::mutex> lock(m_ptrMutex);
    for (Slot &s : m_slots)
        s.channel->markClosed();
}

} // namespace canbus
