// The fourteen exported functions: range check, loaded check, forward with every argument
// unchanged. Most calls clear the process-wide pending error first; the exceptions are noted.
#include "dispatcher.h"
#include "vcigate.h"

#include <cstring>

using busgate::Dispatcher;

namespace {

VciGate gate;

Dispatcher *const g = new Dispatcher; // built at library load

// At unload (or process exit) the dispatcher and its modules go only when no call is under way:
// a caller that left a thread inside VCI_Receive keeps them, rather than having the table and
// the module's code torn down under that thread.
struct Teardown
{
    ~Teardown()
    {
        if (gate.close()) delete g;
    }
} teardown;

} // namespace

extern "C" {

uint32_t VCI_API VCI_OpenDevice(uint32_t type, uint32_t index, uint32_t reserved)
{
    VCI_GATE_ENTER(gate);
    g->clearPending();
    if (!g->inRange(type)) {
        g->setPending(VCI_ERR_DEVICE_TYPE);
        return 0;
    }
    // The first open of a type loads its module; it stays loaded even if this open fails.
    if (!g->isLoaded(type) && !g->load(type)) return 0;
    return g->loadedModule(type)->OpenDevice(type, index, reserved);
}

uint32_t VCI_API VCI_CloseDevice(uint32_t type, uint32_t index)
{
    VCI_GATE_ENTER(gate);
    g->clearPending();
    if (!g->inRange(type)) {
        g->setPending(VCI_ERR_DEVICE_TYPE);
        return 0;
    }
    if (!g->isLoaded(type)) return 1; // nothing to close
    return g->loadedModule(type)->CloseDevice(type, index);
}

uint32_t VCI_API VCI_InitCAN(uint32_t type, uint32_t index, uint32_t channel, PVCI_INIT_CONFIG config)
{
    VCI_GATE_ENTER(gate);
    // An error left pending by an earlier call stays pending here.
    const auto *m = g->loadedModule(type);
    return m ? m->InitCAN(type, index, channel, config) : 0;
}

uint32_t VCI_API VCI_ReadBoardInfo(uint32_t type, uint32_t index, PVCI_BOARD_INFO info)
{
    VCI_GATE_ENTER(gate);
    g->clearPending();
    const auto *m = g->loadedModule(type);
    return m ? m->ReadBoardInfo(type, index, info) : 0;
}

uint32_t VCI_API VCI_ReadErrInfo(uint32_t type, uint32_t index, uint32_t channel, PVCI_ERR_INFO info)
{
    VCI_GATE_ENTER(gate);
    if (!g->inRange(type)) {
        g->clearPending();
        if (info) info->ErrCode = VCI_ERR_DEVICE_TYPE;
        return 0;
    }
    // BusGate's own error is answered without asking the module, and reading clears it.
    if (const uint32_t pending = g->takePending(); pending != 0) {
        if (info) {
            info->ErrCode = pending;
            std::memset(info->ErrData, 0, sizeof info->ErrData);
        }
        return 1;
    }
    const auto *m = g->loadedModule(type);
    return m ? m->ReadErrInfo(type, index, channel, info) : 0;
}

uint32_t VCI_API VCI_ReadCANStatus(uint32_t type, uint32_t index, uint32_t channel, PVCI_CAN_STATUS status)
{
    if (status) std::memset(status, 0, sizeof *status); // zero after a failure too
    VCI_GATE_ENTER(gate);
    g->clearPending();
    const auto *m = g->loadedModule(type);
    return m ? m->ReadCANStatus(type, index, channel, status) : 0;
}

uint32_t VCI_API VCI_GetReference(uint32_t type, uint32_t index, uint32_t channel, uint32_t ref, void *data)
{
    VCI_GATE_ENTER(gate);
    g->clearPending();
    const auto *m = g->loadedModule(type);
    return m ? m->GetReference(type, index, channel, ref, data) : 0;
}

uint32_t VCI_API VCI_SetReference(uint32_t type, uint32_t index, uint32_t channel, uint32_t ref, void *data)
{
    VCI_GATE_ENTER(gate);
    g->clearPending();
    const auto *m = g->loadedModule(type);
    return m ? m->SetReference(type, index, channel, ref, data) : 0;
}

uint32_t VCI_API VCI_GetReceiveNum(uint32_t type, uint32_t index, uint32_t channel)
{
    VCI_GATE_ENTER(gate);
    g->clearPending();
    const auto *m = g->loadedModule(type);
    return m ? m->GetReceiveNum(type, index, channel) : 0;
}

uint32_t VCI_API VCI_ClearBuffer(uint32_t type, uint32_t index, uint32_t channel)
{
    VCI_GATE_ENTER(gate);
    g->clearPending();
    const auto *m = g->loadedModule(type);
    return m ? m->ClearBuffer(type, index, channel) : 0;
}

uint32_t VCI_API VCI_StartCAN(uint32_t type, uint32_t index, uint32_t channel)
{
    VCI_GATE_ENTER(gate);
    g->clearPending();
    const auto *m = g->loadedModule(type);
    return m ? m->StartCAN(type, index, channel) : 0;
}

uint32_t VCI_API VCI_ResetCAN(uint32_t type, uint32_t index, uint32_t channel)
{
    VCI_GATE_ENTER(gate);
    g->clearPending();
    const auto *m = g->loadedModule(type);
    return m ? m->ResetCAN(type, index, channel) : 0;
}

uint32_t VCI_API VCI_Transmit(uint32_t type, uint32_t index, uint32_t channel, PVCI_CAN_OBJ frames,
                              uint32_t count)
{
    VCI_GATE_ENTER(gate);
    g->clearPending();
    const auto *m = g->loadedModule(type);
    return m ? m->Transmit(type, index, channel, frames, count) : 0;
}

uint32_t VCI_API VCI_Receive(uint32_t type, uint32_t index, uint32_t channel, PVCI_CAN_OBJ frames,
                             uint32_t capacity, int32_t waitMs)
{
    VCI_GATE_ENTER(gate);
    g->clearPending();
    const auto *m = g->loadedModule(type);
    return m ? m->Receive(type, index, channel, frames, capacity, waitMs) : 0;
}

} // extern "C"
