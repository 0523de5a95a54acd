// A kernel module for BusGate's tests: records every call with its arguments and returns
// scripted results. The test reaches its state through fake_state().
#ifndef FAKEMODULE_H
#define FAKEMODULE_H

#include "vci.h"

#include <cstdint>
#include <string>
#include <vector>

enum FakeFn { fOpen, fClose, fInit, fBoard, fErr, fStatus, fGetRef, fSetRef, fNum, fClear, fStart, fReset, fTx, fRx };

struct FakeCall
{
    FakeFn fn;
    uint32_t type = 0, index = 0, channel = 0, ref = 0, count = 0;
    int32_t wait = 0;
    const void *ptr = nullptr;
    uint8_t statusAtEntry[12] = {};
};

struct FakeState
{
    int loads = 0;               // times the module was initialised by the loader
    uint32_t results[14] = {};   // result per function, by FakeFn
    uint32_t errCode = 0;        // reported (and cleared) by VCI_ReadErrInfo
    std::vector<FakeCall> calls;
};

extern "C" FakeState *fake_state();

#endif
