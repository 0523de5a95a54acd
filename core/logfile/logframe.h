#ifndef LOGFRAME_H
#define LOGFRAME_H

#include <QtGlobal>
#include <vci.h>

// One frame on its way into a log file: everything any of the formats can hold.
struct LogFrame
{
    qint64 timeUs = 0;  // absolute time, microseconds since 1970-01-01 UTC
    quint32 id = 0;     // right-aligned identifier
    quint32 stamp = 0;  // the adapter's time stamp (0.1 ms units); 0 for a frame the analyser sent
    quint8 channel = 0; // CAN channel, from 0
    quint8 len = 0;     // data length code (a remote frame's requested length)
    bool extended = false;
    bool remote = false;
    bool tx = false; // sent by the analyser
    quint8 data[8] = {};

    static LogFrame fromVci(const VCI_CAN_OBJ &f, int channel, bool tx, qint64 timeUs)
    {
        LogFrame l;
        l.timeUs = timeUs;
        l.id = f.ID;
        l.stamp = f.TimeStamp;
        l.channel = quint8(channel);
        l.len = f.DataLen > 8 ? 8 : f.DataLen;
        l.extended = f.ExternFlag == 1;
        l.remote = f.RemoteFlag == 1;
        l.tx = tx;
        for (int i = 0; i < 8; ++i)
            l.data[i] = f.Data[i];
        return l;
    }
};

#endif
