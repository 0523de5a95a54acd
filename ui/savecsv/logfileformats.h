#ifndef LOGFILEFORMATS_H
#define LOGFILEFORMATS_H

#include "logwriter.h"

#include <QString>

// The file formats the channel window saves and records to, as the file dialog offers them:
// CSV first, then the logs other tools read.
namespace logfileformats {

// "CSV File(*.CSV);;candump log(*.log);;..." translated in the channel window's context.
QString filters();
// The format for a chosen file: by its suffix, CSV for any other.
LogWriter::Format forFile(const QString &path);

} // namespace logfileformats

#endif
