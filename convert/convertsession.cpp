#include "convertsession.h"

#include "dbclist.h"
#include "signalrows.h"

#include <algorithm>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {
// Rows go to the file in pieces of this size, as the log writers' blocks do.
constexpr int kFlushBytes = 256 * 1024;

const char *const kPrefix = "trellmon-convert: ";
} // namespace

ConvertSession::ConvertSession(const ConvertOptions &options) : m_options(options), m_batch(kBatchFrames) {}

int ConvertSession::run(QTextStream &err)
{
    // Writing over the input would destroy it before it is read.
    const QFileInfo in(m_options.input);
    const QFileInfo out(m_options.output);
    if (in.exists() && out.exists() && in.canonicalFilePath() == out.canonicalFilePath()) {
        err << kPrefix << m_options.output << ": is the input file; give another output file\n";
        return 1;
    }
    return m_options.mode == ConvertOptions::Signals ? decodeSignals(err) : convertLog(err);
}

bool ConvertSession::openInput(QTextStream &err)
{
    QString error;
    m_reader = LogReader::open(m_options.input, &error);
    if (!m_reader) {
        err << kPrefix << m_options.input << ": " << error << "\n";
        return false;
    }
    return true;
}

int ConvertSession::readBatch()
{
    const int n = m_reader->read(m_batch.data(), int(m_batch.size()));
    m_framesRead += n;
    return n;
}

bool ConvertSession::nothingRead(QTextStream &err)
{
    // An input that breaks before its first frame leaves any existing output as it was.
    if (m_framesRead > 0 || !m_reader->failed()) return false;
    err << kPrefix << m_options.input << ": " << m_reader->errorString() << " (nothing was written)\n";
    err.flush();
    return true;
}

bool ConvertSession::inputFailed(QTextStream &err, const QString &kept)
{
    if (!m_reader->failed()) return false;
    err << kPrefix << m_options.input << ": " << m_reader->errorString() << " (" << kept << ")\n";
    return true;
}

int ConvertSession::convertLog(QTextStream &err)
{
    if (!openInput(err)) return 1;
    std::unique_ptr<LogWriter> writer = LogWriter::create(m_options.format);

    // The first batch tells what the writer needs before the first frame: where relative
    // times start (never after a frame, or its time would be clipped) and the channels to
    // announce (PCAP-NG interfaces in channel order).
    int n = readBatch();
    if (nothingRead(err)) return 1;
    qint64 startUs = m_reader->startUs() > 0 || n == 0 ? m_reader->startUs() : m_batch[0].timeUs;
    int channels = 1;
    for (int i = 0; i < n; ++i) {
        startUs = std::min(startUs, m_batch[i].timeUs);
        channels = std::max(channels, m_batch[i].channel + 1);
    }
    if (n == 0 && startUs <= 0) startUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    if (!writer->open(m_options.output, startUs, channels)) {
        err << kPrefix << m_options.output << ": " << writer->errorString() << "\n";
        return 1;
    }
    qint64 otherChannels = 0;
    bool writeOk = true;
    while (n > 0 && writeOk) {
        if (m_options.format == LogWriter::Csv)
            otherChannels += std::count_if(m_batch.begin(), m_batch.begin() + n,
                                           [](const LogFrame &f) { return f.channel != 0; });
        writeOk = writer->write(m_batch.data(), n);
        if (writeOk) n = readBatch();
    }
    writeOk = writer->close() && writeOk;

    const qint64 written = writer->framesWritten();
    int status = 0;
    if (!writeOk) {
        err << kPrefix << m_options.output << ": " << writer->errorString() << " (" << written
            << " frames are in the file)\n";
        status = 1;
    }
    if (inputFailed(err, QStringLiteral("the %1 frames before it were written to %2")
                             .arg(m_framesRead)
                             .arg(m_options.output)))
        status = 1;
    if (otherChannels > 0)
        err << kPrefix << "note: csv has no channel column: " << otherChannels
            << " frames of channels other than 0 are in it without their channel\n";
    err << "Frames read: " << m_framesRead << " (" << LogWriter::formatName(m_reader->format()) << ")\n"
        << "Frames written: " << written << " (" << LogWriter::formatName(m_options.format) << ")\n";
    err.flush();
    return status;
}

int ConvertSession::decodeSignals(QTextStream &err)
{
    // The databases first: the program reads a database list the same way.
    QStringList problems;
    const std::shared_ptr<const dbc::DatabaseSet> set = DbcList::read(m_options.dbcFiles, &problems);
    const bool unreadable = set->databases().size() < std::size_t(m_options.dbcFiles.size());
    for (const QString &problem : problems) {
        // A file that could not be read is named as given, its lines by "name:line:".
        const bool fatal =
            std::any_of(m_options.dbcFiles.begin(), m_options.dbcFiles.end(),
                        [&](const QString &f) { return problem.startsWith(f + QStringLiteral(": ")); });
        err << kPrefix << (fatal ? "" : "warning: ") << problem << "\n";
    }
    if (unreadable) {
        err.flush();
        return 1;
    }
    if (!openInput(err)) return 1;
    int n = readBatch();
    if (nothingRead(err)) return 1;

    QFile file(m_options.output);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        err << kPrefix << m_options.output << ": " << file.errorString() << "\n";
        return 1;
    }
    SignalRows rows;
    QByteArray buffer;
    buffer.reserve(kFlushBytes + 64 * 1024);
    std::vector<dbc::Decoded> decoded;
    // Frames and rows count once their piece is in the file.
    qint64 decodedFrames = 0, decodedPending = 0, rowsWritten = 0, rowsPending = 0, unknown = 0, remote = 0;
    qint64 fileBytes = 0;
    QString writeError;
    // A piece that does not go in whole is cut off again, so the file ends on a whole row. A
    // short write is tried on, for the reason the next one fails with (disk full, size limit).
    const auto flush = [&] {
        for (qint64 done = 0; done < buffer.size();) {
            const qint64 n = file.write(buffer.constData() + done, buffer.size() - done);
            if (n <= 0) {
                writeError = file.errorString();
                file.resize(fileBytes);
                return false;
            }
            done += n;
        }
        fileBytes += buffer.size();
        buffer.truncate(0);
        rowsWritten += rowsPending;
        rowsPending = 0;
        decodedFrames += decodedPending;
        decodedPending = 0;
        return true;
    };
    buffer += SignalRows::header();
    bool writeOk = flush();

    for (; n > 0 && writeOk; n = readBatch()) {
        for (int i = 0; i < n && writeOk; ++i) {
            const LogFrame &f = m_batch[i];
            const dbc::Message *message = set->find(f.id, f.extended);
            if (!message) {
                ++unknown;
                continue;
            }
            if (f.remote) { // no data to decode
                ++remote;
                continue;
            }
            decoded.clear();
            dbc::decode(*message, f.data, f.len, decoded);
            ++decodedPending;
            rowsPending += rows.append(buffer, f, *message, decoded);
            if (buffer.size() >= kFlushBytes) writeOk = flush();
        }
        if (!writeOk) break;
    }
    writeOk = writeOk && flush();
    file.close();
    if (writeOk && file.error() != QFileDevice::NoError) {
        writeOk = false;
        writeError = file.errorString();
    }

    int status = 0;
    if (!writeOk) {
        err << kPrefix << m_options.output << ": " << writeError << " (" << rowsWritten
            << " rows are in the file)\n";
        status = 1;
    }
    if (inputFailed(err, QStringLiteral("the rows of the %1 frames before it were written to %2")
                             .arg(m_framesRead)
                             .arg(m_options.output)))
        status = 1;
    err << "Frames read: " << m_framesRead << " (" << LogWriter::formatName(m_reader->format()) << ")\n"
        << "Frames decoded: " << decodedFrames << "\n"
        << "Rows written: " << rowsWritten << " (csv)\n"
        << "Frames of identifiers no database defines: " << unknown << "\n";
    if (remote > 0) err << "Remote frames (no data to decode): " << remote << "\n";
    err.flush();
    return status;
}
