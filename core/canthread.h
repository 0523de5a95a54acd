#ifndef CANTHREAD_H
#define CANTHREAD_H

#include "uthread.h"

// A worker thread that serves one CAN channel.
class CanThread : public UThread
{
    Q_OBJECT
public:
    explicit CanThread(unsigned long channel = 0);
    CanThread(QObject *parent, unsigned long channel);

    unsigned long channel() const { return m_channel; }

protected:
    void run() override;

    const unsigned long m_channel;
};

#endif
