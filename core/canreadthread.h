#ifndef CANREADTHREAD_H
#define CANREADTHREAD_H

#include "canthread.h"

// The receive thread of one channel: reads frames from the device in batches of at most 100
// and stores them in the channel's buffer.
class CanReadThread : public CanThread
{
    Q_OBJECT
public:
    explicit CanReadThread(unsigned long channel = 0);
    CanReadThread(QObject *parent, unsigned long channel);

    // How long a cycle that found no frame waits before polling again.
    static constexpr int kIdleWaitUs = 1000;

signals:
    void recvSignal(ulong stored);

protected:
    void run() override;
};

#endif
