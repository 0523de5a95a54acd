/*
 * Formats each frame as one text line in a stack buffer and appends it to the block. header() must
 * run before the frames, as it fills the channel names they look up.
 */
#include "candumpwriter.h"

#include "frametext.h"

#include <cstring>

void CandumpWriter::header(QByteArray &out)
{
    Q_UNUSED(out);
    m_names.clear();
    for (int ch = 0; ch < kMaxChannels; ++ch)
        m_names.push_back(channelName(ch));
}

void CandumpWriter::appendFrame(QByteArray &block, const LogFrame &f)
{
    using frametext::putDec;
    using frametext::putHex;
    // The longest line takes 68 bytes: 23 up to the name, 17 for name and space, 9 for identifier
    // and "#", 16 of data and 3 for " T" and the newline.
    char buf[80];
    char *p = buf;
    const qint64 t = f.timeUs < 0 ? 0 : f.timeUs;
    *p++ = '(';
    p = putDec(p, quint64(t / 1000000));
    *p++ = '.';
    // Padded to six digits: 1000050 us becomes "1.000050".
    p = frametext::putDecFixed(p, quint32(t % 1000000), 6);
    *p++ = ')';
    *p++ = ' ';
    // Interface names are short (IFNAMSIZ is 16); a longer one is cut rather than overrun.
    const QByteArray &name =
        f.channel < int(m_names.size()) ? m_names[size_t(f.channel)] : channelName(f.channel);
    const int n = qMin(int(name.size()), 16);
    memcpy(p, name.constData(), size_t(n));
    p += n;
    *p++ = ' ';
    p = f.extended ? putHex(p, f.id & 0x1FFFFFFF, 8, true) : putHex(p, f.id & 0x7FF, 3, true);
    *p++ = '#';
    if (f.remote) {
        *p++ = 'R';
        if (f.len > 0) p = putDec(p, f.len);
    } else {
        for (int i = 0; i < f.len && i < 8; ++i)
            p = putHex(p, f.data[i], 2, true);
    }
    if (f.tx) {
        *p++ = ' ';
        *p++ = 'T';
    }
    *p++ = '\n';
    block.append(buf, int(p - buf));
}
