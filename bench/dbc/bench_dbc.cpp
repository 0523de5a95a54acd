// Figures for the signal database engine: (a) loading a generated 1 MB DBC (goal: 50 ms or
// less), (b) decoding a million frames of a real-world message set (goal: 30 ns per signal or
// less), (c) the same frames through canmatrix, and the ratio, when it is installed.
#include "dbc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// CPU time of this thread: on a shared machine the wall clock also counts the time others ran.
double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// About 400 messages and 5000 signals: mixed byte orders, multiplexed messages, value tables,
// comments and attributes, the way large production files look.
std::string generate()
{
    // The fixed seed gives the same draws, so the lengths and positions repeat from run to run and
    // load times stay comparable.
    std::mt19937 rng(2024);
    std::string t;
    t.reserve(1 << 20);
    t += "VERSION \"bench\"\n\nNS_ :\n\tCM_\n\tBA_DEF_\n\tBA_\n\tVAL_\n\tSG_MUL_VAL_\n\nBS_:\n\nBU_: ECU1 "
         "ECU2 ECU3 GW\n\n";
    t += "VAL_TABLE_ OnOff 0 \"Off\" 1 \"On\" 2 \"Error\" 3 \"Not available\" ;\n\n";
    // Comments, value tables and attribute values collect here and are appended last, so they
    // follow the messages and signals they refer to and the BA_DEF_ lines that declare their
    // attributes.
    std::string tail;
    char line[512];
    int signals = 0;
    for (int m = 0; m < 400; ++m) {
        const bool ext = m % 5 == 0;
        // DBC marks an extended identifier by setting bit 31: message 5 gets 0x18F005FE with that
        // bit added. Standard identifiers run up to 0x28F here, within 11 bits.
        const unsigned id =
            ext ? (0x80000000u | (0x18F00000u + unsigned(m) * 0x100u + 0xFE)) : unsigned(0x100 + m);
        const bool muxed = m % 8 == 3;
        std::snprintf(line, sizeof line, "BO_ %u Message_%03d_Name: 8 ECU%d\n", id, m, 1 + m % 3);
        t += line;
        const int count = 12 + int(rng() % 3);
        for (int s = 0; s < count; ++s, ++signals) {
            const bool big = (m + s) % 3 == 0;
            const int len = 1 + int(rng() % 16);
            // start + len never exceeds 63, so a signal stays inside the 8 bytes. Positions are
            // drawn independently, so signals of one message may overlap.
            const int start = int(rng() % (64 - len));
            // In a multiplexed message signal 0 is the multiplexor, odd signals belong to value 0
            // and the other even ones to value 1.
            const char *mux = muxed ? (s == 0 ? " M" : (s % 2 ? " m0" : " m1")) : "";
            // A big-endian signal is given by its most significant bit, with bits numbered
            // downwards inside a byte, so the offset within the byte is mirrored: start 10 is byte
            // 1, offset 2, and becomes 8 + 7 - 2 = 13.
            const int startBit = big ? (start / 8) * 8 + 7 - start % 8 : start;
            // The multiplexor ignores the drawn layout and is written as 0|4@1+, an unsigned
            // little-endian field in the low half of byte 0.
            std::snprintf(line, sizeof line,
                          " SG_ Signal_%03d_%02d_Value%s : %d|%d@%d%c (%g,%g) [%g|%g] \"unit\" ECU%d,GW\n", m,
                          s, mux, muxed && s == 0 ? 0 : startBit, muxed && s == 0 ? 4 : len,
                          big && !(muxed && s == 0) ? 0 : 1, s % 4 == 1 ? '-' : '+', 0.5 * (1 + s % 4),
                          -10.0 * (s % 3), -1000.0, 1000.0, 1 + s % 3);
            t += line;
            std::snprintf(
                line, sizeof line,
                "CM_ SG_ %u Signal_%03d_%02d_Value \"Signal %d of message %d: a comment of the usual kind, "
                "describing what it measures and where.\";\n",
                id, m, s, s, m);
            tail += line;
            if (s % 3 == 2) {
                std::snprintf(
                    line, sizeof line,
                    "VAL_ %u Signal_%03d_%02d_Value 0 \"Idle\" 1 \"Active\" 2 \"Fault\" -1 \"Invalid\" ;\n",
                    id, m, s);
                tail += line;
            }
            if (s % 5 == 4) {
                std::snprintf(line, sizeof line,
                              "BA_ \"GenSigStartValue\" SG_ %u Signal_%03d_%02d_Value %d;\n", id, m, s, s);
                tail += line;
            }
        }
        t += "\n";
        std::snprintf(line, sizeof line, "CM_ BO_ %u \"Message %d, sent by ECU%d every %d ms.\";\n", id, m,
                      1 + m % 3, 10 * (1 + m % 10));
        tail += line;
        std::snprintf(line, sizeof line, "BA_ \"GenMsgCycleTime\" BO_ %u %d;\n", id, 10 * (1 + m % 10));
        tail += line;
    }
    t += "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\nBA_DEF_ SG_ \"GenSigStartValue\" INT 0 100000;\n";
    t += "BA_DEF_ BO_ \"VFrameFormat\" ENUM \"StandardCAN\",\"ExtendedCAN\",\"reserved\",\"J1939PG\";\n";
    t += "BA_DEF_DEF_ \"GenMsgCycleTime\" 0;\nBA_DEF_DEF_ \"GenSigStartValue\" 0;\nBA_DEF_DEF_ "
         "\"VFrameFormat\" \"StandardCAN\";\n";
    t += tail;
    (void)signals;
    return t;
}

// Takes a copy, so sorting leaves the caller's order alone and loads[0] is still the first load.
// Needs at least one value; for an even count it gives the upper of the middle two.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

// Returns 1 only when the real-world database cannot be loaded. A missed goal or a skipped
// canmatrix comparison still ends with 0.
int main(int argc, char **argv)
{
    const long frameCount = argc > 1 ? std::atol(argv[1]) : 1000000;

    // (a) Load.
    const std::string text = generate();
    std::vector<double> loads, loadsCpu;
    std::shared_ptr<dbc::Database> big;
    for (int i = 0; i < 11; ++i) {
        const auto t0 = Clock::now();
        const double c0 = cpuMs();
        // The assignment also lets go of the previous pass's database inside the timed span, which
        // the first pass does not have to do.
        big = dbc::parse(text, "generated.dbc");
        loadsCpu.push_back(cpuMs() - c0);
        loads.push_back(msSince(t0));
    }
    // Counted from the parsed result, not from the generator, so the printed figure shows what the
    // parser kept.
    std::size_t bigSignals = 0;
    for (const auto &m : big->messages)
        bigSignals += m.signals.size();
    std::printf("load: %.2f MB, %zu messages, %zu signals, %zu diagnostics: first %.1f ms, median %.1f ms, "
                "best %.1f ms; "
                "CPU median %.1f ms (goal <= 50 ms)\n",
                double(text.size()) / (1 << 20), big->messages.size(), bigSignals, big->diagnostics.size(),
                loads[0], median(loads), *std::min_element(loads.begin(), loads.end()), median(loadsCpu));

    // (b) Decode a real-world message set.
    std::string error;
    auto db = dbc::load(DBC_REALWORLD, &error);
    if (!db) {
        std::printf("decode: %s\n", error.c_str());
        return 1;
    }
    struct Frame
    {
        std::uint32_t id;
        std::uint8_t len;
        std::uint8_t data[8];
    };
    std::mt19937 rng(7);
    // The size must stay a power of two, because the loops below wrap their index with a mask of
    // size - 1: frame 8192 reuses entry 0.
    std::vector<Frame> frames(8192);
    for (Frame &f : frames) {
        const dbc::Message &m = db->messages[rng() % db->messages.size()];
        f.id = m.id;
        f.len = std::uint8_t(m.length);
        for (auto &b : f.data)
            b = std::uint8_t(rng());
    }
    std::vector<dbc::Decoded> out;
    // Reserved before the clock starts, and clear() keeps the capacity, so the vector does not
    // reallocate in the timed loop unless a message yields more than 64 values.
    out.reserve(64);
    std::size_t signals = 0;
    // Printed at the end so that the decoded values are used and the compiler cannot discard the
    // work being timed.
    double checksum = 0;
    const auto t0 = Clock::now();
    const double c0 = cpuMs();
    for (long i = 0; i < frameCount; ++i) {
        const Frame &f = frames[std::size_t(i) & (frames.size() - 1)];
        // The lookup is inside the timed loop, so its cost is part of the per-signal figure.
        const dbc::Message *m = db->find(f.id, false);
        if (!m) continue;
        out.clear();
        signals += dbc::decode(*m, f.data, f.len, out);
        checksum += out.empty() ? 0 : out.back().value;
    }
    const double cpu = cpuMs() - c0;
    const double ms = msSince(t0);
    // Milliseconds times 1e6 are nanoseconds: 100 ms of CPU over 5,000,000 signals is 20 ns each.
    const double nsPerSignal = cpu * 1e6 / double(signals);
    std::printf(
        "decode: %ld frames of %s (%zu messages), %zu signals in %.1f ms (CPU %.1f ms): %.1f ns per signal "
        "(wall %.1f), %.0f ns per frame (goal <= 30 ns per signal) [%g]\n",
        frameCount, "tesla_model3_party.dbc", db->messages.size(), signals, ms, cpu, nsPerSignal,
        ms * 1e6 / double(signals), cpu * 1e6 / double(frameCount), checksum);

    // (c) The same frames through canmatrix.
    if (access("/usr/bin/python3", X_OK) != 0) {
        std::printf("canmatrix: /usr/bin/python3 not found; skipped\n");
        return 0;
    }
    // A writable array, because mkstemp replaces the six X characters in place; path then names
    // the created file.
    char path[] = "/tmp/bench_dbc_framesXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 0;
    FILE *fp = fdopen(fd, "w");
    // At most 20000 frames, taken with the same index mask from the start of the same sequence, so
    // the ring is passed about 2.4 times.
    const long cmFrames = std::min<long>(20000, frameCount);
    for (long i = 0; i < cmFrames; ++i) {
        const Frame &f = frames[std::size_t(i) & (frames.size() - 1)];
        const dbc::Message *m = db->find(f.id, false);
        // One line per frame: the message name, a space, then the payload as hex pairs, so bytes
        // 0A and FF read 0AFF.
        std::fprintf(fp, "%s ", m->name.c_str());
        for (int k = 0; k < f.len; ++k)
            std::fprintf(fp, "%02X", f.data[k]);
        std::fprintf(fp, "\n");
    }
    // Closing flushes the buffered lines and must come before the script starts, or it could read
    // a truncated file.
    std::fclose(fp);
    const std::string cmd = std::string("/usr/bin/python3 ") + DBC_CANMATRIX_BENCH + " " + DBC_REALWORLD +
                            " " + path + " 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    char line[256] = {0};
    const bool got = p && std::fgets(line, sizeof line, p);
    // pclose waits for the script to end, so the frame file is removed only after it has finished.
    if (p) pclose(p);
    std::remove(path);
    long theirFrames = 0, theirSignals = 0;
    double theirNs = 0;
    // A missing script or package leaves no matching line; unless all three numbers are read, the
    // comparison is skipped.
    if (!got || std::sscanf(line, "frames %ld signals %ld ns_per_signal %lf", &theirFrames, &theirSignals,
                            &theirNs) != 3) {
        std::printf("canmatrix: not installed or failed; skipped\n");
        return 0;
    }
    // The ratio divides by this engine's CPU time per signal, not its wall time: 300 ns against 20
    // ns prints 15.
    std::printf("canmatrix: %ld frames, %ld signals: %.1f ns per signal; this engine is %.0f times faster\n",
                theirFrames, theirSignals, theirNs, theirNs / nsPerSignal);
    return 0;
}
