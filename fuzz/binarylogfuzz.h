// What every binary log reader must do on arbitrary bytes: come to an end or to one error
// naming an offset, never read past the file, and hand out only frames a CAN bus can carry.
#ifndef BINARYLOGFUZZ_H
#define BINARYLOGFUZZ_H

#include "binarylogreader.h"

#include <cstdint>
#include <cstdlib>
#include <QBuffer>

template<class Reader>
int fuzzBinaryLogReader(const uint8_t *data, size_t size)
{
    QBuffer in;
    in.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly);
    Reader reader;
    const bool opened = reader.openDevice(&in);
    if (opened == reader.failed()) std::abort();
    if (!opened) {
        if (!reader.errorString().startsWith(QLatin1String("Offset "))) std::abort();
        return 0;
    }
    static LogFrame frames[256];
    for (;;) {
        const int n = reader.read(frames, 256);
        if (n < 0 || n > 256 || reader.bytesRead() > reader.size()) std::abort();
        if (n == 0) break;
        for (int i = 0; i < n; ++i) {
            const LogFrame &f = frames[i];
            if (f.len > 8 || f.id > (f.extended ? 0x1FFFFFFFu : 0x7FFu)) std::abort();
        }
    }
    if (reader.atEnd() == reader.failed()) std::abort();
    if (reader.failed() && !reader.errorString().startsWith(QLatin1String("Offset "))) std::abort();
    if (reader.atEnd() && reader.bytesRead() != reader.size()) std::abort();
    if (reader.read(frames, 256) != 0) std::abort();
    return 0;
}

#endif
