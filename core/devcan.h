#ifndef DEVCAN_H
#define DEVCAN_H

#include <atomic>
#include <QMutex>
#include <vci.h>

// The analyser's one gateway to the hardware, over the fourteen VCI functions.
// Every call that names a channel returns 0 without a VCI call when the channel is not
// below the channel count of the open device.
//
// Locks: the cycle mutex (lock()/unlock()) brackets one receive or send cycle of any
// channel; inside it the I/O mutex guards getReceiveNum, Receive and Transmit. Order:
// cycle mutex, then I/O mutex; both are non-recursive.
class DevCan
{
public:
    // State codes, one numbering for the device and its channels.
    enum State { NeverInited = -1, Inited = 0, Opened = 1, Closed = 2, Started = 3, Reset = 4 };

    static DevCan &instance();

    unsigned long openDevice(unsigned long devType, unsigned long devIndex, unsigned long reserved);
    // Holds the cycle mutex around the VCI call, so no cycle is inside the device meanwhile.
    unsigned long closeDevice();
    unsigned long readBoardInfo(PVCI_BOARD_INFO info);
    // Asks the module what adapter sits at a type and index, by opening it just for the
    // question; false while a device is open here, or when nothing answers there.
    // error, when given, receives the module's error code of a failed probe (0 when it opened).
    bool probeBoardInfo(unsigned long devType, unsigned long devIndex, PVCI_BOARD_INFO info,
                        quint32 *error = nullptr);
    // The error code of the last openDevice that failed, read from the device's words at once.
    quint32 openError() const { return m_openError.load(); }

    bool isOpen() const { return m_openState.load() == Opened; }
    // The adapter went away while open: its channels count as stopped from now on, until the
    // next successful openDevice. The device stays open for closeDevice to release it.
    void markGone();
    bool isGone() const { return m_gone.load(); }
    bool isClose() const { return m_openState.load() == Closed; }
    unsigned long getType() const { return m_devType.load(); }
    unsigned long getIndex() const { return m_devIndex.load(); }
    unsigned long getChannels() const { return m_channels.load(); }
    bool isValid(unsigned long channel) const { return channel < m_channels.load(); }

    unsigned long initCAN(unsigned long channel, PVCI_INIT_CONFIG config);
    unsigned long StartCAN(unsigned long channel);
    unsigned long ResetCAN(unsigned long channel);
    unsigned long clearBuffer(unsigned long channel);
    unsigned long readErrInfo(unsigned long channel, PVCI_ERR_INFO info);
    unsigned long readCANStatus(unsigned long channel, PVCI_CAN_STATUS status);
    unsigned long getReference(unsigned long channel, unsigned long refType, void *data);
    unsigned long setReference(unsigned long channel, unsigned long refType, void *data);

    // These three take the I/O mutex around the VCI call.
    unsigned long getReceiveNum(unsigned long channel);
    unsigned long Transmit(unsigned long channel, PVCI_CAN_OBJ frames, unsigned long count);
    unsigned long Receive(unsigned long channel, PVCI_CAN_OBJ frames, unsigned long capacity, int waitMs);

    bool isInited(unsigned long channel) const { return channelState(channel) == Inited; }
    bool isStarted(unsigned long channel) const { return channelState(channel) == Started; }
    bool isReset(unsigned long channel) const { return channelState(channel) == Reset; }
    int channelState(unsigned long channel) const;

    void lock() { m_cycleMutex.lock(); }
    void unlock() { m_cycleMutex.unlock(); }

    // Bytes per second the channel's bus carries at most; 1 before the first initCAN (and for a
    // channel outside 0..3), so that a load divided by it never divides by zero.
    int maxBaudrate(int channel) const
    {
        return channel >= 0 && channel < 4 ? m_maxByteRate[channel].load() : 1;
    }

    // Byte-rate ceiling of SJA1000 bus timing at 16 MHz: bit rate / 8.
    static int byteRate(unsigned char btr0, unsigned char btr1);

    // Channel count of a device type; -1 for a type whose count is not known.
    static int channelsOfType(unsigned long devType);

private:
    DevCan() = default;
    DevCan(const DevCan &) = delete;
    DevCan &operator=(const DevCan &) = delete;

    std::atomic<uint32_t> m_devType{0};
    std::atomic<uint32_t> m_devIndex{0};
    std::atomic<int> m_openState{Closed};
    std::atomic<int> m_channelState[4] = {{NeverInited}, {NeverInited}, {NeverInited}, {NeverInited}};
    QMutex m_ioMutex;
    QMutex m_cycleMutex;
    std::atomic<int> m_maxByteRate[4] = {{1}, {1}, {1}, {1}};
    std::atomic<uint32_t> m_channels{0};
    std::atomic<bool> m_gone{false};
    std::atomic<quint32> m_openError{0};
};

#endif
