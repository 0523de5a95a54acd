#include "canreadthread.h"

#include "devcan.h"
#include "ulbuffer.h"
#include "vcierrors.h"
#include <cstring>
#include <QCoreApplication>
#include <QElapsedTimer>

CanReadThread::CanReadThread(unsigned long channel) : CanThread(channel) {}

CanReadThread::CanReadThread(QObject *parent, unsigned long channel) : CanThread(parent, channel) {}

void CanReadThread::run()
{
    beginRun();
    VCI_CAN_OBJ frames[kBatch];
    std::memset(frames, 0, sizeof frames);
    UlBuffer &buffer = UlBuffer::instance(static_cast<int>(m_channel));
    buffer.setChannel(static_cast<int>(m_channel));
    DevCan &dev = DevCan::instance();
    int idleCycles = 0;
    bool adapterLost = false;
    ulong unreported = 0;
    QElapsedTimer sinceReport;
    sinceReport.start();
    auto report = [&] {
        if (unreported > 0) emit recvSignal(unreported);
        unreported = 0;
        sinceReport.restart();
    };

    while (m_bRunning) {
        // Nothing lives in this thread that needs its events promptly, so a quiet channel
        // processes them only every few cycles; a wake-up is what an idle channel pays for.
        if (idleCycles % kQuietAfterCycles == 0 && QCoreApplication::instance())
            QCoreApplication::processEvents();

        dev.lock();
        // A stop that came while this thread waited for the device: nothing more to read.
        if (!m_bRunning) {
            dev.unlock();
            break;
        }
        long n = static_cast<int32_t>(dev.getReceiveNum(m_channel));
        if (n <= 0) {
            const bool gone = adapterGone(dev, buffer);
            dev.unlock();
            // Once the channel has gone quiet the counters become exact.
            if (++idleCycles >= kQuietAfterCycles || sinceReport.elapsed() >= kReportIntervalMs) report();
            if (gone) {
                adapterLost = true;
                break;
            }
            // Nothing waiting: frames stay queued in the driver while this thread sleeps,
            // so a short pause costs no frame and saves a core per idle channel. A wake-up
            // costs tens of microseconds, so a quiet channel wakes less often.
            usleep(idleCycles > kQuietAfterCycles ? kQuietWaitUs : kIdleWaitUs);
            continue;
        }
        idleCycles = 0;
        bool gone = false;
        // A stop ends the cycle at the next batch, and a cycle reads a bounded number of batches
        // before it lets the device go: with a deep backlog in the driver, draining all that was
        // counted would hold the device, and so every other channel's stop and the close, for
        // seconds. What is left is read by the next cycle (or dropped by a close).
        for (int batch = 0; n > 0 && m_bRunning && batch < kBatchesPerCycle; ++batch) {
            const long got = static_cast<int32_t>(dev.Receive(m_channel, frames, kBatch, 50));
            if (got <= 0) {
                gone = adapterGone(dev, buffer);
                break;
            }
            unreported += static_cast<ulong>(buffer.addFrame(frames, static_cast<int>(got), false));
            if (sinceReport.elapsed() >= kReportIntervalMs) {
                // A channel that never runs dry must still hear of frames the device dropped.
                gone = adapterGone(dev, buffer);
                report();
                if (gone) break;
            }
            std::memset(frames, 0, sizeof(VCI_CAN_OBJ) * static_cast<size_t>(got));
            n -= got;
        }
        dev.unlock();
        if (gone) {
            adapterLost = true;
            break;
        }
        // Let the device gather frames before the next cycle, so that at bus rate one wake-up
        // carries hundreds of frames rather than a few; a cycle cut short by its batch limit
        // (a backlog or a flood) is read on at once.
        if (n <= 0 && m_bRunning) usleep(kGatherWaitUs);
    }
    // The last count goes before the news of the unplug, so the window's counters rest once
    // it has been told.
    report();
    if (adapterLost) emit deviceGoneSignal();
}

bool CanReadThread::adapterGone(DevCan &dev, UlBuffer &buffer)
{
    // Reading clears the device's pending error, so what it says of lost frames is kept here.
    VCI_ERR_INFO err{};
    dev.readErrInfo(m_channel, &err);
    const vcierrors::Reading r = vcierrors::interpret(err);
    if (r.lost > 0) {
        buffer.addLost(r.lost);
        emit lostSignal(buffer.lostFrames());
    }
    return r.gone;
}
