/*
 * Plays a device module: each VCI entry point packs its arguments into a FakeCall and ends in
 * record(), which appends it to g_state and returns the result preset for that function. A test
 * scripts results and errCode, and reads calls, through the pointer from fake_state(). Results
 * start at 0, so a function returns 0 until a test sets its entry.
 */
#include "fakemodule.h"

#include <cstring>

namespace {
FakeState g_state;
int g_loadCount = 0; // constant-initialised, so the loader's call below cannot be undone

// Not run again by a dlopen of an image already loaded; after a real unload the count starts over.
__attribute__((constructor)) void onLoad() { ++g_loadCount; }

uint32_t record(FakeCall c)
{
    g_state.calls.push_back(c);
    return g_state.results[c.fn];
}
} // namespace

extern "C" {
VCI_EXPORT FakeState *fake_state()
{
    g_state.loads = g_loadCount;
    return &g_state;
}

VCI_EXPORT uint32_t VCI_OpenDevice(uint32_t t, uint32_t i, uint32_t r)
{
    // The reserved argument is kept in count.
    return record({fOpen, t, i, 0, 0, r});
}
VCI_EXPORT uint32_t VCI_CloseDevice(uint32_t t, uint32_t i) { return record({fClose, t, i}); }
VCI_EXPORT uint32_t VCI_InitCAN(uint32_t t, uint32_t i, uint32_t c, PVCI_INIT_CONFIG p)
{
    FakeCall call{fInit, t, i, c};
    call.ptr = p;
    return record(call);
}
VCI_EXPORT uint32_t VCI_ReadBoardInfo(uint32_t t, uint32_t i, PVCI_BOARD_INFO p)
{
    FakeCall call{fBoard, t, i};
    call.ptr = p;
    return record(call);
}
VCI_EXPORT uint32_t VCI_ReadErrInfo(uint32_t t, uint32_t i, uint32_t c, PVCI_ERR_INFO p)
{
    FakeCall call{fErr, t, i, c};
    call.ptr = p;
    // The code is handed out once, while the return value comes separately from results[fErr].
    if (p) {
        p->ErrCode = g_state.errCode;
        g_state.errCode = 0;
    }
    return record(call);
}
VCI_EXPORT uint32_t VCI_ReadCANStatus(uint32_t t, uint32_t i, uint32_t c, PVCI_CAN_STATUS p)
{
    FakeCall call{fStatus, t, i, c};
    call.ptr = p;
    // Copied on entry, because the pointer alone would show only what the caller's record holds
    // later.
    if (p) std::memcpy(call.statusAtEntry, p, sizeof call.statusAtEntry);
    return record(call);
}
VCI_EXPORT uint32_t VCI_GetReference(uint32_t t, uint32_t i, uint32_t c, uint32_t r, void *p)
{
    FakeCall call{fGetRef, t, i, c, r};
    call.ptr = p;
    return record(call);
}
VCI_EXPORT uint32_t VCI_SetReference(uint32_t t, uint32_t i, uint32_t c, uint32_t r, void *p)
{
    FakeCall call{fSetRef, t, i, c, r};
    call.ptr = p;
    return record(call);
}
VCI_EXPORT uint32_t VCI_GetReceiveNum(uint32_t t, uint32_t i, uint32_t c) { return record({fNum, t, i, c}); }
VCI_EXPORT uint32_t VCI_ClearBuffer(uint32_t t, uint32_t i, uint32_t c) { return record({fClear, t, i, c}); }
VCI_EXPORT uint32_t VCI_StartCAN(uint32_t t, uint32_t i, uint32_t c) { return record({fStart, t, i, c}); }
VCI_EXPORT uint32_t VCI_ResetCAN(uint32_t t, uint32_t i, uint32_t c) { return record({fReset, t, i, c}); }
VCI_EXPORT uint32_t VCI_Transmit(uint32_t t, uint32_t i, uint32_t c, PVCI_CAN_OBJ p, uint32_t n)
{
    FakeCall call{fTx, t, i, c, 0, n};
    call.ptr = p;
    return record(call);
}
#ifndef FAKE_WITHOUT_RECEIVE
// Defining FAKE_WITHOUT_RECEIVE yields a module that lacks just this export.
VCI_EXPORT uint32_t VCI_Receive(uint32_t t, uint32_t i, uint32_t c, PVCI_CAN_OBJ p, uint32_t n, int32_t w)
{
    FakeCall call{fRx, t, i, c, 0, n, w};
    call.ptr = p;
    return record(call);
}
#endif
}
