#include "channel.h"

#include "canbus/canbusconfig.h"
#include "sja1000/sja1000.h"

#include <QCanBus>
#include <QCanBusFrame>
#include <QLoggingCategory>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cstring>

Q_LOGGING_CATEGORY(lcCanbus, "trellmon.canbus")

namespace canbus {

namespace {

const QLatin1String kSocketCan("socketcan");

// Linux error frame detail (data byte 1 of a controller error, bytes 6 and 7 the counters).
constexpr uint8_t kCtrlRxWarning = 0x04;
constexpr uint8_t kCtrlTxWarning = 0x08;
constexpr uint8_t kCtrlRxPassive = 0x10;
constexpr uint8_t kCtrlTxPassive = 0x20;

// Time stamps in 0.1 ms. 0 means "sent by the analyser itself" to the receive thread, so a
// received frame never carries it.
uint32_t stampOf(qint64 seconds, qint64 micros)
{
    if (seconds == 0 && micros == 0) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    }
    const uint32_t stamp = uint32_t(uint64_t(seconds) * 10000u + uint64_t(micros) / 100u);
    return stamp == 0 ? 1 : stamp;
}

// An identifier wider than its format would leave with its high bits cut off: another frame.
bool idFits(const VCI_CAN_OBJ &o)
{
    return o.ID <= (o.ExternFlag ? 0x1FFFFFFFu : 0x7FFu);
}

// As on the USB adapter, DataLen is a 4-bit length code (a larger value keeps its low four bits)
// and a code of 9 to 15 carries 8 data bytes. Qt's frame has no length code of its own, only
// the payload: such a frame goes out with the code 8 and the same 8 bytes.
int payloadSize(const VCI_CAN_OBJ &o)
{
    return std::min(o.DataLen & 0x0F, 8);
}

QCanBusFrame toQt(const VCI_CAN_OBJ &o)
{
    const bool extended = o.ExternFlag != 0;
    const int len = payloadSize(o);
    QCanBusFrame f;
    f.setFrameId(o.ID);
    f.setExtendedFrameFormat(extended);
    if (o.RemoteFlag) {
        // The length code of a remote frame travels as the payload size.
        f.setFrameType(QCanBusFrame::RemoteRequestFrame);
        f.setPayload(QByteArray(len, '\0'));
    } else {
        f.setPayload(QByteArray(reinterpret_cast<const char *>(o.Data), len));
    }
    return f;
}

bool fromQt(const QCanBusFrame &f, VCI_CAN_OBJ &o)
{
    const QByteArray payload = f.payload();
    if (payload.size() > 8) return false; // CAN FD: not representable
    std::memset(&o, 0, sizeof o);
    o.ID = f.frameId();
    o.ExternFlag = f.hasExtendedFrameFormat() ? 1 : 0;
    o.RemoteFlag = f.frameType() == QCanBusFrame::RemoteRequestFrame ? 1 : 0;
    o.DataLen = uint8_t(payload.size());
    if (!o.RemoteFlag) std::memcpy(o.Data, payload.constData(), size_t(payload.size()));
    const QCanBusFrame::TimeStamp ts = f.timeStamp();
    o.TimeStamp = stampOf(ts.seconds(), ts.microSeconds());
    o.TimeFlag = 1;
    return true;
}

bool acceptedBy(const ChannelSettings &s, const VCI_CAN_OBJ &o)
{
    sja1000::FilterFrame ff;
    ff.id = o.ID;
    ff.extended = o.ExternFlag != 0;
    ff.remote = o.RemoteFlag != 0;
    ff.dataLen = o.DataLen;
    ff.data = o.Data;
    return sja1000::acceptancePasses(s.singleFilter, s.accCode, s.maskCode, ff);
}

} // namespace

Channel::Channel(QString plugin_, QString interfaceName_)
    : plugin(std::move(plugin_)), interfaceName(std::move(interfaceName_))
{
}

Channel::~Channel() = default;

void Channel::setSettings(const ChannelSettings &s)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_settings = s;
}

ChannelSettings Channel::settings() const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_settings;
}

void Channel::raise(uint32_t code, int backendError)
{
    m_error.fetch_or(code);
    if (backendError) m_backendError = backendError;
}

uint32_t Channel::takeError(uint8_t *detail)
{
    uint32_t dropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        dropped = uint32_t(std::min<uint64_t>(m_dropped, 0xFFFFFF));
        m_dropped -= dropped;
    }
    const int backend = m_backendError.exchange(0);
    uint32_t code = m_error.exchange(0);
    if (dropped) code |= ErrOverflow;
    if (detail) {
        detail[0] = uint8_t(backend);
        detail[1] = uint8_t(dropped);
        detail[2] = uint8_t(dropped >> 8);
        detail[3] = uint8_t(dropped >> 16);
    }
    return code;
}

void Channel::markLost()
{
    raise(ErrDeviceGone);
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_lost = true;
    m_queueChanged.notify_all();
}

void Channel::setLink(Link l)
{
    std::lock_guard<std::mutex> lock(m_linkMutex);
    m_link = l;
    m_linkChanged.notify_all();
}

Channel::Link Channel::waitLink(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_linkMutex);
    m_linkChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_link != Connecting; });
    return m_link;
}

void Channel::markClosed()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_closed = true;
    m_queueChanged.notify_all();
}

uint32_t Channel::receive(VCI_CAN_OBJ *out, uint32_t capacity, int32_t waitMs)
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    if (m_queue.empty() && waitMs > 0 && !m_lost && !m_closed)
        m_queueChanged.wait_for(lock, std::chrono::milliseconds(waitMs),
                                [this] { return !m_queue.empty() || m_lost || m_closed; });
    const uint32_t n = uint32_t(std::min<std::size_t>(capacity, m_queue.size()));
    std::copy_n(m_queue.begin(), n, out);
    m_queue.erase(m_queue.begin(), m_queue.begin() + n);
    if (n == 0 && m_lost) raise(ErrDeviceGone);
    return n;
}

uint32_t Channel::waiting()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_queue.empty() && m_lost) raise(ErrDeviceGone);
    return uint32_t(m_queue.size());
}

void Channel::clear()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.clear();
}

bool Channel::fillStatus(VCI_CAN_STATUS &st, bool started)
{
    const ChannelSettings s = settings();
    std::memset(&st, 0, sizeof st);
    // SJA1000 mode register: reset mode, listen-only mode, acceptance filter mode.
    st.RegMode = uint8_t((started ? 0 : 0x01) | (s.listenOnly ? 0x02 : 0) | (s.singleFilter ? 0x08 : 0));
    // Status register: bus status, error status, transmit complete, transmit buffer released,
    // receive buffer status.
    uint8_t status = 0x0C;
    if (m_busOff) status |= 0x80;
    if (m_errorWarning || m_busOff) status |= 0x40;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (!m_queue.empty()) status |= 0x01;
    }
    st.RegStatus = status;
    st.RegErrWarning = 96;
    st.RegRxErrors = uint8_t(std::min(m_rxErrors.load(), 255));
    st.RegTxErrors = uint8_t(std::min(m_txErrors.load(), 255));
    return true;
}

void Channel::enqueue(std::vector<VCI_CAN_OBJ> &batch)
{
    if (batch.empty()) return;
    std::lock_guard<std::mutex> lock(m_queueMutex);
    const std::size_t room = kQueueCapacity - std::min(kQueueCapacity, m_queue.size());
    if (batch.size() > room) {
        // The newest frames go: the caller reads the oldest first, and the count tells the rest.
        m_dropped += batch.size() - room;
        batch.resize(room);
    }
    m_queue.insert(m_queue.end(), batch.begin(), batch.end());
    m_queueChanged.notify_all();
}

void Channel::start()
{
    m_lost = false;
    m_closed = false;
    m_echoWanted.clear();
    setLink(Connecting);
    QString why;
    QCanBusDevice *dev = QCanBus::instance()->createDevice(plugin, interfaceName, &why);
    if (dev && dev->error() != QCanBusDevice::NoError) {
        why = dev->errorString();
        delete dev;
        dev = nullptr;
    }
    if (!dev) {
        qCWarning(lcCanbus, "%s %s: %s", qPrintable(plugin), qPrintable(interfaceName), qPrintable(why));
        raise(ErrNoDevice, QCanBusDevice::ConnectionError);
        setLink(Failed);
        return;
    }
    const ChannelSettings s = settings();
    dev->setConfigurationParameter(QCanBusDevice::ReceiveOwnKey, true);
    m_rateGiven = setsBitRate(plugin) && s.bitRate > 0;
    if (m_rateGiven) dev->setConfigurationParameter(QCanBusDevice::BitRateKey, s.bitRate);
    if (plugin == kSocketCan)
        dev->setConfigurationParameter(
            QCanBusDevice::ErrorFilterKey,
            QVariant::fromValue(QCanBusFrame::FrameErrors(QCanBusFrame::AnyError)));
    m_backendEcho = dev->configurationParameter(QCanBusDevice::ReceiveOwnKey).toBool();
    m_device = dev;
    QObject::connect(dev, &QCanBusDevice::framesReceived, dev, [this] { onFramesReceived(); });
    QObject::connect(dev, &QCanBusDevice::errorOccurred, dev,
                     [this](QCanBusDevice::CanBusError e) { onError(e); });
    QObject::connect(dev, &QCanBusDevice::stateChanged, dev,
                     [this](QCanBusDevice::CanBusDeviceState st) { onState(st); });
    if (!dev->connectDevice()) {
        qCWarning(lcCanbus, "%s %s: %s", qPrintable(plugin), qPrintable(interfaceName),
                  qPrintable(dev->errorString()));
        // The only setting taken from the caller is the bit rate: a configuration the back-end
        // refuses is that.
        raise(dev->error() == QCanBusDevice::ConfigurationError && m_rateGiven ? ErrBitRate : ErrNoDevice,
              dev->error());
        dropDevice();
        setLink(Failed);
        return;
    }
    if (m_device && m_device->state() == QCanBusDevice::ConnectedState) setLink(Connected);
}

void Channel::stop()
{
    dropDevice();
    m_echoWanted.clear();
    setLink(Idle);
}

void Channel::dropDevice()
{
    if (!m_device) return;
    QCanBusDevice *dev = m_device;
    m_device = nullptr;
    // Our handlers go first, so that taking the channel off the bus is not seen as an unplug.
    QObject::disconnect(dev, nullptr, dev, nullptr);
    if (dev->state() != QCanBusDevice::UnconnectedState) dev->disconnectDevice();
    dev->deleteLater();
}

uint32_t Channel::write(const std::vector<VCI_CAN_OBJ> &frames)
{
    uint32_t n = 0;
    for (const VCI_CAN_OBJ &o : frames) {
        if (!m_device) {
            raise(ErrNotOpen); // not started
            break;
        }
        if (m_device->state() != QCanBusDevice::ConnectedState) {
            raise(ErrDeviceGone); // the link is going down; the back-end's signal follows
            break;
        }
        if (!idFits(o)) {
            raise(ErrUnsupported);
            break;
        }
        const QCanBusFrame frame = toQt(o);
        const bool wantEcho = o.SendType == 2 || o.SendType == 3;
        if (m_backendEcho) m_echoWanted.push_back(wantEcho);
        if (!m_device->writeFrame(frame)) {
            if (m_backendEcho && !m_echoWanted.empty()) m_echoWanted.pop_back();
            raise(ErrWrite, m_device ? int(m_device->error()) : 0);
            break;
        }
        if (wantEcho && !m_backendEcho) {
            // The back-end cannot echo: the frame it took, as it went out, is our own reception.
            std::vector<VCI_CAN_OBJ> echo(1);
            if (fromQt(frame, echo[0]) && acceptedBy(settings(), echo[0])) enqueue(echo);
        }
        ++n;
    }
    return n;
}

void Channel::refreshBusStatus()
{
    if (!m_device || !m_device->hasBusStatus()) return;
    switch (m_device->busStatus()) {
    case QCanBusDevice::CanBusStatus::Good:
        m_busOff = false;
        m_errorWarning = false;
        break;
    case QCanBusDevice::CanBusStatus::Warning:
    case QCanBusDevice::CanBusStatus::Error:
        m_busOff = false;
        m_errorWarning = true;
        break;
    case QCanBusDevice::CanBusStatus::BusOff:
        m_busOff = true;
        break;
    default:
        break;
    }
}

void Channel::onFramesReceived()
{
    const ChannelSettings s = settings();
    std::vector<VCI_CAN_OBJ> batch;
    while (m_device && m_device->framesAvailable()) {
        const QList<QCanBusFrame> frames = m_device->readAllFrames();
        batch.reserve(batch.size() + std::size_t(frames.size()));
        for (const QCanBusFrame &f : frames) {
            if (f.frameType() == QCanBusFrame::ErrorFrame) {
                const QCanBusFrame::FrameErrors e = f.error();
                const QByteArray d = f.payload();
                uint32_t code = ErrBus;
                if (e & QCanBusFrame::BusOffError) {
                    m_busOff = true;
                    code |= ErrBusOff;
                }
                if (e & QCanBusFrame::ControllerRestartError) m_busOff = false;
                if ((e & QCanBusFrame::ControllerError) && d.size() > 1) {
                    const uint8_t ctrl = uint8_t(d[1]);
                    if (ctrl & (kCtrlRxPassive | kCtrlTxPassive)) code |= ErrPassive;
                    if (ctrl & (kCtrlRxWarning | kCtrlTxWarning)) code |= ErrWarning;
                    m_errorWarning =
                        (ctrl & (kCtrlRxPassive | kCtrlTxPassive | kCtrlRxWarning | kCtrlTxWarning)) != 0;
                }
                if (d.size() >= 8) {
                    m_txErrors = uint8_t(d[6]);
                    m_rxErrors = uint8_t(d[7]);
                }
                raise(code);
                continue;
            }
            if (f.frameType() != QCanBusFrame::DataFrame && f.frameType() != QCanBusFrame::RemoteRequestFrame)
                continue;
            if (f.hasLocalEcho()) {
                // Every frame written comes back once; only those sent with self-reception count.
                const bool wanted = !m_echoWanted.empty() && m_echoWanted.front();
                if (!m_echoWanted.empty()) m_echoWanted.pop_front();
                if (!wanted) continue;
            }
            VCI_CAN_OBJ o;
            if (fromQt(f, o) && acceptedBy(s, o)) batch.push_back(o);
        }
    }
    enqueue(batch);
}

void Channel::onError(QCanBusDevice::CanBusError e)
{
    switch (e) {
    case QCanBusDevice::ConnectionError:
    case QCanBusDevice::ReadError:
    case QCanBusDevice::UnknownError: {
        qCWarning(lcCanbus, "%s %s: %s", qPrintable(plugin), qPrintable(interfaceName),
                  m_device ? qPrintable(m_device->errorString()) : "");
        // The device errored out: treat it as gone.
        goneAway(e);
        break;
    }
    case QCanBusDevice::ConfigurationError:
        raise(m_rateGiven && linkIs(Connecting) ? ErrBitRate : ErrUnsupported, e);
        break;
    case QCanBusDevice::NoError:
        break;
    default:
        raise(ErrWrite, e);
        break;
    }
}

void Channel::onState(QCanBusDevice::CanBusDeviceState st)
{
    if (st == QCanBusDevice::ConnectedState) {
        setLink(Connected);
        return;
    }
    if (st == QCanBusDevice::UnconnectedState) goneAway(QCanBusDevice::ConnectionError);
}

bool Channel::linkIs(Link l)
{
    std::lock_guard<std::mutex> lock(m_linkMutex);
    return m_link == l;
}

void Channel::goneAway(QCanBusDevice::CanBusError e)
{
    const bool wasConnected = linkIs(Connected);
    // Before it was up, the interface was not reached; after, it went away.
    raise(wasConnected ? ErrDeviceGone : ErrNoDevice, e);
    dropDevice();
    // A link that was up has been unplugged: every later call on the device fails until it is
    // opened again.
    if (wasConnected) {
        markLost();
        if (m_onLoss) m_onLoss();
    }
    setLink(Failed);
}

} // namespace canbus
