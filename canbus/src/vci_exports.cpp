// The fourteen exported functions: find the device of the index, then let it act.
// An index outside the table fails with 0 and touches nothing.
#include "busthread.h"
#include "device.h"
#include "vci.h"

#include <array>
#include <cstdlib>
#include <mutex>

namespace {

constexpr uint32_t kDeviceCount = 16;

// A symbol of this module alone: the exported names may resolve to BusGate's.
void anchor() {}

class Module
{
public:
    static Module &instance()
    {
        static Module module;
        return module;
    }

    ~Module() { shutdown(); }

    // Releases every interface on the bus thread, then stops it.
    void shutdown()
    {
        for (canbus::Device &d : devices)
            d.close(bus);
        bus.stop();
    }

    canbus::Device *device(uint32_t index) { return index < kDeviceCount ? &devices[index] : nullptr; }

    canbus::BusThread bus;
    const QString folder = canbus::libraryFolderOf(reinterpret_cast<const void *>(&anchor));
    std::array<canbus::Device, kDeviceCount> devices;
};

canbus::Device *dev(uint32_t index)
{
    return Module::instance().device(index);
}

canbus::BusThread &bus()
{
    return Module::instance().bus;
}

// A plugin's own objects (the virtual bus server) may live in the bus thread and are destroyed
// at exit in the order they were made: stop the thread before them, not after.
void shutdownBeforePlugins()
{
    static std::once_flag once;
    std::call_once(once, [] { std::atexit([] { Module::instance().shutdown(); }); });
}

} // namespace

extern "C" {

VCI_EXPORT uint32_t VCI_API VCI_OpenDevice(uint32_t, uint32_t DevIndex, uint32_t)
{
    canbus::Device *d = dev(DevIndex);
    return d ? d->open(bus(), DevIndex, Module::instance().folder) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_CloseDevice(uint32_t, uint32_t DevIndex)
{
    canbus::Device *d = dev(DevIndex);
    return d ? d->close(bus()) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_InitCAN(uint32_t, uint32_t DevIndex, uint32_t CANIndex,
                                        PVCI_INIT_CONFIG pInitConfig)
{
    canbus::Device *d = dev(DevIndex);
    return d && pInitConfig ? d->initCan(CANIndex, *pInitConfig) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_ReadBoardInfo(uint32_t, uint32_t DevIndex, PVCI_BOARD_INFO pInfo)
{
    canbus::Device *d = dev(DevIndex);
    return d && pInfo ? d->boardInfo(*pInfo) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_ReadErrInfo(uint32_t, uint32_t DevIndex, uint32_t CANIndex,
                                            PVCI_ERR_INFO pErrInfo)
{
    canbus::Device *d = dev(DevIndex);
    return d && pErrInfo ? d->errInfo(CANIndex, *pErrInfo) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_ReadCANStatus(uint32_t, uint32_t DevIndex, uint32_t CANIndex,
                                              PVCI_CAN_STATUS pCANStatus)
{
    canbus::Device *d = dev(DevIndex);
    return d && pCANStatus ? d->canStatus(bus(), CANIndex, *pCANStatus) : 0;
}

// No reference types of their own: accepted and ignored on an open channel.
VCI_EXPORT uint32_t VCI_API VCI_GetReference(uint32_t, uint32_t DevIndex, uint32_t CANIndex, uint32_t, void *)
{
    canbus::Device *d = dev(DevIndex);
    return d ? d->reference(CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_SetReference(uint32_t, uint32_t DevIndex, uint32_t CANIndex, uint32_t, void *)
{
    canbus::Device *d = dev(DevIndex);
    return d ? d->reference(CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_GetReceiveNum(uint32_t, uint32_t DevIndex, uint32_t CANIndex)
{
    canbus::Device *d = dev(DevIndex);
    return d ? d->receiveNum(CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_ClearBuffer(uint32_t, uint32_t DevIndex, uint32_t CANIndex)
{
    canbus::Device *d = dev(DevIndex);
    return d ? d->clearBuffer(CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_StartCAN(uint32_t, uint32_t DevIndex, uint32_t CANIndex)
{
    canbus::Device *d = dev(DevIndex);
    const uint32_t r = d ? d->start(bus(), CANIndex) : 0;
    if (r == 1) shutdownBeforePlugins();
    return r;
}

VCI_EXPORT uint32_t VCI_API VCI_ResetCAN(uint32_t, uint32_t DevIndex, uint32_t CANIndex)
{
    canbus::Device *d = dev(DevIndex);
    return d ? d->reset(bus(), CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_Transmit(uint32_t, uint32_t DevIndex, uint32_t CANIndex, PVCI_CAN_OBJ pSend,
                                         uint32_t Len)
{
    canbus::Device *d = dev(DevIndex);
    return d ? d->transmit(bus(), CANIndex, pSend, Len) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_Receive(uint32_t, uint32_t DevIndex, uint32_t CANIndex, PVCI_CAN_OBJ pReceive,
                                        uint32_t Len, int32_t WaitTime)
{
    canbus::Device *d = dev(DevIndex);
    return d ? d->receive(CANIndex, pReceive, Len, WaitTime) : 0;
}

} // extern "C"
