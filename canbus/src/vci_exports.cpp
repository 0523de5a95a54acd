// The fourteen exported functions: find the device of the index, then let it act.
// An index outside the table fails with 0 and touches nothing.
#include "busthread.h"
#include "device.h"
#include "vci.h"
#include "vcigate.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// A symbol of this module alone: the exported names may resolve to BusGate's.
void anchor() {}

struct Module
{
    // Wakes every caller waiting in a receive: the module is going.
    void wake()
    {
        for (canbus::Device &d : devices)
            d.wake();
    }

    // Releases every interface on the bus thread, then stops it.
    void shutdown()
    {
        for (canbus::Device &d : devices)
            d.close(bus);
        bus.stop();
    }

    canbus::Device *device(uint32_t index) { return index < canbus::kMaxDevices ? &devices[index] : nullptr; }

    canbus::BusThread bus;
    const QString folder = canbus::libraryFolderOf(reinterpret_cast<const void *>(&anchor));
    std::array<canbus::Device, canbus::kMaxDevices> devices;
};

// Every exported call holds the gate. Trivially destructible, so it outlives the teardown.
VciGate gate;

// Made by the first call, and freed at unload only when no call is under way: a thread its
// caller left inside a call at exit must not find the devices destroyed under it.
std::atomic<Module *> g_module{nullptr};

// How long the unload waits for calls under way to come back out, once woken.
constexpr int kUnloadWaitMs = 1000;

void unload();

Module &module()
{
    static Module *const made = [] {
        Module *m = new Module;
        g_module = m;
        // Registered once the bus thread's application has made its own globals, so the unload
        // runs before they go (at exit, or at unload: registered from a library, it runs then).
        std::atexit(unload);
        return m;
    }();
    return *made;
}

void unload()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Closed first: no call starts from here on, so the module read next stays as it is.
        bool idle = gate.close();
        Module *m = g_module.load();
        if (!m) return;
        m->wake();
        const auto start = std::chrono::steady_clock::now();
        while (!idle && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kUnloadWaitMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            idle = gate.close();
        }
        // A call that overran the wait still uses the module: leave it all as it is.
        if (!idle) return;
        m->shutdown();
        delete m;
    });
}

canbus::Device *dev(uint32_t index)
{
    return module().device(index);
}

canbus::BusThread &bus()
{
    return module().bus;
}

// A plugin's own objects (the virtual bus server) may live in the bus thread and are destroyed
// at exit in the order they were made: stop the thread before them, not after.
void shutdownBeforePlugins()
{
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(unload); });
}

} // namespace

extern "C" {

VCI_EXPORT uint32_t VCI_API VCI_OpenDevice(uint32_t, uint32_t DevIndex, uint32_t)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    return d ? d->open(bus(), DevIndex, module().folder) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_CloseDevice(uint32_t, uint32_t DevIndex)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    return d ? d->close(bus()) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_InitCAN(uint32_t, uint32_t DevIndex, uint32_t CANIndex,
                                        PVCI_INIT_CONFIG pInitConfig)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    return d && pInitConfig ? d->initCan(CANIndex, *pInitConfig) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_ReadBoardInfo(uint32_t, uint32_t DevIndex, PVCI_BOARD_INFO pInfo)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    return d && pInfo ? d->boardInfo(*pInfo) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_ReadErrInfo(uint32_t, uint32_t DevIndex, uint32_t CANIndex,
                                            PVCI_ERR_INFO pErrInfo)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    return d && pErrInfo ? d->errInfo(CANIndex, *pErrInfo) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_ReadCANStatus(uint32_t, uint32_t DevIndex, uint32_t CANIndex,
                                              PVCI_CAN_STATUS pCANStatus)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    return d && pCANStatus ? d->canStatus(bus(), CANIndex, *pCANStatus) : 0;
}

// No reference types of their own: accepted and ignored on an open channel.
VCI_EXPORT uint32_t VCI_API VCI_GetReference(uint32_t, uint32_t DevIndex, uint32_t CANIndex, uint32_t, void *)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    return d ? d->reference(CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_SetReference(uint32_t, uint32_t DevIndex, uint32_t CANIndex, uint32_t, void *)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    return d ? d->reference(CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_GetReceiveNum(uint32_t, uint32_t DevIndex, uint32_t CANIndex)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    return d ? d->receiveNum(CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_ClearBuffer(uint32_t, uint32_t DevIndex, uint32_t CANIndex)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    return d ? d->clearBuffer(CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_StartCAN(uint32_t, uint32_t DevIndex, uint32_t CANIndex)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    const uint32_t r = d ? d->start(bus(), CANIndex) : 0;
    if (r == 1) shutdownBeforePlugins();
    return r;
}

VCI_EXPORT uint32_t VCI_API VCI_ResetCAN(uint32_t, uint32_t DevIndex, uint32_t CANIndex)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    return d ? d->reset(bus(), CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_Transmit(uint32_t, uint32_t DevIndex, uint32_t CANIndex, PVCI_CAN_OBJ pSend,
                                         uint32_t Len)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    return d ? d->transmit(bus(), CANIndex, pSend, Len) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_Receive(uint32_t, uint32_t DevIndex, uint32_t CANIndex, PVCI_CAN_OBJ pReceive,
                                        uint32_t Len, int32_t WaitTime)
{
    VCI_GATE_ENTER(gate);
    canbus::Device *d = dev(DevIndex);
    return d ? d->receive(CANIndex, pReceive, Len, WaitTime) : 0;
}

} // extern "C"
