#ifndef DUMPOPTIONS_H
#define DUMPOPTIONS_H

#include "logwriter.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the command line asks for, checked.
struct DumpOptions
{
    quint32 deviceType = 4;
    quint32 deviceIndex = 0;
    QList<int> channels; // to record, ascending; empty: all the device has (known once it is open)
    quint8 btr0 = 0x00;  // 500 kbit/s unless told
    quint8 btr1 = 0x1C;
    bool rateGiven = false; // -b was given: an interface that keeps its own rate is worth a warning
    bool listenOnly = false;
    QString file; // "-": standard output
    LogWriter::Format format = LogWriter::Candump;
    double seconds = 0; // 0: no time limit
    qint64 count = 0;   // 0: no frame limit
    bool quiet = false;

    enum Result { Run, Help, Version, Error };
    // Parses the arguments (program name first). On Error, error() says what is wrong.
    Result parse(const QStringList &arguments);
    QString error;
    QString helpText;
};

// "500k", "500kbps", "1M", "1000k", or the two timing registers as "00:1C" / "0x001C".
bool parseBitRate(const QString &text, quint8 *btr0, quint8 *btr1);

#endif
