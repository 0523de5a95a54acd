/*
 * Builds the file dialog's filter string and picks the log format for a chosen path.
 */
#include "logfileformats.h"

#include <QCoreApplication>

namespace logfileformats {

QString filters()
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("UiMdiChildCanGen", text); };
    return QStringList{tr("CSV File(*.CSV)"), tr("candump log(*.log)"), tr("ASC log(*.asc)"),
                       tr("BLF log(*.blf)"), tr("PCAP-NG capture(*.pcapng)")}
        .join(QStringLiteral(";;"));
}

LogWriter::Format forFile(const QString &path)
{
    LogWriter::Format format = LogWriter::Csv;
    // Set to CSV again on failure, so the result does not depend on what formatFromPath left in
    // format.
    if (!LogWriter::formatFromPath(path, &format)) format = LogWriter::Csv;
    return format;
}

} // namespace logfileformats
