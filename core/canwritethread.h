#ifndef CANWRITETHREAD_H
#define CANWRITETHREAD_H

#include "canthread.h"
#include <atomic>
#include <cstdint>
#include <QElapsedTimer>

class DevCan;

// The send thread of one channel: drains the channel's pipe onto the device in batches of
// at most 100 frames, recording each batch in the channel's buffer before sending it.
class CanWriteThread : public CanThread
{
    Q_OBJECT
public:
    static constexpr int kBatch = 100;
    // Waits while the adapter has no room for a batch or the rest of it, and how long without
    // room counts as a failed send.
    static constexpr int kRetryWaitUs = 500;
    static constexpr int kNoRoomUs = 2000000;

    explicit CanWriteThread(unsigned long channel = 0);
    CanWriteThread(QObject *parent, unsigned long channel);

    double usedTime() const { return m_usedTime.load(); }

public slots:
    void onInitUsedTime();

signals:
    void usedTimeSignal(double seconds);
    void sendSignal(ulong frames);
    void errorSignal();
    void tailSignal();

protected:
    void run() override;
    void wakeUp() override;

private:
    // After an offer the device took nothing of: the error it reports (then the send failed),
    // 0 for a full transmit buffer. Cycle lock held.
    uint32_t deviceError(DevCan &dev);

    QElapsedTimer m_clock;
    QMutex m_clockMutex; // the clock is restarted from the GUI thread
    std::atomic<double> m_usedTime{0};
    bool m_tailSeen = false;
};

#endif
