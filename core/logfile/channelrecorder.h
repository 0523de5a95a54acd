#ifndef CHANNELRECORDER_H
#define CHANNELRECORDER_H

#include "logrecorder.h"
#include "ulbuffer.h"

// Records every frame a channel's buffer stores (received and sent, after the filter and the
// hide-send choice), whatever the buffer's size, until stopped.
class ChannelRecorder : public LogRecorder, private UlFrameTap
{
    Q_OBJECT
public:
    explicit ChannelRecorder(int channel, QObject *parent = nullptr);
    ~ChannelRecorder() override;

    int channel() const { return m_channel; }
    bool start(const QString &path, LogWriter::Format format);
    bool stop();

private:
    // The times are the buffer's: the adapter's clock shared by its channels, as the table shows.
    void framesStored(const UlCanObj *frames, const int64_t *hostUs, int count) override;

    int m_channel;
    LogFrame m_batch[128];
};

#endif
