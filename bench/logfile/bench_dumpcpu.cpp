// What trellmon-dump costs in CPU: idle on a quiet bus, and per frame at 100 % bus load
// (1 Mbit/s, emulated, a bus per channel, both channels). Each run is a process of its own,
// measured by its own resource usage (user + system time, its threads included).
//   bench_dumpcpu [seconds=20] [trellmon-dump binary]
#include "hostlinksim/simulator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
struct Usage
{
    double cpuSeconds = 0;
    double wallSeconds = 0;
    long frames = 0;
};

Usage runDump(const char *dump, int seconds, const std::string &file)
{
    Usage u;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string d = std::to_string(seconds);
        // The summary is not what is measured.
        if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
        execl(dump, dump, "-b", "1M", "-q", "-d", d.c_str(), file.c_str(), (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    struct rusage ru = {};
    wait4(pid, &status, 0, &ru);
    u.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    u.cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        ++u.frames;
    return u;
}
} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const char *dump = argc > 2 ? argv[2] : TRELLMON_DUMP;
    char root[] = "/tmp/hostlink-dumpcpu-XXXXXX";
    if (!mkdtemp(root)) return 1;
    setenv("HOSTLINK_DEVICE_ROOT", root, 1);
    const std::string file = std::string(root) + "/cpu.log";

    hostlinksim::Simulator sim(root);
    hostlinksim::AdapterConfig config;
    config.sharedBus = false;
    hostlinksim::Adapter &adapter = sim.plug(config);

    // Idle: the difference of a short and a long run, so that starting and stopping (loading
    // Qt and the modules, opening the device) do not count as waiting.
    adapter.setProfile(hostlinksim::Profile::Quiet);
    const Usage shortIdle = runDump(dump, 2, file);
    const Usage longIdle = runDump(dump, seconds + 2, file);
    Usage idle;
    idle.cpuSeconds = longIdle.cpuSeconds - shortIdle.cpuSeconds;
    idle.wallSeconds = longIdle.wallSeconds - shortIdle.wallSeconds;
    adapter.setProfile(hostlinksim::Profile::Paced, 100.0);
    const Usage busy = runDump(dump, seconds, file);
    adapter.setProfile(hostlinksim::Profile::Quiet);

    std::printf("trellmon-dump: %s\n", dump);
    std::printf("start and stop: %.3f s CPU; idle, quiet bus, %d s more: %.3f s CPU = %.2f %% of a core\n",
                shortIdle.cpuSeconds, seconds, idle.cpuSeconds, 100.0 * idle.cpuSeconds / idle.wallSeconds);
    std::printf("100 %% load, 1 Mbit/s, two channels, %d s: %ld frames, %.3f s CPU = %.2f %% of a core, "
                "%.2f us CPU per frame\n",
                seconds, busy.frames, busy.cpuSeconds, 100.0 * busy.cpuSeconds / busy.wallSeconds,
                busy.frames ? 1e6 * busy.cpuSeconds / double(busy.frames) : 0.0);
    std::remove(file.c_str());
    rmdir(root);
    return 0;
}
