/*
 * Ties a worker thread to one channel; the default loop merely idles until stopped.
 */
#include "canthread.h"

CanThread::CanThread(unsigned long channel) : UThread(), m_channel(channel) {}

CanThread::CanThread(QObject *parent, unsigned long channel) : UThread(parent), m_channel(channel) {}

void CanThread::run()
{
    beginRun();
    while (m_bRunning)
        msleep(50);
}
