// Records the calls of a signal that a worker thread emits. Unlike QSignalSpy, which appends on
// the emitting thread while the test reads on its own, the calls reach this object queued, so
// only the test's thread touches the record. Every read first takes in the calls already queued;
// after the worker has stopped, that is all of them.
#ifndef QUEUEDSPY_H
#define QUEUEDSPY_H

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QVariant>
#include <type_traits>

class QueuedSpy : public QObject
{
public:
    using Call = QList<QVariant>;

    template <class Sender, class Owner, class... Args>
    QueuedSpy(const Sender *sender, void (Owner::*signal)(Args...))
    {
        connect(
            sender, signal, this,
            [this](Args... args) { m_calls.append(Call{QVariant::fromValue(std::decay_t<Args>(args))...}); },
            Qt::QueuedConnection);
    }

    int count() { return int(calls().size()); }
    bool isEmpty() { return calls().isEmpty(); }
    Call first() { return calls().first(); }
    Call last() { return calls().last(); }
    const QList<Call> &calls()
    {
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        return m_calls;
    }
    void clear()
    {
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        m_calls.clear();
    }

private:
    QList<Call> m_calls;
};

#endif
