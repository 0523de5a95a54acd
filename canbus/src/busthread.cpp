#include "busthread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <future>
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

// A QCoreApplication keeps references to its arguments for its whole life.
int g_argc = 1;
char g_name[] = "libcanbus";
char *g_argv[] = {g_name, nullptr};
} // namespace

BusThread::BusThread()
{
    if (!QCoreApplication::instance()) {
        startOwnApplication();
        return;
    }
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("canbus"));
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
}

// Qt's event loops need an application object; a caller without Qt has none, so the module
// runs one in its thread (Qt allows it outside the process's first thread).
void BusThread::startOwnApplication()
{
    std::promise<QObject *> ready;
    std::future<QObject *> context = ready.get_future();
    m_appThread = std::thread([&ready] {
        QCoreApplication app(g_argc, g_argv);
        QObject ctx;
        ready.set_value(&ctx);
        app.exec();
    });
    m_appThreadId = m_appThread.get_id();
    m_context = context.get();
}

BusThread::~BusThread()
{
    stop();
}

void BusThread::stop()
{
    if (m_appThread.joinable()) {
        if (run([] { QCoreApplication::quit(); })) {
            m_appThread.join();
        } else {
            m_appThread.detach(); // a thread that hangs is left as it is
        }
        m_context = nullptr;
        return;
    }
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
    if (!m_context) return false;
    if ((m_thread && QThread::currentThread() == m_thread) || std::this_thread::get_id() == m_appThreadId) {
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
