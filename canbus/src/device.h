// One device index of the canbus module: the interfaces canbus.ini gives it, opened and
// closed as a whole, with one Channel per interface.
#ifndef CANBUS_DEVICE_H
#define CANBUS_DEVICE_H

#include "canbus/canbusconfig.h"
#include "channel.h"
#include "vci.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace canbus {

class BusThread;

class Device
{
public:
    uint32_t open(BusThread &bus, unsigned index, const QString &moduleFolder);
    uint32_t close(BusThread &bus);
    uint32_t initCan(uint32_t ch, const VCI_INIT_CONFIG &config);
    uint32_t start(BusThread &bus, uint32_t ch);
    uint32_t reset(BusThread &bus, uint32_t ch);
    uint32_t boardInfo(VCI_BOARD_INFO &info);
    uint32_t errInfo(uint32_t ch, VCI_ERR_INFO &info);
    uint32_t canStatus(BusThread &bus, uint32_t ch, VCI_CAN_STATUS &status);
    uint32_t reference(uint32_t ch);
    uint32_t receiveNum(uint32_t ch);
    uint32_t clearBuffer(uint32_t ch);
    uint32_t transmit(BusThread &bus, uint32_t ch, const VCI_CAN_OBJ *frames, uint32_t count);
    uint32_t receive(uint32_t ch, VCI_CAN_OBJ *frames, uint32_t capacity, int32_t waitMs);
    // Wakes every caller waiting in a receive for good: the module is being unloaded.
    void wake();

    // How long StartCAN waits for the interface to answer.
    static constexpr int kConnectTimeoutMs = 3000;

private:
    struct Slot
    {
        std::shared_ptr<Channel> channel;
        bool inited = false;
        bool started = false;
    };

    // A channel of the open device, or null with the device's error raised.
    std::shared_ptr<Channel> channel(uint32_t ch);
    // The same, and null with the channel's error raised once the interface has gone away.
    std::shared_ptr<Channel> usable(uint32_t ch);
    void fail(uint32_t code) { m_error.fetch_or(code); }
    // Whether an interface of the open device went away.
    bool gone();

    std::mutex m_opMutex;  // open, close, init, start, reset: one at a time per device
    std::mutex m_ptrMutex; // the open flag and the channel table, for the frame calls
    bool m_open = false;
    DeviceConfig m_config;
    std::vector<Slot> m_slots;
    std::atomic<uint32_t> m_error{0};
};

} // namespace canbus

#endif
