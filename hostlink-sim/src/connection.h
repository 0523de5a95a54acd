// hostlink-sim: one accepted host connection on one of the adapter's four pipes.
#ifndef HOSTLINKSIM_CONNECTION_H
#define HOSTLINKSIM_CONNECTION_H

#include "platform.h"

#include <atomic>
#include <memory>
#include <string>

namespace hostlinksim {

// The descriptor closes with the last owner, so a thread that is still sending on it never sees
// it reused.
struct Connection
{
    explicit Connection(int f, int p) : fd(f), pipe(p) {}
    ~Connection() { platform::closeFd(fd); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    const int fd;
    const int pipe;
    std::atomic<bool> dead{false};
};
using ConnectionPtr = std::shared_ptr<Connection>;

inline std::string pipeName(int pipe)
{
    return "PIPE0" + std::to_string(pipe);
}

} // namespace hostlinksim

#endif
