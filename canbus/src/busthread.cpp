#include "busthread.h"

#include <QObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace canbus {

namespace {
struct Completion
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};
} // namespace

BusThread::BusThread()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("canbus"));
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
}

BusThread::~BusThread()
{
    stop();
}

void BusThread::stop()
{
    if (!m_thread) return;
    m_thread->quit();
    // A thread that hangs is left as it is, never destroyed under it.
    if (m_thread->wait(kCallTimeoutMs)) {
        delete m_context;
        delete m_thread;
    }
    m_context = nullptr;
    m_thread = nullptr;
}

bool BusThread::run(std::function<void()> f, int timeoutMs)
{
    if (!m_thread || !m_context) return false;
    if (QThread::currentThread() == m_thread) {
        f();
        return true;
    }
    auto completion = std::make_shared<Completion>();
    const bool posted = QMetaObject::invokeMethod(
        m_context,
        [completion, f = std::move(f)] {
            f();
            std::lock_guard<std::mutex> lock(completion->mutex);
            completion->finished = true;
            completion->done.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted) return false;
    std::unique_lock<std::mutex> lock(completion->mutex);
    return completion->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return completion->finished; });
}

} // namespace canbus
