// The module's own thread with a Qt event loop. Every QCanBusDevice lives and is used only
// there, so the module works the same under a Qt program and under a plain C caller.
#ifndef CANBUS_BUSTHREAD_H
#define CANBUS_BUSTHREAD_H

#include <functional>
#include <thread>

class QObject;
class QThread;

namespace canbus {

class BusThread
{
public:
    BusThread();
    ~BusThread();
    BusThread(const BusThread &) = delete;
    BusThread &operator=(const BusThread &) = delete;

    // Runs f on the thread and waits up to timeoutMs for it. On a timeout the call returns
    // false and f still runs later, so f must own everything it touches.
    bool run(std::function<void()> f, int timeoutMs = kCallTimeoutMs);

    // Stops the event loop; later calls run nothing and fail.
    void stop();

    static constexpr int kCallTimeoutMs = 3000;

private:
    void startOwnApplication();

    QThread *m_thread = nullptr; // under a Qt program: a QThread of its own
    std::thread m_appThread;     // under a plain caller: a thread running a QCoreApplication
    std::thread::id m_appThreadId;
    QObject *m_context = nullptr;
};

} // namespace canbus

#endif
