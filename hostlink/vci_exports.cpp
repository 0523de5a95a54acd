// The fourteen exported functions: argument checks, then the device of the index.
// An index above 7 or a channel above 1 fails with 0 and touches nothing.
#include "device.h"
#include "vci.h"
#include "vcigate.h"

using hostlink::Device;
using hostlink::kChannelCount;

namespace {

// Must be defined before teardown: statics of one source file are destroyed in reverse order, so
// the gate still exists when the destructor below closes it.
VciGate gate;

// At unload (or process exit) the device records go only when no call is under way.
struct Teardown
{
    ~Teardown()
    {
        // When close() returns false the device records are left in place, because a call may
        // still be using them.
        if (gate.close()) hostlink::releaseDevices();
    }
} teardown;

// For functions that concern the whole device. The callers turn a null result into 0.
Device *dev(uint32_t index)
{
    return hostlink::device(index);
}

// The channel is checked here because the device methods use it unchecked, as an index into
// channels_ and as an offset to the acknowledgement slot.
Device *devCh(uint32_t index, uint32_t ch)
{
    return ch < kChannelCount ? hostlink::device(index) : nullptr;
}

} // namespace

extern "C" {

// Entering the gate comes first in each export, before the device lookup, since teardown decides
// through the gate whether the records may be released.
VCI_EXPORT uint32_t VCI_API VCI_OpenDevice(uint32_t, uint32_t DevIndex, uint32_t)
{
    VCI_GATE_ENTER(gate);
    Device *d = dev(DevIndex);
    return d ? d->open() : 0;
}

// The one export that passes the device type on; the others ignore it.
VCI_EXPORT uint32_t VCI_API VCI_CloseDevice(uint32_t DevType, uint32_t DevIndex)
{
    VCI_GATE_ENTER(gate);
    Device *d = dev(DevIndex);
    return d ? d->close(DevType) : 0;
}

// A null configuration fails before any command is sent.
VCI_EXPORT uint32_t VCI_API VCI_InitCAN(uint32_t, uint32_t DevIndex, uint32_t CANIndex,
                                        PVCI_INIT_CONFIG pInitConfig)
{
    VCI_GATE_ENTER(gate);
    Device *d = devCh(DevIndex, CANIndex);
    return d && pInitConfig ? d->initCan(CANIndex, *pInitConfig) : 0;
}

// On a 0 from the device, the structure may already be partly filled.
VCI_EXPORT uint32_t VCI_API VCI_ReadBoardInfo(uint32_t, uint32_t DevIndex, PVCI_BOARD_INFO pInfo)
{
    VCI_GATE_ENTER(gate);
    Device *d = dev(DevIndex);
    return d && pInfo ? d->readBoardInfo(*pInfo) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_ReadErrInfo(uint32_t, uint32_t DevIndex, uint32_t CANIndex,
                                            PVCI_ERR_INFO pErrInfo)
{
    VCI_GATE_ENTER(gate);
    // VCI_DEVICE_CHANNEL is let through besides the real channels, so devCh, which would reject
    // it, cannot be used here.
    if (CANIndex != VCI_DEVICE_CHANNEL && CANIndex >= kChannelCount) return 0;
    Device *d = dev(DevIndex);
    return d && pErrInfo ? d->readErrInfo(CANIndex, *pErrInfo) : 0;
}

// A return of 0 can still leave register values in the structure, as they are stored before the
// status query.
VCI_EXPORT uint32_t VCI_API VCI_ReadCANStatus(uint32_t, uint32_t DevIndex, uint32_t CANIndex,
                                              PVCI_CAN_STATUS pCANStatus)
{
    VCI_GATE_ENTER(gate);
    Device *d = devCh(DevIndex, CANIndex);
    return d && pCANStatus ? d->readCanStatus(CANIndex, *pCANStatus) : 0;
}

// The size of pData is not passed, so the caller must provide enough for the type: one byte for a
// register, two for the status, a whole VCI_CAN_OBJ for a marker, and for a block the larger of
// four bytes and the count.
VCI_EXPORT uint32_t VCI_API VCI_GetReference(uint32_t, uint32_t DevIndex, uint32_t CANIndex, uint32_t RefType,
                                             void *pData)
{
    VCI_GATE_ENTER(gate);
    Device *d = devCh(DevIndex, CANIndex);
    if (!d) return 0;
    if (!pData) // the reference types without data do nothing and succeed
        return RefType == VCI_REF_REGISTER || RefType == VCI_REF_STATUS || RefType == VCI_REF_BLOCK ||
                       RefType == VCI_REF_MARKER
                   ? 0
                   : 1;
    return d->getReference(CANIndex, RefType, static_cast<uint8_t *>(pData));
}

VCI_EXPORT uint32_t VCI_API VCI_SetReference(uint32_t, uint32_t DevIndex, uint32_t CANIndex, uint32_t RefType,
                                             void *pData)
{
    VCI_GATE_ENTER(gate);
    Device *d = devCh(DevIndex, CANIndex);
    if (!d) return 0;
    // Only the types whose data would be read fail on null. Status and marker succeed here, unlike
    // in VCI_GetReference, because setReference ignores them.
    if (!pData) return RefType == VCI_REF_REGISTER || RefType == VCI_REF_BLOCK ? 0 : 1;
    return d->setReference(CANIndex, RefType, static_cast<const uint8_t *>(pData));
}

// A bad index or channel also gives 0, so the result alone does not tell it from a count of zero.
VCI_EXPORT uint32_t VCI_API VCI_GetReceiveNum(uint32_t, uint32_t DevIndex, uint32_t CANIndex)
{
    VCI_GATE_ENTER(gate);
    Device *d = devCh(DevIndex, CANIndex);
    return d ? d->receiveNum(CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_ClearBuffer(uint32_t, uint32_t DevIndex, uint32_t CANIndex)
{
    VCI_GATE_ENTER(gate);
    Device *d = devCh(DevIndex, CANIndex);
    return d ? d->clearBuffer(CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_StartCAN(uint32_t, uint32_t DevIndex, uint32_t CANIndex)
{
    VCI_GATE_ENTER(gate);
    Device *d = devCh(DevIndex, CANIndex);
    return d ? d->startCan(CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_ResetCAN(uint32_t, uint32_t DevIndex, uint32_t CANIndex)
{
    VCI_GATE_ENTER(gate);
    Device *d = devCh(DevIndex, CANIndex);
    return d ? d->resetCan(CANIndex) : 0;
}

VCI_EXPORT uint32_t VCI_API VCI_Transmit(uint32_t, uint32_t DevIndex, uint32_t CANIndex, PVCI_CAN_OBJ pSend,
                                         uint32_t Len)
{
    VCI_GATE_ENTER(gate);
    Device *d = devCh(DevIndex, CANIndex);
    // Null is accepted together with a length of 0, where transmit never touches the pointer and
    // returns 0.
    if (!d || (!pSend && Len)) return 0;
    return d->transmit(CANIndex, pSend, Len);
}

VCI_EXPORT uint32_t VCI_API VCI_Receive(uint32_t, uint32_t DevIndex, uint32_t CANIndex, PVCI_CAN_OBJ pReceive,
                                        uint32_t Len, int32_t WaitTime)
{
    VCI_GATE_ENTER(gate);
    Device *d = devCh(DevIndex, CANIndex);
    // Same rule as for sending: a null buffer is refused only when room for frames is claimed.
    if (!d || (!pReceive && Len)) return 0;
    return d->receive(CANIndex, pReceive, Len, WaitTime);
}

} // extern "C"
