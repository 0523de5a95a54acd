// Opens a device index from a process of its own; the exit code is VCI_OpenDevice's result.
// The process ends without closing, which also drops any lock it got.
#include "vci.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    const uint32_t index = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 0;
    return static_cast<int>(VCI_OpenDevice(VCI_DEV_USB2, index, 0));
}
