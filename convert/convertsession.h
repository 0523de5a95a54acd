#ifndef CONVERTSESSION_H
#define CONVERTSESSION_H

#include "convertoptions.h"
#include "logframe.h"
#include "logreader.h"

#include <memory>
#include <QTextStream>
#include <vector>

// One run: reads the input log batch by batch and writes each batch on, either as frames in
// another log format or as decoded signal rows, so memory stays one batch whatever the size.
// A fault in the input stops the run, but what was read before it is written.
class ConvertSession
{
public:
    static constexpr int kBatchFrames = 4096;

    explicit ConvertSession(const ConvertOptions &options);
    // Exit status: 0 done, 1 when the input, a database or the output failed.
    int run(QTextStream &err);

    qint64 framesRead() const { return m_framesRead; }

private:
    bool openInput(QTextStream &err);
    // The next batch of the input into m_batch; 0 at its end or at a fault.
    int readBatch();
    // Reports an input that failed before its first frame; true then.
    bool nothingRead(QTextStream &err);
    // Reports a fault of the input, if there was one; true then.
    bool inputFailed(QTextStream &err, const QString &kept);
    int convertLog(QTextStream &err);
    int decodeSignals(QTextStream &err);

    ConvertOptions m_options;
    std::unique_ptr<LogReader> m_reader;
    std::vector<LogFrame> m_batch;
    qint64 m_framesRead = 0;
};

#endif
