#ifndef CONVERTOPTIONS_H
#define CONVERTOPTIONS_H

#include "logwriter.h"

#include <QString>
#include <QStringList>

// What the command line asks for, checked.
struct ConvertOptions
{
    enum Mode {
        Convert, // a log to a log of another format
        Signals  // a log's frames decoded with DBC files into a CSV table of signal values
    };
    Mode mode = Convert;
    QString input;
    QString output;
    LogWriter::Format format = LogWriter::Candump; // of the output, in Convert mode
    QStringList dbcFiles;                          // in the order given: the first wins

    enum Result { Run, Help, Version, Error };
    // Parses the arguments (program name first). On Error, error says what is wrong.
    Result parse(const QStringList &arguments);
    QString error;
    QString helpText;
};

#endif
