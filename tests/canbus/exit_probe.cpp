// Leaves threads inside VCI_Receive and VCI_Transmit on a canbus device and exits without
// stopping them, as a careless caller would. The exit code is 0 when the process ends
// normally; a crash is a signal. argv[1]: a folder for canbus.ini.
#include "vci.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

static uint16_t freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

int main(int argc, char **argv)
{
    if (argc < 2) return 2;
    // Registered first, so it runs last at exit, after the libraries' own clean-up: the
    // receiver gets time to come back out of its call and go in again.
    std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    const std::string ini = std::string(argv[1]) + "/canbus.ini";
    std::ofstream(ini) << "[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=tcp://127.0.0.1:" << freePort()
                       << "/can0\n";
    setenv("TRELLMON_CANBUS_INI", ini.c_str(), 1);
    if (VCI_OpenDevice(VCI_DEV_CANBUS, 0, 0) != 1) return 3;
    VCI_INIT_CONFIG cfg{0, 0xFFFFFFFF, 0, 1, 0x00, 0x1C, 0};
    if (VCI_InitCAN(VCI_DEV_CANBUS, 0, 0, &cfg) != 1 || VCI_StartCAN(VCI_DEV_CANBUS, 0, 0) != 1) return 4;
    for (int i = 0; i < 2; ++i) // one waiting long, one going in and out
        std::thread([i] {
            VCI_CAN_OBJ frames[16];
            for (;;)
                VCI_Receive(VCI_DEV_CANBUS, 0, 0, frames, 16, i == 0 ? 100000 : 50);
        }).detach();
    // And one in the calls that go through the module's own thread.
    std::thread([] {
        VCI_CAN_OBJ frame{};
        frame.ID = 0x123;
        frame.DataLen = 1;
        VCI_CAN_STATUS status;
        for (;;) {
            VCI_Transmit(VCI_DEV_CANBUS, 0, 0, &frame, 1);
            VCI_ReadCANStatus(VCI_DEV_CANBUS, 0, 0, &status);
        }
    }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
