/*
 * Gathers encoded frames in memory and sends them to the file a block at a time, with the encoding
 * left to derived classes. open() only resets the state and opens the file; the header waits for
 * the first write(), or for close(), because the first frame may move the start time back. From
 * then on write() appends to m_block, commit() encodes a full block and writeRaw() puts it in the
 * file, after which the frame totals move on. The first error stays in m_error and makes write()
 * and flush() refuse, while close() still closes the file.
 */
#include "logwriter.h"

#include "ascwriter.h"
#include "blfwriter.h"
#include "candumpwriter.h"
#include "csvlogwriter.h"
#include "pcapngwriter.h"

#include <algorithm>
#include <iterator>
#include <QFileInfo>
#include <unistd.h>

namespace {
struct FormatInfo
{
    LogWriter::Format format;
    const char *name;
    const char *suffix;
};
// Indexed by Format value in formatName() and suffix(), so the rows must stay in the order of the
// enum.
constexpr FormatInfo kFormats[LogWriter::kFormatCount] = {
    {LogWriter::Csv, "csv", "csv"}, {LogWriter::Candump, "candump", "log"},  {LogWriter::Asc, "asc", "asc"},
    {LogWriter::Blf, "blf", "blf"}, {LogWriter::Pcapng, "pcapng", "pcapng"},
};
} // namespace

std::unique_ptr<LogWriter> LogWriter::create(Format format)
{
    switch (format) {
    case Csv:
        return std::make_unique<CsvLogWriter>();
    case Candump:
        return std::make_unique<CandumpWriter>();
    case Asc:
        return std::make_unique<AscWriter>();
    case Blf:
        return std::make_unique<BlfWriter>();
    case Pcapng:
        return std::make_unique<PcapngWriter>();
    }
    return nullptr;
}

QString LogWriter::formatName(Format format)
{
    return QString::fromLatin1(kFormats[format].name);
}

QString LogWriter::suffix(Format format)
{
    return QString::fromLatin1(kFormats[format].suffix);
}

bool LogWriter::formatFromName(const QString &name, Format *format)
{
    for (const FormatInfo &f : kFormats) {
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
            *format = f.format;
            return true;
        }
    }
    return false;
}

// QFileInfo::suffix() gives what follows the last dot, so "run.1.LOG" yields Candump. *format is
// left as it was when nothing matches.
bool LogWriter::formatFromPath(const QString &path, Format *format)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const FormatInfo &f : kFormats) {
        if (suffix.compare(QLatin1String(f.suffix), Qt::CaseInsensitive) == 0) {
            *format = f.format;
            return true;
        }
    }
    return false;
}

LogWriter::~LogWriter()
{
    if (m_file.isOpen()) close();
}

bool LogWriter::open(const QString &path, qint64 startUs, int channelCount)
{
    m_error.clear();
    m_block.clear();
    m_blockFrames = 0;
    m_frames = 0;
    m_bytes = 0;
    std::fill(std::begin(m_blockChannelFrames), std::end(m_blockChannelFrames), 0);
    std::fill(std::begin(m_channelFrames), std::end(m_channelFrames), 0);
    m_started = false;
    m_startUs = startUs;
    m_channels = channelCount;
    // Unbuffered: a failing write is seen at once, and never half-sits in a hidden buffer.
    // "-" is standard output, for pipes.
    const bool opened =
        path == QLatin1String("-")
            ? m_file.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
                          QFileDevice::DontCloseHandle)
            : (m_file.setFileName(path),
               m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    if (!opened) {
        m_error = m_file.errorString();
        return false;
    }
    // The extra 4096 bytes leave room for the frame that takes the block past its limit, since
    // write() tests the size only after appending.
    m_block.reserve(blockBytes() + 4096);
    return true;
}

bool LogWriter::startFile(qint64 firstFrameUs)
{
    m_started = true;
    // Relative times count from whole milliseconds, as the headers give the start.
    const qint64 start = qMin(m_startUs, firstFrameUs);
    // Adding 1000 before the second modulo makes this round down for times before 1970 too:
    // 1234567 becomes 1234000 and -1 becomes -1000.
    m_startUs = start - ((start % 1000) + 1000) % 1000;
    QByteArray h;
    header(h);
    return writeRaw(h);
}

bool LogWriter::write(const LogFrame *frames, int count)
{
    if (!m_file.isOpen() || failed()) return false;
    if (count <= 0) return true;
    if (!m_started && !startFile(frames[0].timeUs)) return false;
    const int limit = blockBytes();
    for (int i = 0; i < count; ++i) {
        appendFrame(m_block, frames[i]);
        ++m_blockFrames;
        ++m_blockChannelFrames[qMin<int>(frames[i].channel, kMaxChannels - 1)];
        if (m_block.size() >= limit && !commit()) return false;
    }
    return true;
}

bool LogWriter::flush()
{
    if (!m_file.isOpen() || failed()) return false;
    // With no frame pending nothing is written, not even the header.
    return m_blockFrames == 0 || commit();
}

bool LogWriter::encodeBlock(const QByteArray &block, int frames, QByteArray &out)
{
    Q_UNUSED(frames);
    out = block;
    return true;
}

bool LogWriter::commit()
{
    if (!encodeBlock(m_block, m_blockFrames, m_encoded)) return false;
    // The pending counts move to locals and the block is emptied before the write, and the totals
    // grow only after it, so the frames of a failed block are never counted. Emptying m_block
    // leaves m_encoded intact even where encodeBlock() merely shared its data, as QByteArray
    // copies on write.
    const int frames = m_blockFrames;
    m_block.truncate(0);
    m_blockFrames = 0;
    qint64 channelFrames[kMaxChannels];
    std::copy(std::begin(m_blockChannelFrames), std::end(m_blockChannelFrames), channelFrames);
    std::fill(std::begin(m_blockChannelFrames), std::end(m_blockChannelFrames), 0);
    if (!writeRaw(m_encoded)) return false;
    m_frames += frames;
    for (int ch = 0; ch < kMaxChannels; ++ch)
        m_channelFrames[ch] += channelFrames[ch];
    return true;
}

bool LogWriter::writeRaw(const QByteArray &bytes)
{
    if (bytes.isEmpty()) return true;
    // A short write (a disk that just filled, a size limit reached) is followed by one for the
    // rest, whose failure carries the cause ("No space left on device", "File too large").
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 n = m_file.write(p, left);
        if (n <= 0) break;
        p += n;
        left -= n;
    }
    if (left == 0) {
        // m_bytes moves only after a complete write, so it marks the end of the last good block,
        // which the resize() below relies on.
        m_bytes += bytes.size();
        return true;
    }
    setError(m_file.errorString());
    // Cut off the part of the block that made it, so the file ends on a whole block.
    m_file.resize(m_bytes);
    return false;
}

void LogWriter::setChannelNames(const QStringList &names)
{
    m_channelNames = names;
}

QByteArray LogWriter::channelName(int channel) const
{
    if (channel >= 0 && channel < m_channelNames.size() && !m_channelNames.at(channel).isEmpty())
        return m_channelNames.at(channel).toUtf8();
    return "can" + QByteArray::number(channel);
}

void LogWriter::setError(const QString &error)
{
    // Later errors do not replace the first, which is nearest the cause. An empty text gets a
    // substitute because failed() only tests whether m_error is empty.
    if (m_error.isEmpty()) m_error = error.isEmpty() ? QStringLiteral("Write error") : error;
}

bool LogWriter::close()
{
    // A repeated close() does nothing but report the earlier result.
    if (!m_file.isOpen()) return !failed();
    if (!failed()) {
        if (!m_started) startFile(m_startUs);
        if (!failed() && m_blockFrames > 0) commit();
        if (!failed()) {
            QByteArray f;
            footer(f);
            writeRaw(f);
        }
    }
    // Even after a failure the totals are put right, for the frames that are in the file.
    if (m_started && !finish(m_file)) setError(m_file.errorString());
    m_file.close();
    // An error raised by closing itself would otherwise go unreported.
    if (m_file.error() != QFileDevice::NoError) setError(m_file.errorString());
    m_block.clear();
    m_block.squeeze();
    return !failed();
}
