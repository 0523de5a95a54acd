#ifndef DUMPSESSION_H
#define DUMPSESSION_H

#include "dumpoptions.h"
#include "logrecorder.h"

#include <QStringList>
#include <QTextStream>
#include <QVector>

// One recording: opens the device and its channels through BusGate, reads every frame of the
// chosen channels into a log recorder until stopped, then closes the device and reports.
class DumpSession
{
public:
    // A stop (Ctrl+C, SIGTERM) ends the run within this bound whatever the output does: a
    // reader that stopped reading costs the end of the file, not the adapter.
    static constexpr int kStopBoundMs = 3000;
    // A quiet bus is polled less and less often, up to this; frames wait in the module meanwhile.
    static constexpr int kLongestIdleWaitMs = 16;
    // The device's error words are read this often: frames it lost, and whether it went away.
    static constexpr int kProbeEveryMs = 500;

    explicit DumpSession(const DumpOptions &options);
    // Exit status: 0 when the recording ended as asked, 1 on a device or file failure.
    // With the file "-" the log goes to out and everything else to err.
    int run(QTextStream &out, QTextStream &err);

private:
    bool openDevice(QTextStream &err);
    void closeDevice();
    bool waitForFifoReader(QTextStream &err);
    bool stopRecordingWithin(int ms);
    void printSummary(QTextStream &out);

    DumpOptions m_options;
    LogRecorder m_recorder;
    QStringList m_channelNames;   // interface names, for device types that have them
    QVector<qint64> m_perChannel; // frames read, by channel
    QVector<qint64> m_lost;       // frames the device dropped before they were read, by channel
    bool m_open = false;
};

#endif
