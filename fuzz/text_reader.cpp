// The text log readers (candump, ASC, CSV) on arbitrary bytes, in a file whose name gives no
// format, as an opened log without a known suffix, then the log loader on the same file: the
// reader comes to an end or to one error naming a line, hands out only frames a CAN bus can
// carry, and the loader stores exactly what the reader read, each with a stamp and a clock.
#include "logloader.h"
#include "logreader.h"
#include "ulbuffer.h"

#include <cstdint>
#include <cstdlib>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kBatch = 256;

bool isLineError(const QString &e)
{
    return e.startsWith(QLatin1String("Line "));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (!dir.isValid()) std::abort();
    const QString path = dir.filePath(QStringLiteral("input.txt"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    QString error;
    std::unique_ptr<LogReader> reader = LogReader::open(path, &error);
    qint64 frames = 0;
    if (reader) {
        if (reader->format() == LogWriter::Blf || reader->format() == LogWriter::Pcapng) return 0;
        static LogFrame batch[kBatch];
        for (;;) {
            const int n = reader->read(batch, kBatch);
            if (n < 0 || n > kBatch || reader->bytesRead() > reader->size()) std::abort();
            if (n == 0) break;
            for (int i = 0; i < n; ++i) {
                const LogFrame &f = batch[i];
                if (f.len > 8 || f.id > (f.extended ? 0x1FFFFFFFu : 0x7FFu)) std::abort();
            }
            frames += n;
        }
        if (reader->atEnd() == reader->failed()) std::abort();
        if (reader->failed() && !isLineError(reader->errorString())) std::abort();
        if (reader->atEnd() && reader->bytesRead() != reader->size()) std::abort();
        if (reader->read(batch, kBatch) != 0) std::abort();
        error = reader->errorString();
    } else if (error.startsWith(QLatin1String("Offset "))) {
        return 0; // taken for a binary log by its first bytes: the binary readers' own targets
    } else if (!isLineError(error) && error != QLatin1String("The file is not a log of a known format.")) {
        // The file is there and readable: only its text can be refused.
        std::abort();
    }

    LogLoader loader(path);
    loader.load();
    if (loader.opened() != bool(reader)) std::abort();
    if (!reader) return 0;
    if (loader.frameCount() != frames || loader.errorString() != error) std::abort();
    for (const int ch : loader.channels()) {
        UlBuffer *b = loader.buffer(ch);
        for (int i = 0; i < b->count(); ++i) {
            UlCanObj o;
            if (!b->getObj(i, o) || o.frame.TimeStamp == 0 || o.msecs() >= 86400000) std::abort();
        }
    }
    return 0;
}
