#ifndef CANREADTHREAD_H
#define CANREADTHREAD_H

#include "canthread.h"

class DevCan;
class UlBuffer;

// The receive thread of one channel: reads frames from the device in batches of at most 100
// and stores them in the channel's buffer.
class CanReadThread : public CanThread
{
    Q_OBJECT
public:
    explicit CanReadThread(unsigned long channel = 0);
    CanReadThread(QObject *parent, unsigned long channel);

    // A cycle that found no frame waits before polling again: 1 ms while frames come at least
    // every 16 ms or so, 4 ms once the channel has gone quiet. Frames wait in the driver's
    // queue meanwhile.
    static constexpr int kIdleWaitUs = 1000;
    static constexpr int kQuietWaitUs = 4000;
    static constexpr int kQuietAfterCycles = 16;
    static constexpr int kBatch = 100;
    // A cycle that emptied the driver's queue waits this long before polling again;
    // the frames wait in the driver's queue, and the frame table shows them at its next refresh.
    static constexpr int kGatherWaitUs = 50000;
    // Stored counts reach the GUI a few times a second, not per batch: every signal wakes the
    // GUI thread, and at bus rate those wake-ups cost more than receiving the frames.
    static constexpr int kReportIntervalMs = 250;
    // Batches of 100 frames one cycle reads at most while it holds the device.
    static constexpr int kBatchesPerCycle = 10;

signals:
    void recvSignal(ulong stored);
    // The device dropped frames before they were read; total is the channel's count so far.
    void lostSignal(quint64 total);
    // The adapter went away: the thread has ended its loop and polls no more.
    void deviceGoneSignal();

protected:
    void run() override;

private:
    // Reads the channel's pending error (after a poll found nothing, and a few times a second
    // while frames flow), counts the frames it says were lost, and is true when it says the
    // adapter went away (the run then ends and sends the signal after its last count).
    bool adapterGone(DevCan &dev, UlBuffer &buffer);
};

#endif
