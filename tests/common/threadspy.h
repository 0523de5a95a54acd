// Records the calls of a signal that a worker thread emits. QSignalSpy appends on the emitting
// thread while the test reads on its own, with nothing between them; here the record is kept
// under a standard mutex, which the thread sanitizer sees (Qt's own locks it cannot see in an
// uninstrumented Qt), and every read takes a copy under it.
#ifndef THREADSPY_H
#define THREADSPY_H

#include <mutex>
#include <QList>
#include <QObject>
#include <QVariant>
#include <type_traits>

class ThreadSpy : public QObject
{
public:
    using Call = QList<QVariant>;

    template <class Sender, class Owner, class... Args>
    ThreadSpy(const Sender *sender, void (Owner::*signal)(Args...))
    {
        connect(
            sender, signal, this,
            [this](Args... args) {
                Call call{QVariant::fromValue(std::decay_t<Args>(args))...};
                std::lock_guard<std::mutex> lock(m_mutex);
                m_calls.append(call);
            },
            Qt::DirectConnection);
    }

    QList<Call> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QList<Call> copy = m_calls;
        copy.detach();
        return copy;
    }
    int count() const { return int(calls().size()); }
    bool isEmpty() const { return count() == 0; }
    Call first() const { return calls().first(); }
    Call last() const { return calls().last(); }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

private:
    mutable std::mutex m_mutex;
    QList<Call> m_calls;
};

#endif
