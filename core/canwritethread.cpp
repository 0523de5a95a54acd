#include "canwritethread.h"

#include "devcan.h"
#include "ulbuffer.h"
#include "ulpipe.h"
#include <QCoreApplication>
#include <QMutexLocker>

CanWriteThread::CanWriteThread(unsigned long channel) : CanThread(channel) {}

CanWriteThread::CanWriteThread(QObject *parent, unsigned long channel) : CanThread(parent, channel) {}

void CanWriteThread::onInitUsedTime()
{
    QMutexLocker lock(&m_clockMutex);
    m_clock.restart();
    m_usedTime = 0;
}

void CanWriteThread::wakeUp()
{
    UlPipe::instance(static_cast<int>(m_channel)).wakeAll();
}

void CanWriteThread::run()
{
    m_usedTime = 0;
    beginRun();
    m_tailSeen = false;
    {
        QMutexLocker lock(&m_clockMutex);
        m_clock.restart();
    }
    if (!m_bRunning) return;

    UlPipe &pipe = UlPipe::instance(static_cast<int>(m_channel));
    UlBuffer &buffer = UlBuffer::instance(static_cast<int>(m_channel));
    DevCan &dev = DevCan::instance();
    VCI_CAN_OBJ records[kBatch];

    while (m_bRunning) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        if (pipe.isEmpty()) {
            // Woken by push (or by a stop); the timeout only bounds a missed wake-up.
            pipe.waitForData(100);
            continue;
        }
        CanData entry = pipe.pop();
        dev.lock();
        while (!entry.isEmpty()) {
            int n = 0;
            for (;;) {
                if (!m_bRunning) {
                    dev.unlock(); // the unsent part of the entry is dropped
                    return;
                }
                const CanObj obj = entry.pop();
                obj.toVci(records[n++]);
                if (obj.tailFlag) m_tailSeen = true;
                if (n == kBatch || obj.groupEndFlag || entry.isEmpty()) break;
            }
            emit sendSignal(static_cast<ulong>(n));
            // Recorded before sending, so a failed batch still shows in the frame table.
            buffer.addFrame(records, n, true);
            unsigned long result = dev.Transmit(m_channel, records, static_cast<unsigned long>(n));
            // The adapter takes fewer frames while its transmit buffer is full: the rest is
            // offered again as the bus drains it, not dropped. No room for a long time is a
            // failure like any other.
            unsigned long taken = result;
            QElapsedTimer noRoom;
            noRoom.start();
            while (result != 0 && taken < static_cast<unsigned long>(n)) {
                if (!m_bRunning) {
                    dev.unlock(); // stopped: the rest of the entry is dropped
                    return;
                }
                // The other channels' receive threads read while this one waits for room.
                dev.unlock();
                QThread::usleep(kRetryWaitUs);
                dev.lock();
                const unsigned long more =
                    dev.Transmit(m_channel, records + taken, static_cast<unsigned long>(n) - taken);
                taken += more;
                if (more)
                    noRoom.restart();
                else if (noRoom.nsecsElapsed() / 1000 >= kNoRoomUs)
                    result = 0;
            }
            double ms;
            {
                QMutexLocker lock(&m_clockMutex);
                ms = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
            }
            m_usedTime = ms;
            emit usedTimeSignal(ms / 1000.0);
            if (result == 0) {
                VCI_ERR_INFO err; // read to clear the device's error state
                dev.readErrInfo(m_channel, &err);
                dev.unlock();
                m_bRunning = false;
                emit errorSignal();
                return;
            }
        }
        dev.unlock();
        if (m_tailSeen) emit tailSignal();
    }
}
