// Records two channels at 100 % bus load (1 Mbit/s, emulated, a bus per channel) with
// trellmon-dump for a given time, then checks the file: every sequence number of each bus
// present (zero loss against a source paced at a fixed rate) and the recorder's memory over
// the run (resident size sampled every 10 s).
//   bench_record [seconds=60] [file=/tmp/bench_record.log]
#include "hostlinksim/simulator.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

static long rssKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const std::string file = argc > 2 ? argv[2] : "/tmp/bench_record.log";
    char root[] = "/tmp/hostlink-record-XXXXXX";
    if (!mkdtemp(root)) return 1;
    setenv("HOSTLINK_DEVICE_ROOT", root, 1);

    hostlinksim::Simulator sim(root);
    hostlinksim::AdapterConfig config;
    config.sharedBus = false;
    hostlinksim::Adapter &adapter = sim.plug(config);
    adapter.setProfile(hostlinksim::Profile::Paced, 100.0);

    const pid_t pid = fork();
    if (pid == 0) {
        const std::string d = std::to_string(seconds);
        execl(TRELLMON_DUMP, TRELLMON_DUMP, "-b", "1M", "-q", "-d", d.c_str(), file.c_str(), (char *)nullptr);
        _exit(127);
    }
    std::vector<long> rss;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (t >= 10.0 * double(rss.size() + 1)) rss.push_back(rssKiB(pid));
    }
    adapter.setProfile(hostlinksim::Profile::Quiet);

    // Parse the candump log: "(t) canN 200#<8 bytes>", bytes 0..3 the bus's sequence number.
    std::ifstream in(file);
    std::string line;
    long long frames[2] = {0, 0}, gaps[2] = {0, 0}, missing[2] = {0, 0};
    long long next[2] = {-1, -1};
    while (std::getline(in, line)) {
        const size_t c = line.find(") can");
        const size_t h = line.find('#');
        if (c == std::string::npos || h == std::string::npos || line.size() < h + 9) continue;
        const int ch = line[c + 5] - '0';
        if (ch < 0 || ch > 1) continue;
        unsigned b[4];
        if (std::sscanf(line.c_str() + h + 1, "%2x%2x%2x%2x", &b[0], &b[1], &b[2], &b[3]) != 4) continue;
        const long long seq = b[0] | b[1] << 8 | b[2] << 16 | (long long)b[3] << 24;
        if (next[ch] >= 0 && seq != next[ch]) {
            ++gaps[ch];
            missing[ch] += seq - next[ch];
        }
        next[ch] = seq + 1;
        ++frames[ch];
    }
    std::printf("recorded %d s at 100 %% load, 1 Mbit/s, two channels: exit status %d\n", seconds,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    for (int ch = 0; ch < 2; ++ch)
        std::printf("  channel %d: %lld frames in the file (%.0f/s), %lld gaps, %lld missing\n", ch,
                    frames[ch], double(frames[ch]) / seconds, gaps[ch], missing[ch]);
    std::printf("  trellmon-dump resident memory every 10 s (KiB):");
    for (long r : rss)
        std::printf(" %ld", r);
    std::printf("\n");
    std::remove(file.c_str());
    return 0;
}
