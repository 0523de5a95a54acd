// A kernel module that does nothing, so a benchmark sees only the cost of reaching it.
#include "vci.h"

extern "C" {
// C linkage keeps the names unmangled, so dlsym finds them. The parameters are unnamed where
// nothing reads them, and structures passed in stay unfilled.
VCI_EXPORT uint32_t VCI_OpenDevice(uint32_t, uint32_t, uint32_t) { return 1; }
VCI_EXPORT uint32_t VCI_CloseDevice(uint32_t, uint32_t) { return 1; }
VCI_EXPORT uint32_t VCI_InitCAN(uint32_t, uint32_t, uint32_t, PVCI_INIT_CONFIG) { return 1; }
VCI_EXPORT uint32_t VCI_ReadBoardInfo(uint32_t, uint32_t, PVCI_BOARD_INFO) { return 1; }
VCI_EXPORT uint32_t VCI_ReadErrInfo(uint32_t, uint32_t, uint32_t, PVCI_ERR_INFO) { return 1; }
VCI_EXPORT uint32_t VCI_ReadCANStatus(uint32_t, uint32_t, uint32_t, PVCI_CAN_STATUS) { return 1; }
VCI_EXPORT uint32_t VCI_GetReference(uint32_t, uint32_t, uint32_t, uint32_t, void *) { return 1; }
VCI_EXPORT uint32_t VCI_SetReference(uint32_t, uint32_t, uint32_t, uint32_t, void *) { return 1; }
// Returns its argument, so the result varies with the call instead of being a constant.
VCI_EXPORT uint32_t VCI_GetReceiveNum(uint32_t, uint32_t, uint32_t c) { return c; }
VCI_EXPORT uint32_t VCI_ClearBuffer(uint32_t, uint32_t, uint32_t) { return 1; }
VCI_EXPORT uint32_t VCI_StartCAN(uint32_t, uint32_t, uint32_t) { return 1; }
VCI_EXPORT uint32_t VCI_ResetCAN(uint32_t, uint32_t, uint32_t) { return 1; }
// Reports all n frames as sent without reading them.
VCI_EXPORT uint32_t VCI_Transmit(uint32_t, uint32_t, uint32_t, PVCI_CAN_OBJ, uint32_t n) { return n; }
// Returns no frames at once, ignoring the wait time and leaving the buffer untouched.
VCI_EXPORT uint32_t VCI_Receive(uint32_t, uint32_t, uint32_t, PVCI_CAN_OBJ, uint32_t, int32_t) { return 0; }
}
