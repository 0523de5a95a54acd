#ifndef REPLAYENGINE_H
#define REPLAYENGINE_H

#include "uthread.h"
#include <atomic>
#include <QSet>

class CanData;
class UlBuffer;

// How a stored log is played back.
struct ReplayOptions
{
    enum Timing {
        AsRecorded, // the recorded intervals
        Scaled,     // the recorded intervals divided by speed
        AsFast      // back to back, as fast as the bus takes them
    };
    Timing timing = AsRecorded;
    double speed = 1.0;  // used by Scaled: 2 plays twice as fast
    bool loop = false;   // start again after the last frame until stopped
    QSet<quint32> ids;   // the identifiers to send; empty sends all
    quint8 sendType = 0; // as on the send pages: 0 normal .. 3 single self-reception
};

// Plays the frames of a buffer into a channel's send pipe, timed by their adapter time stamps
// (0.1 ms units). The channel's write thread sends them as it sends any other frames, so they
// show in that channel's frame table as sent frames.
//
// The frames present when the run begins are played; frames added later (a live channel's
// buffer, or the target itself) are not, and frames the buffer drops meanwhile are skipped.
// Frames without a time stamp (sent by the analyser on a live channel) are left out.
class ReplayEngine : public UThread
{
    Q_OBJECT
public:
    ReplayEngine(UlBuffer *source, int channel, QObject *parent = nullptr);

    // Before start().
    void setOptions(const ReplayOptions &options);
    const ReplayOptions &options() const { return m_options; }
    int channel() const { return m_channel; }

    // Progress, readable from any thread while it runs.
    int position() const { return m_position.load(); } // source frames passed in this pass
    int total() const { return m_total.load(); }       // source frames of a pass
    qint64 sent() const { return m_sent.load(); }      // frames queued, over all passes
    int passes() const { return m_passes.load(); }     // passes completed
    // The run reached its end by itself (not stopped).
    bool completed() const { return m_completed.load(); }

protected:
    void run() override;
    void wakeUp() override;

private:
    // One pass over the source; false when stopped. Sets *any when a frame was queued.
    bool playPass(std::chrono::steady_clock::time_point &anchor, bool *any);
    bool flush(CanData &batch);

    UlBuffer *m_source;
    const int m_channel;
    ReplayOptions m_options;
    long long m_evictedAtStart = 0;
    std::atomic<int> m_position{0};
    std::atomic<int> m_total{0};
    std::atomic<qint64> m_sent{0};
    std::atomic<int> m_passes{0};
    std::atomic<bool> m_completed{false};
};

#endif
