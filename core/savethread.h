#ifndef SAVETHREAD_H
#define SAVETHREAD_H

#include "logwriter.h"
#include "uthread.h"

#include <QString>

// Writes a channel's buffered frames to a CSV file, the way the frame table shows them,
// from a thread of its own. stop() ends the save after the line being written; the file
// then holds the header and complete lines only.
class saveThread : public UThread
{
    Q_OBJECT
public:
    saveThread(QObject *parent, int channel, QString fileName);

    // The file's format; CSV unless set before the start. The other formats hold every
    // frame with its absolute time, whatever the display settings.
    void setFormat(LogWriter::Format format) { m_format = format; }
    LogWriter::Format format() const { return m_format; }

    // The text of the file error that ended the save early; empty when there was none.
    QString errorString() const { return m_error; }

    // Progress is reported after this many lines (and at the start and the end), so that a
    // large buffer does not flood the window's event queue.
    static constexpr int kStatusStep = 1024;

signals:
    void statusSignal(int value);

protected:
    void run() override;

private:
    void saveLog();

    int m_channel;
    LogWriter::Format m_format = LogWriter::Csv;
    QString m_fileName;
    QString m_error;
};

#endif
