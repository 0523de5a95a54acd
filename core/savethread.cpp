#include "savethread.h"

#include "../ui/savecsv/csvline.h"
#include "ulbuffer.h"
#include "ulglobalset.h"

#include <QFile>
#include <QTextStream>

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
    if (n == 0)
        return;

    // One stream for the whole file: lines are buffered, not flushed one by one.
    QTextStream out(&file);
    out << csvline::header(global.idFormat.load() == UlGlobalSet::IdAlignLeft) << '\n';

    csvline::Base base;
    for (int i = 0; m_bRunning.load(); ++i) {
        if (i == n || i % kStatusStep == 0)
            emit statusSignal(i);
        if (i == n)
            break;
        csvline::Settings s;
        s.leftAligned = global.idFormat.load() == UlGlobalSet::IdAlignLeft;
        s.comparative = options.timeMode.load() == 1;
        s.hex = options.numberBase.load() != 0;
        const CanObjStr frame = buffer.getFrame(i);
        // The buffer was emptied meanwhile: there is nothing left to write.
        if (frame.index.isEmpty())
            break;
        out << csvline::frameLine(frame, s, base) << '\n';
        if (out.status() != QTextStream::Ok)
            break;
    }
    out.flush();
    if (out.status() != QTextStream::Ok || file.error() != QFileDevice::NoError)
        m_error = file.errorString();
    file.close();
    if (m_error.isEmpty() && file.error() != QFileDevice::NoError)
        m_error = file.errorString();
}
