/*
 * Records one channel's traffic by hooking itself into that channel's UlBuffer as the tap. Stored
 * frames arrive in framesStored(), are converted to LogFrame and pushed on to the recorder.
 */
#include "channelrecorder.h"

#include "logtimebase.h"

ChannelRecorder::ChannelRecorder(int channel, QObject *parent) : LogRecorder(parent), m_channel(channel) {}

ChannelRecorder::~ChannelRecorder()
{
    // The buffer must not keep a pointer to a destroyed recorder.
    stop();
}

bool ChannelRecorder::start(const QString &path, LogWriter::Format format)
{
    stop();
    // Interface or channel numbers in the file are the channel's own.
    if (!startRecording(path, format, logWallClockUs(), m_channel + 1)) return false;
    UlBuffer::instance(m_channel).setTap(this);
    return true;
}

bool ChannelRecorder::stop()
{
    // Unhooked before the recording is closed.
    UlBuffer::instance(m_channel).setTap(nullptr);
    return stopRecording();
}

void ChannelRecorder::framesStored(const UlCanObj *frames, const int64_t *hostUs, int count)
{
    // Goes in batches of 128: 300 frames become 128, 128 and 44.
    for (int base = 0; base < count; base += 128) {
        const int n = qMin(128, count - base);
        for (int i = 0; i < n; ++i) {
            const UlCanObj &o = frames[base + i];
            m_batch[i] = LogFrame::fromVci(o.frame, m_channel, o.isSend(), hostUs[base + i]);
        }
        push(m_batch, n);
    }
}
