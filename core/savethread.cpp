#include "savethread.h"

#include "../ui/savecsv/csvline.h"
#include "ulbuffer.h"
#include "ulglobalset.h"

#include <QFile>

saveThread::saveThread(QObject *parent, int channel, QString fileName)
    : UThread(parent), m_channel(channel), m_fileName(std::move(fileName))
{
}

void saveThread::run()
{
    beginRun();
    m_error.clear();

    QFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        m_error = file.errorString();
        return;
    }

    UlBuffer &buffer = UlBuffer::instance(m_channel);
    const UlGlobalSet &global = UlGlobalSet::instance();
    const UlChannelOptions &options = global.channel[m_channel];

    // Frames that arrive during the save are not written.
    const int n = buffer.count();
    if (n == 0) return;

    // Lines are collected and written in large blocks, not flushed one by one; a stop
    // still leaves only complete lines, since a block always ends with a line end.
    constexpr int kBlock = 1 << 20;
    QByteArray block;
    block.reserve(kBlock + 4096);
    block += csvline::header(global.idFormat.load() == UlGlobalSet::IdAlignLeft).toUtf8();
    block += '\n';

    const csvline::Words words = csvline::Words::translated();
    csvline::Base base;
    bool ok = true;
    for (int i = 0; ok && m_bRunning.load(); ++i) {
        if (i == n || i % kStatusStep == 0) emit statusSignal(i);
        if (i == n) break;
        const CanObjStr frame = buffer.getFrame(i);
        // The buffer was emptied meanwhile: there is nothing left to write.
        if (frame.index.isEmpty()) break;
        csvline::Settings s;
        s.leftAligned = global.idFormat.load() == UlGlobalSet::IdAlignLeft;
        s.comparative = options.timeMode.load() == 1;
        s.hex = options.numberBase.load() != 0;
        csvline::appendLine(block, frame, s, base, words);
        if (block.size() >= kBlock) {
            ok = file.write(block) == block.size();
            block.truncate(0);
        }
    }
    if (ok && !block.isEmpty()) ok = file.write(block) == block.size();
    if (!ok || !file.flush()) m_error = file.errorString();
    file.close();
    if (m_error.isEmpty() && file.error() != QFileDevice::NoError) m_error = file.errorString();
}
