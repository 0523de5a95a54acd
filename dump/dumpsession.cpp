/*
 * Runs one recording from device to log. run() opens the device and starts its channels, starts
 * the recorder, then polls the channels in turn, turns adapter stamps into wall-clock times and
 * pushes the frames in batches. The loop ends on a stop signal, a time or frame limit, a failed
 * write or a lost device. Shutdown has a fixed order: last loss counts, device, recorder, summary.
 * The device goes before the recorder so that a blocked output cannot keep the adapter open.
 */
#include "dumpsession.h"

#include "adapterclock.h"
#include "devcan.h"
#include "logtimebase.h"
#include "stopsignal.h"
#include "vcierrors.h"

#include <canbus/canbusconfig.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vci.h>

namespace {
// Upper limit of frames taken from one channel per turn. It also sizes the arrays in run(), so the
// two must change together.
constexpr int kBatch = 100;

// Turns an error code into words: the general text first, replaced by the more exact configuration
// error if resolving the same device index yields one.
QString why(quint32 type, quint32 index, quint32 code)
{
    QString text = vcierrors::text(code, false);
    // The canbus module's settings are read here as the module reads them, to name the file
    // and line, the plugin or the interface.
    if (type == VCI_DEV_CANBUS && (code & (VCI_ERR_CONFIG | VCI_ERR_PLUGIN | VCI_ERR_NO_DEVICE))) {
        // The address of VCI_OpenDevice locates the library that provides it, and the settings are
        // looked up relative to that folder.
        const canbus::DeviceConfig c = canbus::resolveDevice(
            index, canbus::libraryFolderOf(reinterpret_cast<const void *>(&VCI_OpenDevice)) +
                       QStringLiteral("/kerneldlls"));
        if (!c.errorText.isEmpty()) text = c.errorText;
    }
    return text.isEmpty() ? QStringLiteral("no reason given") : text;
}
} // namespace

DumpSession::DumpSession(const DumpOptions &options) : m_options(options) {}

// Leaves the channel list filled in and each listed channel started. On failure it returns with
// the device possibly still open, so the caller must call closeDevice() either way.
bool DumpSession::openDevice(QTextStream &err)
{
    const quint32 type = m_options.deviceType;
    const quint32 index = m_options.deviceIndex;
    if (VCI_OpenDevice(type, index, 0) != 1) {
        // No channel is set up yet, so the error is read for the device as a whole.
        const quint32 code = vcierrors::read(type, index, VCI_DEVICE_CHANNEL).code;
        err << "trellmon-dump: cannot open device type " << type << " index " << index << ": "
            << why(type, index, code) << "\n";
        return false;
    }
    // Set before the checks below, so that a later failure still gets the device closed.
    m_open = true;
    // A type without a fixed channel count says how many channels it has.
    int count = DevCan::channelsOfType(type);
    if (count < 0) {
        VCI_BOARD_INFO info{};
        // A failed board query becomes 0 and so ends in the same refusal as an impossible count.
        // The upper bound of 4 matches the size of the per-channel counters in run().
        count = VCI_ReadBoardInfo(type, index, &info) == 1 ? info.ChannelCount : 0;
        if (count < 1 || count > 4) {
            err << "trellmon-dump: device type " << type << " index " << index
                << " does not say how many channels "
                << "it has\n";
            return false;
        }
    }
    if (m_options.channels.isEmpty()) {
        for (int ch = 0; ch < count; ++ch)
            m_options.channels.append(ch);
    } else if (m_options.channels.last() >= count) {
        // Looking at the last entry is enough because the list is ascending: with 2 channels, a
        // request for 0,2 is refused as "has channels 0..1, not 2".
        err << "trellmon-dump: device type " << type << " index " << index << " has channels 0.." << count - 1
            << ", not " << m_options.channels.last() << "\n";
        return false;
    }
    if (type == VCI_DEV_CANBUS) {
        const canbus::DeviceConfig c = canbus::resolveDevice(
            index, canbus::libraryFolderOf(reinterpret_cast<const void *>(&VCI_OpenDevice)) +
                       QStringLiteral("/kerneldlls"));
        // A virtual bus's interface is a URL ending in its name ("tcp://host:port/can1").
        if (c.ok())
            for (const QString &interface : c.interfaces)
                m_channelNames << (interface.contains(QLatin1String("://"))
                                       ? interface.section(QLatin1Char('/'), -1)
                                       : interface);
    }
    for (int ch : m_options.channels) {
        VCI_INIT_CONFIG c{};
        // With all mask bits set the acceptance code is not compared, so frames of any id pass.
        c.AccCode = 0;
        c.MaskCode = 0xFFFFFFFF;
        c.Filter = 1;
        c.BTR0 = m_options.btr0;
        c.BTR1 = m_options.btr1;
        c.Mode = m_options.listenOnly ? 1 : 0;
        if (VCI_InitCAN(type, index, quint32(ch), &c) != 1) {
            err << "trellmon-dump: cannot set up channel " << ch << ": "
                << why(type, index, vcierrors::read(type, index, quint32(ch)).code) << "\n";
            return false;
        }
        const vcierrors::Reading after = vcierrors::read(type, index, quint32(ch));
        // Only a warning: the channel is started all the same, at the rate its interface keeps.
        if (m_options.rateGiven && (after.code & VCI_ERR_BITRATE_NOT_SET))
            err << "trellmon-dump: channel " << ch << ": " << vcierrors::text(VCI_ERR_BITRATE_NOT_SET, false)
                << "\n";
        if (VCI_StartCAN(type, index, quint32(ch)) != 1) {
            err << "trellmon-dump: cannot start channel " << ch << ": "
                << why(type, index, vcierrors::read(type, index, quint32(ch)).code) << "\n";
            return false;
        }
    }
    return true;
}

// Resets the channels, then closes the device. Does nothing unless the device is open, so failure
// paths can call it without knowing how far opening got.
void DumpSession::closeDevice()
{
    if (!m_open) return;
    for (int ch : m_options.channels)
        VCI_ResetCAN(m_options.deviceType, m_options.deviceIndex, quint32(ch));
    VCI_CloseDevice(m_options.deviceType, m_options.deviceIndex);
    m_open = false;
}

// Returns true at once for standard output, a missing file or anything but a FIFO, leaving run()
// to start the recorder. For a FIFO it starts the recorder itself once a reader is there.
bool DumpSession::waitForFifoReader(QTextStream &err)
{
    struct stat st = {};
    if (m_options.file == QLatin1String("-") || ::stat(m_options.file.toLocal8Bit().constData(), &st) != 0 ||
        !S_ISFIFO(st.st_mode))
        return true;
    // Opening a FIFO for writing blocks until a reader comes, deaf to Ctrl+C; a non-blocking
    // open says whether one is there, and is tried until one is or a stop comes.
    bool told = false;
    while (!stopsignal::requested()) {
        const int fd = ::open(m_options.file.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // This descriptor is held until startRecording() returns, so the FIFO has a writer
        // throughout the handover.
        if (fd >= 0) {
            // The reader stays while the recorder opens the FIFO again, blocking no more.
            const bool ok = m_recorder.startRecording(m_options.file, m_options.format, logWallClockUs(),
                                                      m_options.channels.last() + 1, m_channelNames);
            ::close(fd);
            if (!ok)
                err << "trellmon-dump: cannot write " << m_options.file << ": " << m_recorder.errorString()
                    << "\n";
            return ok;
        }
        // ENXIO is how a FIFO without a reader answers a non-blocking open for writing. Other
        // errors will not pass by waiting, so they end the run.
        if (errno != ENXIO) {
            err << "trellmon-dump: cannot write " << m_options.file << ": " << strerror(errno) << "\n";
            return false;
        }
        if (!told && !m_options.quiet) {
            err << "trellmon-dump: waiting for a reader of " << m_options.file << "\n";
            err.flush();
            told = true;
        }
        // Bounds the delay before a stop request or a new reader is noticed to about 50 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    err << "trellmon-dump: stopped while waiting for a reader of " << m_options.file << "\n";
    return false;
}

// Finishes the recording on the calling thread while a second thread keeps the time. If the bound
// passes first, the process exits with status 1 from that thread and this function never returns.
bool DumpSession::stopRecordingWithin(int ms)
{
    // A writer blocked on a full pipe cannot be interrupted; past the bound the process leaves
    // without it (the device is closed already) rather than hang.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        // The predicate covers a recording that finishes before this wait begins, when the
        // notification has no one to wake.
        if (!cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done; })) {
            const QByteArray msg = "trellmon-dump: the output takes no more data; " +
                                   m_options.file.toLocal8Bit() + " is not complete\n";
            // Written straight to the descriptor, because _exit flushes no stream buffers.
            [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, msg.constData(), size_t(msg.size()));
            ::_exit(1);
        }
    });
    const bool ok = m_recorder.stopRecording();
    {
        // Changing the flag under the mutex keeps the notification from falling between the
        // watchdog's check and its sleep.
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    return ok;
}

// Every path after a successful open passes through closeDevice().
int DumpSession::run(QTextStream &out, QTextStream &err)
{
    using Clock = std::chrono::steady_clock;
    const quint32 type = m_options.deviceType;
    const quint32 index = m_options.deviceIndex;
    // The log itself may be on standard output: then people read everything else on err.
    QTextStream &note = m_options.file == QLatin1String("-") ? err : out;
    m_perChannel.fill(0, 4);
    m_lost.fill(0, 4);

    // Installed before the device is opened, so a stop that arrives during opening is remembered
    // and seen by the first poll.
    stopsignal::install();
    if (!openDevice(err)) {
        closeDevice();
        return 1;
    }
    if (!waitForFifoReader(err)) {
        closeDevice();
        return 1;
    }
    // Already recording if the output is a FIFO; starting again here would open it twice.
    if (!m_recorder.isRecording() &&
        !m_recorder.startRecording(m_options.file, m_options.format, logWallClockUs(),
                                   m_options.channels.last() + 1, m_channelNames)) {
        err << "trellmon-dump: cannot write " << m_options.file << ": " << m_recorder.errorString() << "\n";
        closeDevice();
        return 1;
    }
    if (!m_options.quiet) {
        note << "Recording channel" << (m_options.channels.size() > 1 ? "s " : " ");
        for (int i = 0; i < m_options.channels.size(); ++i)
            note << (i ? "," : "") << m_options.channels[i];
        note << " to "
             << (m_options.file == QLatin1String("-") ? QStringLiteral("standard output") : m_options.file)
             << " (" << LogWriter::formatName(m_options.format) << "); Ctrl+C stops.\n";
        note.flush();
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
    int idleWaitMs = 1;
    QString reason;

    // Limits are checked once per pass, before reading, so a time limit can be overrun by one pass
    // and its idle sleep.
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
            // Both an empty queue and the all-ones answer count as nothing to read.
            if (waiting == 0 || waiting == 0xFFFFFFFFu) continue;
            qint64 want = kBatch;
            // Trims the last batch to the limit: with count 250 and 200 frames read, 50 are asked
            // for, not 100.
            if (m_options.count > 0) want = qMin(want, m_options.count - total);
            if (want <= 0) break;
            const quint32 got = VCI_Receive(type, index, quint32(ch), raw, quint32(want), 0);
            // A count above the request is rejected too, which keeps the loops below inside the
            // arrays.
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
        // Probing comes after reading, so waiting frames are fetched before a lost device ends the
        // loop.
        if (now - probedAt >= std::chrono::milliseconds(kProbeEveryMs)) {
            probedAt = now;
            bool gone = false;
            for (int ch : m_options.channels) {
                const vcierrors::Reading r = vcierrors::read(type, index, quint32(ch));
                m_lost[ch] += r.lost;
                gone = gone || r.gone;
            }
            if (gone) {
                reason = vcierrors::text(VCI_ERR_DEVICE_GONE, false);
                status = 1;
                break;
            }
        }
        // Frames wait in the module while this loop sleeps; a quiet bus is asked less often.
        if (any) {
            idleWaitMs = 1;
        } else {
            // Consecutive empty passes sleep 1, 2, 4, 8, then 16 ms; one received batch resets
            // this to 1.
            std::this_thread::sleep_for(std::chrono::milliseconds(idleWaitMs));
            idleWaitMs = qMin(idleWaitMs * 2, kLongestIdleWaitMs);
        }
    }
    // The last words of the device: what it lost since the last probe.
    for (int ch : m_options.channels)
        m_lost[ch] += vcierrors::read(type, index, quint32(ch)).lost;

    closeDevice();
    // The stop call must stay the left operand: the recording has to be finished even after an
    // earlier failure, whose reason and status are then kept.
    if (!stopRecordingWithin(kStopBoundMs) && status == 0) {
        reason = QStringLiteral("writing %1 failed: %2").arg(m_options.file, m_recorder.errorString());
        status = 1;
    }
    if (!reason.isEmpty()) err << "trellmon-dump: " << reason << "\n";
    err.flush();
    printSummary(note);
    return status;
}

// Needs the recorder stopped, so that its counts are final. Dropped frames reached the recorder
// but not the file: 1000 received and 990 written gives 10. Lost frames never reached this
// program.
void DumpSession::printSummary(QTextStream &out)
{
    const qint64 written = m_recorder.framesWritten();
    const qint64 read = m_recorder.framesReceived();
    qint64 lost = 0;
    out << "Frames written: " << written << " (" << m_recorder.bytesWritten() << " bytes)\n";
    for (int ch : m_options.channels) {
        out << "  channel " << ch;
        // The name list is empty for device types without interface names.
        if (ch < m_channelNames.size()) out << " (" << m_channelNames.at(ch) << ")";
        out << ": " << m_recorder.framesWritten(ch) << " written of " << m_perChannel[ch] << " read, "
            << m_lost[ch] << " lost before they were read\n";
        lost += m_lost[ch];
    }
    out << "Frames dropped: " << (read - written) << "\n";
    out << "Frames lost: " << lost << "\n";
    out.flush();
}
