#include "dumpsession.h"

#include "adapterclock.h"
#include "logtimebase.h"
#include "stopsignal.h"

#include <chrono>
#include <thread>
#include <vci.h>

namespace {
constexpr int kBatch = 100;
// The device is asked for its status this often, to notice one that went away.
constexpr auto kProbeEvery = std::chrono::seconds(1);
} // namespace

DumpSession::DumpSession(const DumpOptions &options) : m_options(options) {}

bool DumpSession::openDevice(QTextStream &err)
{
    const quint32 type = m_options.deviceType;
    const quint32 index = m_options.deviceIndex;
    if (VCI_OpenDevice(type, index, 0) != 1) {
        VCI_ERR_INFO e{};
        VCI_ReadErrInfo(type, index, VCI_DEVICE_CHANNEL, &e);
        err << "trellmon-dump: cannot open device type " << type << " index " << index
            << QStringLiteral(" (error code 0x%1): is it attached and not in use?\n").arg(e.ErrCode, 0, 16);
        return false;
    }
    m_open = true;
    for (int ch : m_options.channels) {
        VCI_INIT_CONFIG c{};
        c.AccCode = 0;
        c.MaskCode = 0xFFFFFFFF;
        c.Filter = 1;
        c.BTR0 = m_options.btr0;
        c.BTR1 = m_options.btr1;
        c.Mode = m_options.listenOnly ? 1 : 0;
        if (VCI_InitCAN(type, index, quint32(ch), &c) != 1 || VCI_StartCAN(type, index, quint32(ch)) != 1) {
            err << "trellmon-dump: cannot start channel " << ch << " of device type " << type << " index "
                << index << "\n";
            return false;
        }
    }
    return true;
}

void DumpSession::closeDevice()
{
    if (!m_open) return;
    for (int ch : m_options.channels)
        VCI_ResetCAN(m_options.deviceType, m_options.deviceIndex, quint32(ch));
    VCI_CloseDevice(m_options.deviceType, m_options.deviceIndex);
    m_open = false;
}

int DumpSession::run(QTextStream &out, QTextStream &err)
{
    using Clock = std::chrono::steady_clock;
    const quint32 type = m_options.deviceType;
    const quint32 index = m_options.deviceIndex;
    m_perChannel.fill(0, 4);

    stopsignal::install();
    if (!openDevice(err)) {
        closeDevice();
        return 1;
    }
    const qint64 startUs = logWallClockUs();
    if (!m_recorder.startRecording(m_options.file, m_options.format, startUs,
                                   m_options.channels.last() + 1)) {
        err << "trellmon-dump: cannot write " << m_options.file << ": " << m_recorder.errorString() << "\n";
        closeDevice();
        return 1;
    }
    if (!m_options.quiet) {
        out << "Recording channel" << (m_options.channels.size() > 1 ? "s " : " ");
        for (int i = 0; i < m_options.channels.size(); ++i)
            out << (i ? "," : "") << m_options.channels[i];
        out << " to " << m_options.file << " (" << LogWriter::formatName(m_options.format)
            << "); Ctrl+C stops.\n";
        out.flush();
    }

    // One clock for the device: its channels share the adapter's counter, so a frame both
    // channels hear gets one time. The recorder merges the channels' batches by time.
    AdapterClock clock;
    VCI_CAN_OBJ raw[kBatch];
    uint32_t stamps[kBatch];
    int64_t times[kBatch];
    LogFrame frames[kBatch];
    qint64 total = 0;
    int status = 0;
    const Clock::time_point begun = Clock::now();
    Clock::time_point probedAt = begun;
    int failedProbes = 0;
    QString reason;

    while (!stopsignal::requested()) {
        if (m_options.seconds > 0 && Clock::now() - begun >= std::chrono::duration<double>(m_options.seconds))
            break;
        if (m_options.count > 0 && total >= m_options.count) break;
        if (m_recorder.failed()) {
            reason = QStringLiteral("writing %1 failed: %2").arg(m_options.file, m_recorder.errorString());
            status = 1;
            break;
        }
        bool any = false;
        for (int ch : m_options.channels) {
            const quint32 waiting = VCI_GetReceiveNum(type, index, quint32(ch));
            if (waiting == 0 || waiting == 0xFFFFFFFFu) continue;
            qint64 want = kBatch;
            if (m_options.count > 0) want = qMin(want, m_options.count - total);
            if (want <= 0) break;
            const quint32 got = VCI_Receive(type, index, quint32(ch), raw, quint32(want), 0);
            if (got == 0 || got > quint32(want)) continue;
            for (quint32 i = 0; i < got; ++i)
                stamps[i] = raw[i].TimeStamp;
            clock.toHost(stamps, int(got), logWallClockUs(), times);
            for (quint32 i = 0; i < got; ++i)
                frames[i] = LogFrame::fromVci(raw[i], ch, false, times[i]);
            m_recorder.push(frames, int(got));
            m_perChannel[ch] += got;
            total += got;
            any = true;
        }
        const Clock::time_point now = Clock::now();
        if (now - probedAt >= kProbeEvery) {
            probedAt = now;
            VCI_CAN_STATUS s{};
            failedProbes = VCI_ReadCANStatus(type, index, quint32(m_options.channels.first()), &s) == 1
                               ? 0
                               : failedProbes + 1;
            if (failedProbes >= 2) {
                reason = QStringLiteral("the device stopped answering (unplugged?)");
                status = 1;
                break;
            }
        }
        if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    closeDevice();
    if (!m_recorder.stopRecording() && status == 0) {
        reason = QStringLiteral("writing %1 failed: %2").arg(m_options.file, m_recorder.errorString());
        status = 1;
    }
    if (!reason.isEmpty()) err << "trellmon-dump: " << reason << "\n";
    err.flush();
    printSummary(out);
    return status;
}

void DumpSession::printSummary(QTextStream &out)
{
    const qint64 written = m_recorder.framesWritten();
    const qint64 read = m_recorder.framesReceived();
    out << "Frames written: " << written << " (" << m_recorder.bytesWritten() << " bytes)\n";
    for (int ch : m_options.channels)
        out << "  channel " << ch << ": " << m_recorder.framesWritten(ch) << " written of "
            << m_perChannel[ch] << " read\n";
    out << "Frames dropped: " << (read - written) << "\n";
    out.flush();
}
