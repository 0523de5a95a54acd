// hostlink-sim: presents emulated USB CAN adapters under the device root until interrupted.
#include "hostlinksim/simulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <getopt.h>
#include <string>

using namespace hostlinksim;

namespace {

// Exit statuses: 2 for a bad command line, 1 when an adapter cannot be plugged.
constexpr int kUsageError = 2;
constexpr int kRunError = 1;

void usage(FILE *out)
{
    // The text is a printf format, so a literal percent sign is doubled. The %s shows what the
    // default root resolves to in this environment, not a value given with --root.
    std::fprintf(
        out,
        "Usage: hostlink-sim [OPTION]...\n"
        "Presents emulated USB CAN adapters under the device root, answers the host's commands\n"
        "and simulates their CAN bus, until interrupted (Ctrl+C, SIGTERM); then unplugs them,\n"
        "leaving no folders or sockets behind.\n"
        "\n"
        "Options:\n"
        "  --root DIR           device root (default: $HOSTLINK_DEVICE_ROOT, else\n"
        "                       $XDG_RUNTIME_DIR/hostlink, else /tmp/hostlink-<uid>); now: %s\n"
        "  --adapters N         number of adapters, 1..8, named adapter0, adapter1, ... (default 1)\n"
        "  --type TEXT          hardware type text, at most 12 bytes (default \"HOSTLINK-2I\";\n"
        "                       \"HOSTLINK-I\" has one channel)\n"
        "  --channels N         channel count, 1 or 2 (default: from --type)\n"
        "  --firmware VERSION   firmware version, 0x0101 (no transmit acknowledgements) or\n"
        "                       0x0102 (one acknowledgement per transmit packet; default)\n"
        "  --serial TEXT        serial number text of the first adapter, at most 12 bytes\n"
        "                       (default \"HL0000001\"; trailing digits count up per adapter)\n"
        "  --profile NAME       traffic on the bus of started channels (default quiet):\n"
        "                         quiet  only what the host sends\n"
        "                         demo   a pretend engine and body controller, 10 ms .. 1 s periods\n"
        "                         flood  the bus full (100 %% load); frames 0x100 + channel in turn,\n"
        "                                data bytes 0..3 a per-channel sequence number\n"
        "                         paced  holds the bus load of --load at the channel's bit rate\n"
        "  --load PCT           bus load in percent for the paced profile, 0..100 (default 30)\n"
        "  --rate FPS           paced profile: FPS frames per second on each bus instead of a load\n"
        "  --unlimited          frames take no bus time: paced traffic runs at --rate, flood as fast\n"
        "                       as the host reads; the receive FIFO (16384 records) drops the rest\n"
        "  --error-rate PCT     bit errors on PCT percent of the frames, 0..100 (default 0)\n"
        "  --bus-off CH         hold channel CH (0 or 1) bus-off\n"
        "  --stuck-bus          the bus held dominant: no frame gets through\n"
        "  --separate-buses     give each channel a bus of its own (default: both channels share\n"
        "                       one bus, so a frame sent on one is received on the other)\n"
        "  --unplug-after MS    unplug the adapters after MS milliseconds and exit\n"
        "  -h, --help           show this help and exit\n",
        defaultDeviceRoot().c_str());
}

// Every caller runs while the options are still being read, before the Simulator exists, so
// leaving through exit skips no unplugging.
[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "hostlink-sim: %s\nTry 'hostlink-sim --help' for more information.\n",
                 message.c_str());
    std::exit(kUsageError);
}

// Whole text as an unsigned number in [lo, hi]; decimal or 0x hexadecimal.
unsigned long number(const char *option, const char *text, unsigned long lo, unsigned long hi)
{
    // strtoul reports overflow only through errno and never clears it, so an old value would be
    // mistaken for a failure.
    errno = 0;
    char *end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 0);
    // end == text catches text without digits, and *end catches trailing characters such as in
    // "8x". The minus sign is refused separately because strtoul accepts it and wraps the value
    // round to a large unsigned one.
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || v < lo || v > hi)
        fail(std::string("invalid value '") + text + "' for " + option + " (expected " + std::to_string(lo) +
             ".." + std::to_string(hi) + ")");
    return v;
}

// Whole text as a decimal number in [0, hi].
double decimal(const char *option, const char *text, double hi)
{
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    // Written as a negated range test so that "nan", which strtod accepts, fails too: every
    // comparison with it is false.
    if (errno != 0 || end == text || *end != '\0' || !(v >= 0.0 && v <= hi)) {
        char range[64];
        std::snprintf(range, sizeof range, "0..%g", hi);
        fail(std::string("invalid value '") + text + "' for " + option + " (expected " + range + ")");
    }
    return v;
}

// The serial of adapter i: trailing digits counted up by i, the width kept.
std::string serialFor(const std::string &first, unsigned i)
{
    size_t digits = first.size();
    while (digits > 0 && first[digits - 1] >= '0' && first[digits - 1] <= '9')
        --digits;
    // Without trailing digits there is nothing to count, so each adapter gets the same text; the
    // first adapter keeps its serial as given.
    if (digits == first.size() || i == 0) return first;
    const std::string tail = first.substr(digits);
    // The option limits the serial to 12 bytes, so the tail fits easily in 64 bits. For
    // "HL0000001" and i = 1 the tail "0000001" becomes "2" and is padded back to "0000002".
    std::string counted = std::to_string(std::stoull(tail) + i);
    if (counted.size() < tail.size()) counted.insert(0, tail.size() - counted.size(), '0');
    // A carry can widen the number, as from "A99" to "A100"; the result is held to the 12 bytes
    // allowed for a serial.
    return (first.substr(0, digits) + counted).substr(0, 12);
}

} // namespace

// Works in strict order: read and check all options, block the stop signals, plug the adapters,
// wait, unplug. A wrong option therefore ends the program before anything appears under the device
// root.
int main(int argc, char **argv)
{
    std::string root = defaultDeviceRoot();
    unsigned adapters = 1;
    AdapterConfig base;
    // -1 means not given; the count is then derived from the hardware type after the loop.
    int channels = -1;
    Profile profile = Profile::Quiet;
    double load = 30.0;
    long unplugAfterMs = -1;
    double rate = 0.0, errorRate = 0.0;
    int busOffChannel = -1;
    bool stuck = false;

    // Numbered from 256 so that no long option collides with the character codes getopt_long
    // returns, here 'h', ':' and '?'.
    enum {
        kRoot = 256,
        kAdapters,
        kType,
        kChannels,
        kFirmware,
        kSerial,
        kProfile,
        kLoad,
        kSeparate,
        kUnplug,
        kRate,
        kUnlimited,
        kErrorRate,
        kBusOff,
        kStuck
    };
    static const option options[] = {
        {"root", required_argument, nullptr, kRoot},
        {"adapters", required_argument, nullptr, kAdapters},
        {"type", required_argument, nullptr, kType},
        {"channels", required_argument, nullptr, kChannels},
        {"firmware", required_argument, nullptr, kFirmware},
        {"serial", required_argument, nullptr, kSerial},
        {"profile", required_argument, nullptr, kProfile},
        {"load", required_argument, nullptr, kLoad},
        {"separate-buses", no_argument, nullptr, kSeparate},
        {"unplug-after", required_argument, nullptr, kUnplug},
        {"rate", required_argument, nullptr, kRate},
        {"unlimited", no_argument, nullptr, kUnlimited},
        {"error-rate", required_argument, nullptr, kErrorRate},
        {"bus-off", required_argument, nullptr, kBusOff},
        {"stuck-bus", no_argument, nullptr, kStuck},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0; // our own messages
    for (;;) {
        // The leading colon in ":h" makes a missing value come back as ':' instead of '?', which
        // lets the two mistakes have different messages.
        const int c = getopt_long(argc, argv, ":h", options, nullptr);
        if (c == -1) break;
        switch (c) {
        case 'h':
            usage(stdout);
            return 0;
        case kRoot:
            // An empty value passes getopt_long as a valid argument, so it has to be refused here.
            if (optarg[0] == '\0') fail("--root needs a folder");
            root = optarg;
            break;
        case kAdapters:
            adapters = static_cast<unsigned>(number("--adapters", optarg, 1, 8));
            break;
        case kType:
            if (std::strlen(optarg) < 1 || std::strlen(optarg) > 12)
                fail(std::string("--type '") + optarg + "' must be 1..12 bytes");
            base.hardwareType = optarg;
            break;
        case kChannels:
            channels = static_cast<int>(number("--channels", optarg, 1, 2));
            break;
        case kFirmware: {
            // The range check comes first and gives the general message, then just two values are
            // let through. Decimal works as well: 257 is 0x0101.
            const unsigned long v = number("--firmware", optarg, 0, 0xFFFF);
            if (v != 0x0101 && v != 0x0102)
                fail(std::string("invalid value '") + optarg +
                     "' for --firmware (expected 0x0101 or 0x0102)");
            base.firmwareVersion = static_cast<uint16_t>(v);
            break;
        }
        case kSerial:
            // Only the length is limited; unlike --type, an empty text is accepted.
            if (std::strlen(optarg) > 12)
                fail(std::string("--serial '") + optarg + "' is longer than 12 bytes");
            base.serialNumber = optarg;
            break;
        case kProfile: {
            const std::string p = optarg;
            if (p == "quiet")
                profile = Profile::Quiet;
            else if (p == "demo")
                profile = Profile::Demo;
            else if (p == "flood")
                profile = Profile::Flood;
            else if (p == "paced")
                profile = Profile::Paced;
            else
                fail("invalid profile '" + p + "' (expected quiet, demo, flood or paced)");
            break;
        }
        case kLoad:
            load = decimal("--load", optarg, 100.0);
            break;
        case kRate:
            rate = decimal("--rate", optarg, 100e6);
            break;
        case kUnlimited:
            base.unlimited = true;
            break;
        case kErrorRate:
            errorRate = decimal("--error-rate", optarg, 100.0);
            break;
        case kBusOff:
            busOffChannel = static_cast<int>(number("--bus-off", optarg, 0, 1));
            break;
        case kStuck:
            stuck = true;
            break;
        case kSeparate:
            base.sharedBus = false;
            break;
        case kUnplug:
            // The upper limit is 24 hours in milliseconds. 0 is a valid value and unplugs as soon
            // as the adapters are up, which is why "not given" is -1.
            unplugAfterMs = static_cast<long>(number("--unplug-after", optarg, 0, 86400000));
            break;
        case ':':
            fail(std::string("option '") + argv[optind - 1] + "' needs a value");
        default:
            fail(std::string("unknown option '") + argv[optind - 1] + "'");
        }
    }
    // getopt_long stops with optind at the first argument that is not an option; the program takes
    // none.
    if (optind < argc) fail(std::string("unexpected argument '") + argv[optind] + "'");
    // Decided after the loop so that the order of --type and --channels does not matter. An
    // explicit count wins: "HOSTLINK-I" with --channels 2 gets two channels.
    base.channelCount = static_cast<uint8_t>(channels > 0                        ? channels
                                             : base.hardwareType == "HOSTLINK-I" ? 1
                                                                                 : 2);

    // The signals are taken synchronously by this thread; the adapters' threads inherit the mask.
    sigset_t stop;
    // Blocking has to come before the first thread is started. A thread with these signals
    // unblocked could take one with its default action, ending the process with the adapters still
    // plugged.
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    Simulator sim(root);
    try {
        for (unsigned i = 0; i < adapters; ++i) {
            // Each adapter starts from a fresh copy of the shared options; just the name and the
            // serial differ.
            AdapterConfig config = base;
            config.name = "adapter" + std::to_string(i);
            config.serialNumber = serialFor(base.serialNumber, i);
            Adapter &a = sim.plug(config);
            a.setProfile(profile, load);
            a.setPacedRate(rate);
            // The option is in percent, the adapter takes a fraction: 2.5 becomes 0.025.
            a.setErrorRate(errorRate / 100.0);
            a.setStuckBus(stuck);
            // --bus-off 1 has no effect on an adapter with one channel, rather than being an
            // error.
            if (busOffChannel >= 0 && busOffChannel < config.channelCount) a.holdBusOff(busOffChannel, true);
            std::printf("hostlink-sim: %s %s, %d channel%s, firmware 0x%04X, serial %s at %s\n",
                        config.name.c_str(), config.hardwareType.c_str(), config.channelCount,
                        config.channelCount == 1 ? "" : "s", config.firmwareVersion,
                        config.serialNumber.c_str(), a.path().c_str());
        }
    } catch (const std::exception &e) {
        // Printed without the program name, since the error thrown by PipeServer::listen already
        // begins with it.
        std::fprintf(stderr, "%s\n", e.what());
        return kRunError;
    }
    std::printf("hostlink-sim: running; interrupt to unplug and exit\n");
    // Output to a pipe or file is buffered in full, so without the flush a script waiting for this
    // line would see nothing until the program ends.
    std::fflush(stdout);

    int sig = 0;
    if (unplugAfterMs >= 0) {
        // Split into whole seconds and nanoseconds: 1500 ms gives 1 s and 500000000 ns, as tv_nsec
        // must stay below one second.
        timespec t{unplugAfterMs / 1000, (unplugAfterMs % 1000) * 1000000L};
        for (;;) {
            sig = sigtimedwait(&stop, nullptr, &t);
            // EAGAIN means the time ran out. sig is then -1, which selects the "after the set
            // time" ending below.
            if (sig >= 0 || errno == EAGAIN) break;
            // EINTR: interrupted by something else; wait again.
        }
    } else {
        // sigwait returns an error number instead of setting errno, and stores the signal in sig
        // only on success.
        while (sigwait(&stop, &sig) != 0) {
        }
    }
    // Called explicitly, before the message, so that the adapters are already unplugged when the
    // line is printed.
    sim.unplugAll();
    std::printf("hostlink-sim: unplugged%s\n", sig > 0 ? "" : " after the set time");
    return 0;
}
