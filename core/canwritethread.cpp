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

uint32_t CanWriteThread::deviceError(DevCan &dev)
{
    // Reading also clears the error, so the next offer starts clean.
    VCI_ERR_INFO err{};
    return dev.readErrInfo(m_channel, &err) == 1 ? err.ErrCode : 0;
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
            // The adapter takes fewer frames, or none, while its transmit buffer is full: the
            // rest is offered again as the bus drains it, not dropped. Only an error, or no room
            // for a long time, is a failed send.
            unsigned long taken = dev.Transmit(m_channel, records, static_cast<unsigned long>(n));
            uint32_t error = taken == 0 ? deviceError(dev) : 0;
            bool failed = error != 0;
            // Recorded and counted as it is handed over, so a batch that then fails still shows
            // what was attempted. A device that refused it outright (gone, not started) never
            // had it; one that stopped answering may have sent it.
            if (!failed || (error & VCI_ERR_COMMAND)) {
                emit sendSignal(static_cast<ulong>(n));
                buffer.addFrame(records, n, true);
            }
            QElapsedTimer noRoom;
            noRoom.start();
            while (!failed && taken < static_cast<unsigned long>(n)) {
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
                else if (deviceError(dev) != 0 || noRoom.nsecsElapsed() / 1000 >= kNoRoomUs)
                    failed = true;
            }
            double ms;
            {
                QMutexLocker lock(&m_clockMutex);
                ms = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
            }
            m_usedTime = ms;
            emit usedTimeSignal(ms / 1000.0);
            if (failed) {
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
