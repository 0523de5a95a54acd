// CPU time of the process and of single threads, for the core benchmarks.
#ifndef BENCHUTIL_H
#define BENCHUTIL_H

#include <atomic>
#include <ctime>
#include <pthread.h>
#include <QThread>
#include <sys/resource.h>

inline double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Remembers a QThread's POSIX id when it starts, to read that thread's CPU clock.
class ThreadCpu
{
public:
    void watch(QThread *thread)
    {
        QObject::connect(
            thread, &QThread::started, thread,
            [this] {
                m_id = pthread_self();
                m_known = true;
            },
            Qt::DirectConnection);
    }
    bool known() const { return m_known.load(); }
    double seconds() const
    {
        clockid_t c;
        if (!m_known || pthread_getcpuclockid(m_id, &c) != 0) return 0;
        timespec ts{};
        clock_gettime(c, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    }

private:
    pthread_t m_id{};
    std::atomic<bool> m_known{false};
};

#endif
