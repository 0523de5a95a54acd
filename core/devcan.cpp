/*
 * Passes calls on to the VCI functions for one adapter and records what came of them. A successful
 * openDevice stores the type and index that nearly all later calls hand to the driver, and the
 * channel count that isValid tests against, so it has to come before initCAN, StartCAN and the
 * transfer calls. Results of those calls move each channel's state code. State lives in atomics
 * and can be read without a lock; the two mutexes only keep transfers and closing apart.
 */
#include "devcan.h"

#include "texthelpers.h"
#include "ulbuffer.h"
#include "vcierrors.h"
#include <QMutexLocker>

DevCan &DevCan::instance()
{
    static DevCan dev;
    return dev;
}

// The -1 makes openDevice ask the adapter itself for its channel count.
int DevCan::channelsOfType(unsigned long devType)
{
    switch (devType) {
    case VCI_DEV_USB1:
    case VCI_DEV_NET_UDP:
    case VCI_DEV_NET_TCP:
        return 1;
    case VCI_DEV_USB2:
    case VCI_DEV_PCI2:
        return 2;
    case VCI_DEV_PCI4:
        return 4;
    default:
        return -1;
    }
}

// Each timing field holds one less than its real value, and one fixed quantum precedes the two
// segments, hence brp + 1 and the + 3. With btr0 0x00 and btr1 0x1C, brp is 0, tseg1 12 and tseg2
// 1: 16000000 / (2 * 1 * 16) is 500000 bit/s, so 62500 is returned. The divisor is at least 6. The
// top two bits of btr0 and the top bit of btr1 do not affect the rate and are not read.
int DevCan::byteRate(unsigned char btr0, unsigned char btr1)
{
    const QBitArray b0 = chartoBitArray(btr0);
    const QBitArray b1 = chartoBitArray(btr1);
    int brp = 0, tseg1 = 0, tseg2 = 0;
    for (int i = 0; i < 6; ++i)
        brp |= b0.testBit(i) << i;
    for (int i = 0; i < 4; ++i)
        tseg1 |= b1.testBit(i) << i;
    for (int i = 0; i < 3; ++i)
        tseg2 |= b1.testBit(4 + i) << i;
    const int bitRate = 16000000 / (2 * (brp + 1) * (tseg1 + tseg2 + 3));
    return bitRate / 8;
}

int DevCan::channelState(unsigned long channel) const
{
    // A channel beyond the current count reports NeverInited even if its array entry still holds a
    // state from an adapter with more channels.
    if (!isValid(channel) || channel >= 4) return NeverInited;
    return m_channelState[channel].load();
}

unsigned long DevCan::openDevice(unsigned long devType, unsigned long devIndex, unsigned long reserved)
{
    const uint32_t r = VCI_OpenDevice(devType, devIndex, reserved);
    // Success stores 0, so an earlier failure does not linger in openError.
    m_openError = r == 1 ? 0 : vcierrors::read(devType, devIndex, VCI_DEVICE_CHANNEL).code;
    if (r == 1) {
        m_devType = devType;
        m_devIndex = devIndex;
        m_openState = Opened;
        m_gone = false;
        // One clock for the adapter's channels, new with every adapter opened.
        const auto clock = std::make_shared<AdapterClock>();
        // The channel count is settled only further down, so all four buffers get the clock and a
        // cleared loss count, whatever the adapter has.
        for (int ch = 0; ch < 4; ++ch) {
            UlBuffer::instance(ch).setClock(clock);
            UlBuffer::instance(ch).resetLost();
        }
    }
    const int n = channelsOfType(devType);
    if (n > 0) {
        m_channels = n;
    } else if (r == 1) {
        // A type without a fixed count says how many channels it has.
        VCI_BOARD_INFO info{};
        // Per-channel arrays have four entries, so a reported count outside 1 to 4 is not taken.
        if (VCI_ReadBoardInfo(devType, devIndex, &info) == 1 && info.ChannelCount >= 1 &&
            info.ChannelCount <= 4)
            m_channels = info.ChannelCount;
    }
    return r;
}

unsigned long DevCan::closeDevice()
{
    // Wait for a receive or send cycle that may still be inside the device.
    QMutexLocker cycle(&m_cycleMutex);
    const uint32_t r = VCI_CloseDevice(m_devType, m_devIndex);
    // The state becomes Closed whatever the driver answers; only the caller sees the result.
    m_openState = Closed;
    return r;
}

void DevCan::markGone()
{
    // The flag goes up before the loop, so that a ResetCAN failing from here on stores Reset and
    // not Started. Channels that were not started keep their state.
    m_gone = true;
    for (auto &state : m_channelState)
        if (state.load() == Started) state = Reset;
}

// Calls the driver directly instead of openDevice, so the stored type, index, channel states and
// buffer clocks stay untouched. False with *error at 0 means that a device was already open, or
// that the adapter opened but gave no board info.
bool DevCan::probeBoardInfo(unsigned long devType, unsigned long devIndex, PVCI_BOARD_INFO info,
                            quint32 *error)
{
    if (error) *error = 0;
    if (isOpen()) return false;
    if (VCI_OpenDevice(devType, devIndex, 0) != 1) {
        const quint32 code = vcierrors::read(devType, devIndex, VCI_DEVICE_CHANNEL).code;
        if (error) *error = code;
        return false;
    }
    const bool known = VCI_ReadBoardInfo(devType, devIndex, info) == 1;
    // Closed again whether or not the info could be read, otherwise the probe would keep hold of
    // the adapter.
    VCI_CloseDevice(devType, devIndex);
    return known;
}

unsigned long DevCan::readBoardInfo(PVCI_BOARD_INFO info)
{
    return VCI_ReadBoardInfo(m_devType, m_devIndex, info);
}

unsigned long DevCan::initCAN(unsigned long channel, PVCI_INIT_CONFIG config)
{
    if (!isValid(channel)) return 0;
    const uint32_t r = VCI_InitCAN(m_devType, m_devIndex, channel, config);
    if (r == 1 && channel < 4) {
        m_channelState[channel] = Inited;
        // The rate is replaced only after a successful init; without a config the previous one
        // stays.
        if (config) m_maxByteRate[channel] = byteRate(config->BTR0, config->BTR1);
    }
    return r;
}

unsigned long DevCan::StartCAN(unsigned long channel)
{
    if (!isValid(channel)) return 0;
    const uint32_t r = VCI_StartCAN(m_devType, m_devIndex, channel);
    // A failed start marks the channel Reset even if it was Inited before.
    if (channel < 4) m_channelState[channel] = (r == 1) ? Started : Reset;
    return r;
}

unsigned long DevCan::ResetCAN(unsigned long channel)
{
    if (!isValid(channel)) return 0;
    const uint32_t r = VCI_ResetCAN(m_devType, m_devIndex, channel);
    // A channel of a vanished adapter is stopped whatever the call says.
    if (channel < 4) m_channelState[channel] = (r == 1 || m_gone) ? Reset : Started;
    return r;
}

unsigned long DevCan::clearBuffer(unsigned long channel)
{
    if (!isValid(channel)) return 0;
    return VCI_ClearBuffer(m_devType, m_devIndex, channel);
}

unsigned long DevCan::readErrInfo(unsigned long channel, PVCI_ERR_INFO info)
{
    if (!isValid(channel)) return 0;
    return VCI_ReadErrInfo(m_devType, m_devIndex, channel, info);
}

unsigned long DevCan::readCANStatus(unsigned long channel, PVCI_CAN_STATUS status)
{
    if (!isValid(channel)) return 0;
    return VCI_ReadCANStatus(m_devType, m_devIndex, channel, status);
}

unsigned long DevCan::getReference(unsigned long channel, unsigned long refType, void *data)
{
    if (!isValid(channel)) return 0;
    return VCI_GetReference(m_devType, m_devIndex, channel, refType, data);
}

unsigned long DevCan::setReference(unsigned long channel, unsigned long refType, void *data)
{
    if (!isValid(channel)) return 0;
    return VCI_SetReference(m_devType, m_devIndex, channel, refType, data);
}

unsigned long DevCan::getReceiveNum(unsigned long channel)
{
    // This 0 looks the same to the caller as an empty receive queue.
    if (!isValid(channel)) return 0;
    QMutexLocker io(&m_ioMutex);
    return VCI_GetReceiveNum(m_devType, m_devIndex, channel);
}

unsigned long DevCan::Transmit(unsigned long channel, PVCI_CAN_OBJ frames, unsigned long count)
{
    if (!isValid(channel)) return 0;
    QMutexLocker io(&m_ioMutex);
    return VCI_Transmit(m_devType, m_devIndex, channel, frames, count);
}

unsigned long DevCan::Receive(unsigned long channel, PVCI_CAN_OBJ frames, unsigned long capacity, int waitMs)
{
    if (!isValid(channel)) return 0;
    // Held until VCI_Receive returns, so a Transmit or getReceiveNum on another channel waits as
    // long as this call does.
    QMutexLocker io(&m_ioMutex);
    return VCI_Receive(m_devType, m_devIndex, channel, frames, capacity, waitMs);
}
