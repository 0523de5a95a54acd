// Runs the emulator in a child process, so that the figures of this process (CPU time above all)
// are those of BusGate, hostlink and the caller alone.
#ifndef BENCH_HOSTLINK_SIM_PROCESS_H
#define BENCH_HOSTLINK_SIM_PROCESS_H

#include "hostlinksim/simulator.h"

#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class SimProcess
{
public:
    // Must be called before this process starts any thread.
    // setup, if given, runs in the child on each adapter after its profile is set.
    SimProcess(const std::vector<hostlinksim::AdapterConfig> &adapters, hostlinksim::Profile profile,
               const std::function<void(hostlinksim::Adapter &)> &setup = {})
    {
        char tmpl[] = "/tmp/hostlink-bench-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        root_ = tmpl;
        setenv("HOSTLINK_DEVICE_ROOT", root_.c_str(), 1);
        int ready[2], quit[2];
        if (pipe(ready) != 0 || pipe(quit) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(quit[1]);
            {
                hostlinksim::Simulator sim(root_);
                for (const auto &cfg : adapters) {
                    hostlinksim::Adapter &a = sim.plug(cfg);
                    a.setProfile(profile);
                    if (setup) setup(a);
                }
                char c = 'r';
                (void)!write(ready[1], &c, 1);
                (void)!read(quit[0], &c, 1); // until the parent closes its end
            }
            _exit(0);
        }
        close(ready[1]);
        close(quit[0]);
        char c;
        (void)!read(ready[0], &c, 1);
        close(ready[0]);
        quit_ = quit[1];
    }
    ~SimProcess()
    {
        close(quit_);
        int status;
        waitpid(pid_, &status, 0);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

private:
    std::string root_;
    pid_t pid_ = -1;
    int quit_ = -1;
};

// Stops this whole process (every thread, hostlink's receive thread included) for a moment, as
// a host that does not get to read would; a child process does the stopping and the waking.
inline void stopThisProcessFor(std::chrono::milliseconds pause)
{
    const pid_t self = getpid();
    const pid_t helper = fork();
    if (helper == 0) {
        kill(self, SIGSTOP);
        timespec t{time_t(pause.count() / 1000), long(pause.count() % 1000) * 1000000L};
        nanosleep(&t, nullptr);
        kill(self, SIGCONT);
        _exit(0);
    }
    if (helper > 0) waitpid(helper, nullptr, 0);
}

inline double cpuSeconds()
{
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

inline double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

#endif
