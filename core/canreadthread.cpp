#include "canreadthread.h"

#include "devcan.h"
#include "ulbuffer.h"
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
        long n = static_cast<int32_t>(dev.getReceiveNum(m_channel));
        if (n <= 0) {
            VCI_ERR_INFO err; // read only to clear the device's pending error
            dev.readErrInfo(m_channel, &err);
            dev.unlock();
            // Once the channel has gone quiet the counters become exact.
            if (++idleCycles >= kQuietAfterCycles || sinceReport.elapsed() >= kReportIntervalMs) report();
            // Nothing waiting: frames stay queued in the driver while this thread sleeps,
            // so a short pause costs no frame and saves a core per idle channel. A wake-up
            // costs tens of microseconds, so a quiet channel wakes less often.
            usleep(idleCycles > kQuietAfterCycles ? kQuietWaitUs : kIdleWaitUs);
            continue;
        }
        idleCycles = 0;
        long read = 0;
        while (n > 0) {
            const long got = static_cast<int32_t>(dev.Receive(m_channel, frames, kBatch, 50));
            if (got <= 0) {
                VCI_ERR_INFO err;
                dev.readErrInfo(m_channel, &err);
                break;
            }
            read += got;
            unreported += static_cast<ulong>(buffer.addFrame(frames, static_cast<int>(got), false));
            if (sinceReport.elapsed() >= kReportIntervalMs) report();
            std::memset(frames, 0, sizeof(VCI_CAN_OBJ) * static_cast<size_t>(got));
            n -= got;
        }
        dev.unlock();
        // Let the device gather frames before the next cycle, so that at bus rate one wake-up
        // carries hundreds of frames rather than a few; a flood is read back to back.
        if (read < kGatherFrames && m_bRunning) usleep(kGatherWaitUs);
    }
    report();
}
