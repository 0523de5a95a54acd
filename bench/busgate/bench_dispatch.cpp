// The cost BusGate adds to a call: a forwarded VCI_GetReceiveNum against a direct call into the
// same module, in ns per call (median of several runs).
#include "vci.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

// Times a loop of calls through the pointer, with the last argument alternating between 0 and 1.
// The volatile sink keeps the compiler from dropping the results. Loop and sink costs are part of
// the figure, but equally for both paths, so they largely cancel in the difference.
static double nsPerCall(PFN_VCI_GetReceiveNum fn, uint32_t calls)
{
    volatile uint32_t sink = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < calls; ++i) sink = sink + fn(4, 0, i & 1);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / calls;
}

int main()
{
    // mkdtemp writes the final name into this array, so it must be writable.
    char tmpl[] = "/tmp/busgate-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const fs::path dir = tmpl;
    fs::create_directories(dir / "kerneldlls");
    fs::copy_file(BUSGATE_LIB, dir / "libbusgate.so");
    fs::copy_file(NULL_MODULE, dir / "kerneldlls" / "libnull.so");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // library is loaded. Key 4 matches the device type passed in the calls.
    std::ofstream(dir / "kerneldlls" / "kerneldll.ini") << "[KERNELDLL]\r\nCOUNT=21\r\n4=libnull.so\r\n";

    void *gate = dlopen((dir / "libbusgate.so").c_str(), RTLD_NOW);
    if (!gate) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto open = reinterpret_cast<PFN_VCI_OpenDevice>(dlsym(gate, "VCI_OpenDevice"));
    auto viaGate = reinterpret_cast<PFN_VCI_GetReceiveNum>(dlsym(gate, "VCI_GetReceiveNum"));
    open(4, 0, 0);
    // RTLD_NOLOAD only yields a handle to a module already in memory, so the open call has to come
    // first.
    void *module = dlopen((dir / "kerneldlls" / "libnull.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto direct = reinterpret_cast<PFN_VCI_GetReceiveNum>(dlsym(module, "VCI_GetReceiveNum"));

    const uint32_t calls = 50'000'000;
    std::vector<double> gated, plain;
    // Alternating the two paths spreads slow drift in machine speed over both.
    for (int run = 0; run < 7; ++run) {
        plain.push_back(nsPerCall(direct, calls));
        gated.push_back(nsPerCall(viaGate, calls));
    }
    auto median = [](std::vector<double> v) {
        // Sorts a copy; of 7 runs it picks index 3.
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double g = median(gated), p = median(plain);
    std::printf("busgate dispatch: direct %.2f ns/call, through BusGate %.2f ns/call, added %.2f ns/call "
                "(median of 7 runs of %u calls)\n",
                p, g, g - p, calls);
    dlclose(module);
    dlclose(gate);
    fs::remove_all(dir);
    return 0;
}
