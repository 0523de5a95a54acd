/*
 * Picks the reader for a log file and hands it over already opened. open() goes by the path first
 * and looks into the file only when that does not settle the format; create() maps the format to a
 * class. A failure at any stage returns null, with the reason in *error if the caller passed one.
 */
#include "logreader.h"

#include "ascreader.h"
#include "candumpreader.h"
#include "csvlogreader.h"

#include <cstring>
#include <QCoreApplication>
#include <QFile>

LogReader::~LogReader() = default;

std::unique_ptr<LogReader> LogReader::create(LogWriter::Format format)
{
    switch (format) {
    case LogWriter::Csv:
        return std::make_unique<CsvLogReader>();
    case LogWriter::Candump:
        return std::make_unique<CandumpReader>();
    case LogWriter::Asc:
        return std::make_unique<AscReader>();
    // Null makes open() report that the format cannot be read yet, as opposed to an unknown one.
    case LogWriter::Blf:
        return nullptr;
    case LogWriter::Pcapng:
        return nullptr;
    }
    return nullptr;
}

// The format from the file's first bytes, for a file whose name says nothing.
static bool sniff(const QByteArray &head, LogWriter::Format *format)
{
    if (head.startsWith("LOGG")) {
        *format = LogWriter::Blf;
        return true;
    }
    if (head.startsWith(QByteArray("\x0A\x0D\x0D\x0A", 4))) {
        *format = LogWriter::Pcapng;
        return true;
    }
    // Leading blanks and empty lines are skipped for the two text tests that follow; the CSV test
    // further down uses the untouched start.
    int i = 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    const QByteArray text = head.mid(i);
    const QByteArray lower = text.left(5).toLower();
    if (lower == "date " || lower == "base ") {
        *format = LogWriter::Asc;
        return true;
    }
    if (text.startsWith('(')) {
        *format = LogWriter::Candump;
        return true;
    }
    // Only the first line is compared, or the whole block when it holds no line break.
    if (CsvLogReader::isHeader(head.left(head.indexOf('\n') < 0 ? head.size() : head.indexOf('\n')))) {
        *format = LogWriter::Csv;
        return true;
    }
    return false;
}

std::unique_ptr<LogReader> LogReader::open(const QString &path, QString *error)
{
    LogWriter::Format format;
    if (!LogWriter::formatFromPath(path, &format)) {
        // This handle is local to the block, so it is closed again before the reader opens the
        // file itself.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error) *error = file.errorString();
            return nullptr;
        }
        if (!sniff(file.read(4096), &format)) {
            if (error)
                *error = QCoreApplication::translate("LogReader", "The file is not a log of a known format.");
            return nullptr;
        }
    }
    std::unique_ptr<LogReader> reader = create(format);
    if (!reader) {
        if (error) *error = QCoreApplication::translate("LogReader", "This log format cannot be read yet.");
        return nullptr;
    }
    if (!reader->openFile(path)) {
        if (error) *error = reader->errorString();
        return nullptr;
    }
    return reader;
}
