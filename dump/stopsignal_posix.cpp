/*
 * The handler stores the signal number in one atomic, which requested() and which() read; zero
 * means no stop has been asked for.
 */
#include "stopsignal.h"

#include <atomic>
#include <csignal>

namespace {
std::atomic<int> g_signal{0};

extern "C" void onStop(int sig)
{
    g_signal.store(sig);
}
} // namespace

namespace stopsignal {

void install()
{
    struct sigaction sa = {};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Ignored, so an oversized write fails with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
}

bool requested()
{
    return g_signal.load() != 0;
}

int which()
{
    return g_signal.load();
}

} // namespace stopsignal
