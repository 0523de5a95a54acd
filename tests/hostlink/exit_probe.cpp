// Leaves a thread inside VCI_Receive and exits without stopping it, as a careless caller
// would. The exit code is 0 when the process ends normally; a crash is a signal.
#include "hostlinksim/simulator.h"
#include "vci.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

// Left running like the receiver; reachable, so a leak check at exit does not count it.
static hostlinksim::Simulator *sim = nullptr;

int main(int argc, char **argv)
{
    if (argc < 2) return 2;
    // Registered first, so it runs last at exit, after the libraries' own clean-up: the
    // receiver gets time to come back out of its call and go in again.
    std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    setenv("HOSTLINK_DEVICE_ROOT", argv[1], 1);
    sim = new hostlinksim::Simulator(argv[1]);
    sim->plug(hostlinksim::AdapterConfig{});
    if (VCI_OpenDevice(VCI_DEV_USB2, 0, 0) != 1) return 3;
    VCI_INIT_CONFIG cfg{0, 0xFFFFFFFF, 0, 1, 0x00, 0x14, 0};
    if (VCI_InitCAN(VCI_DEV_USB2, 0, 0, &cfg) != 1 || VCI_StartCAN(VCI_DEV_USB2, 0, 0) != 1) return 4;
    std::thread([] {
        VCI_CAN_OBJ frames[16];
        for (;;)
            VCI_Receive(VCI_DEV_USB2, 0, 0, frames, 16, 50);
    }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
