/*
 * Formats streamed frames as lines of the program's CSV table. header() starts a file by resetting
 * the line number and fixing the words and the local time offset, so it must run before
 * appendFrame(). Each frame then passes through UlBuffer::analyseData(), and csvline lays out the
 * resulting strings.
 */
#include "csvlogwriter.h"

#include "ulbuffer.h"
#include "ulglobalset.h"

#include <QDateTime>

void CsvLogWriter::header(QByteArray &out)
{
    const UlGlobalSet &global = UlGlobalSet::instance();
    m_words = csvline::Words::translated();
    m_base = csvline::Base();
    m_index = 0;
    m_utcOffsetMs = qint64(QDateTime::fromMSecsSinceEpoch(startUs() / 1000).offsetFromUtc()) * 1000;
    out += csvline::header(global.idFormat.load() == UlGlobalSet::IdAlignLeft).toUtf8();
    out += '\n';
}

void CsvLogWriter::appendFrame(QByteArray &block, const LogFrame &f)
{
    VCI_CAN_OBJ v{};
    v.ID = f.id;
    v.TimeStamp = f.stamp;
    v.TimeFlag = f.tx ? 0 : 1;
    v.RemoteFlag = f.remote;
    v.ExternFlag = f.extended;
    v.DataLen = f.len;
    for (int i = 0; i < 8; ++i)
        v.Data[i] = f.data[i];
    constexpr qint64 kDayMs = 86400000;
    // The second modulo keeps times before local midnight positive: 3600000 ms with an offset of
    // -18000000 gives -14400000, then 72000000, which is 20:00.
    const qint64 ms = ((f.timeUs / 1000 + m_utcOffsetMs) % kDayMs + kDayMs) % kDayMs;
    UlCanObj obj;
    obj.set(v, f.tx, quint32(ms));
    CanObjStr s = UlBuffer::analyseData(&obj);
    s.index = QString::number(m_index++);

    const UlGlobalSet &global = UlGlobalSet::instance();
    const UlChannelOptions &options = global.channel[f.channel & 3];
    csvline::Settings settings;
    settings.leftAligned = global.idFormat.load() == UlGlobalSet::IdAlignLeft;
    settings.comparative = options.timeMode.load() == 1;
    settings.hex = options.numberBase.load() != 0;
    csvline::appendLine(block, s, settings, m_base, m_words);
}
