#ifndef DUMPSESSION_H
#define DUMPSESSION_H

#include "dumpoptions.h"
#include "logrecorder.h"

#include <QTextStream>
#include <QVector>

// One recording: opens the device and its channels through BusGate, reads every frame of the
// chosen channels into a log recorder until stopped, then closes the device and reports.
class DumpSession
{
public:
    explicit DumpSession(const DumpOptions &options);
    // Exit status: 0 when the recording ended as asked, 1 on a device or file failure.
    int run(QTextStream &out, QTextStream &err);

private:
    bool openDevice(QTextStream &err);
    void closeDevice();
    void printSummary(QTextStream &out);

    DumpOptions m_options;
    LogRecorder m_recorder;
    QVector<qint64> m_perChannel; // frames read, by channel
    bool m_open = false;
};

#endif
