// Opens a device index from a process of its own; the exit code is VCI_OpenDevice's result.
// The process ends without closing, which also drops any lock it got.
// With "hold" after the index it prints the result on a line of its own and keeps the device
// until its standard input ends.
#include "vci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv)
{
    const uint32_t index = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 0;
    const uint32_t opened = VCI_OpenDevice(VCI_DEV_USB2, index, 0);
    if (argc > 2 && std::strcmp(argv[2], "hold") == 0) {
        std::printf("%u\n", opened);
        std::fflush(stdout);
        char c;
        while (read(0, &c, 1) > 0) {
        }
    }
    return static_cast<int>(opened);
}
