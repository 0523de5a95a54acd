// Receive cost of the whole program: the real main window with its channel windows and status
// bar (offscreen), a two-channel adapter opened through the open-device dialog as a user opens
// it, and the emulator in a child process sending a paced stream with sequence numbers.
// Prints the process's CPU per frame, the GUI thread's share, frames lost and memory.
//   bench_gui_receive [seconds] [rate] [dbc]
//     rate "bus" (default): 100 % bus load at 1 Mbit/s on each channel (the emulator's paced
//     profile, each channel on a bus of its own); a number: that many frames/s across both
//     channels, paced by this program's own ticker in the emulator's process.
//     dbc: both channels decode with the demo DBC plus the paced frames' own message (8 signals
//     each), in watch mode with the signal tree showing.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "channel/uimdichildcangen.h"
#include "coremetatypes.h"
#include "dbclist.h"
#include "devcan.h"
#include "hostlinksim/bus.h"
#include "hostlinksim/simulator.h"
#include "signals/uisignalpanel.h"
#include "trellmon.h"
#include "trellmonresources.h"
#include "uimdiarea.h"
#include "uistatusbar.h"
#include "ulbuffer.h"

namespace {

using Clock = std::chrono::steady_clock;

double processCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double threadCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// The emulator in a child process, so that this process's figures are the program's alone.
// Commands on a pipe: 't' traffic on, 's' traffic off; closing the pipe unplugs and ends it.
class Emulator
{
public:
    Emulator(const std::string &root, double rate) // rate 0: the paced profile at 100 %
    {
        int control[2];
        if (pipe(control) != 0) std::exit(1);
        m_pid = fork();
        if (m_pid == 0) {
            close(control[1]);
            run(root, rate, control[0]);
            _exit(0);
        }
        close(control[0]);
        m_control = control[1];
    }
    ~Emulator()
    {
        close(m_control);
        int status;
        waitpid(m_pid, &status, 0);
    }
    void command(char c) { (void)!write(m_control, &c, 1); }

private:
    static void run(const std::string &root, double rate, int control)
    {
        hostlinksim::Simulator sim(root);
        hostlinksim::AdapterConfig config;
        config.sharedBus = false;
        hostlinksim::Adapter &adapter = sim.plug(config);
        std::atomic<bool> on{false}, quit{false};
        std::thread ticker;
        if (rate > 0) {
            ticker = std::thread([&] {
                double credit[2] = {0, 0};
                uint32_t seq[2] = {0, 0};
                auto last = Clock::now();
                while (!quit) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    const auto now = Clock::now();
                    const double dt = std::chrono::duration<double>(now - last).count();
                    last = now;
                    for (int ch = 0; ch < 2; ++ch) {
                        if (!on || !adapter.channelState(ch).started) {
                            credit[ch] = 0;
                            continue;
                        }
                        credit[ch] = std::min(credit[ch] + rate / 2 * dt, rate / 2 * 0.1);
                        hostlinksim::BusFrame f;
                        f.id = 0x200 + uint32_t(ch);
                        f.dataLen = 8;
                        for (; credit[ch] >= 1.0; credit[ch] -= 1.0) {
                            const uint32_t s = seq[ch]++;
                            std::memcpy(f.data.data(), &s, 4);
                            adapter.busFrame(ch, f);
                        }
                    }
                }
            });
        }
        char c;
        while (read(control, &c, 1) == 1) {
            if (rate > 0)
                on = c == 't';
            else
                adapter.setProfile(c == 't' ? hostlinksim::Profile::Paced : hostlinksim::Profile::Quiet,
                                   100.0);
        }
        quit = true;
        if (ticker.joinable()) ticker.join();
    }

    pid_t m_pid = -1;
    int m_control = -1;
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Opens the adapter as a user does: Open, model "HOSTLINK-2I", index 0, 1000 kbps on both
// channel pages, Ok.
bool openAsUser(Trellmon &window)
{
    QTimer::singleShot(200, [] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d) return;
        auto *select = d->findChild<QComboBox *>(QStringLiteral("m_ctrlDevSelect"));
        select->setCurrentIndex(select->findText(QStringLiteral("HOSTLINK-2I")));
        d->findChild<QComboBox *>(QStringLiteral("m_ctrlDevIndex"))->setCurrentIndex(0);
        for (QComboBox *rate : d->findChildren<QComboBox *>(QStringLiteral("m_ctrlBaudrate")))
            rate->setCurrentIndex(rate->findText(QStringLiteral("1000kbps")));
        d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    });
    window.findChild<QAction *>(QStringLiteral("actOpen"))->trigger();
    return DevCan::instance().isOpen();
}

// The demo DBC with a message for the paced frames of each channel (0x200, 0x201): a 32-bit
// sequence number and seven more signals over its bytes, little- and big-endian, signed, a
// value table.
QString writeBenchDbc(const QString &dir)
{
    QFile demo(QStringLiteral(TRELLMON_DEMO_DBC));
    if (!demo.open(QIODevice::ReadOnly)) return QString();
    QByteArray text = demo.readAll();
    for (int ch = 0; ch < 2; ++ch) {
        const QByteArray id = QByteArray::number(0x200 + ch);
        text += "\nBO_ " + id + " PACED_" + QByteArray::number(ch) +
                ": 8 ENGINE\n"
                " SG_ Sequence : 0|32@1+ (1,0) [0|4294967295] \"\" ANALYSER\n"
                " SG_ SeqLow : 0|8@1+ (1,0) [0|255] \"\" ANALYSER\n"
                " SG_ SeqVolt : 8|8@1+ (0.5,0) [0|127.5] \"V\" ANALYSER\n"
                " SG_ SeqSpeed : 23|16@0+ (0.01,0) [0|655.35] \"km/h\" ANALYSER\n"
                " SG_ SeqState : 24|4@1+ (1,0) [0|15] \"\" ANALYSER\n"
                " SG_ Temp : 32|8@1- (1,-40) [-168|87] \"degC\" ANALYSER\n"
                " SG_ Level : 40|8@1+ (0.4,0) [0|102] \"%\" ANALYSER\n"
                " SG_ Flow : 48|16@1+ (0.1,0) [0|6553.5] \"l/h\" ANALYSER\n"
                "VAL_ " +
                id + " SeqState 0 \"Idle\" 1 \"Run\" 2 \"Stop\" ;\n";
    }
    const QString path = dir + QStringLiteral("/bench.dbc");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) return QString();
    return path;
}

// CPU seconds of every thread of this process, by thread id, with the thread's name. The
// scheduler's own count in nanoseconds, not the clock ticks of stat, which are too coarse for
// threads that use a few milliseconds a second.
QMap<QString, QPair<QString, double>> threadTimes()
{
    QMap<QString, QPair<QString, double>> out;
    for (const QString &tid :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        QFile sched(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
        if (!comm.open(QIODevice::ReadOnly) || !sched.open(QIODevice::ReadOnly)) continue;
        const double seconds = double(sched.readAll().split(' ').first().toLongLong()) / 1e9;
        out.insert(tid, {QString::fromLatin1(comm.readAll().trimmed()), seconds});
    }
    return out;
}

struct Sample
{
    double wall, cpu, gui;
    long long frames;
};

Sample sample()
{
    long long frames = 0;
    for (int ch = 0; ch < 2; ++ch)
        frames += UlBuffer::instance(ch).frames();
    return {std::chrono::duration<double>(Clock::now().time_since_epoch()).count(), processCpu(), threadCpu(),
            frames};
}

// Frames missing by sequence number: the stored frames must be consecutive, and the number of
// frames the buffer was offered must match the newest sequence number.
long long lostFrames(int ch)
{
    UlBuffer &b = UlBuffer::instance(ch);
    UlCanObj o{};
    long long gaps = 0;
    uint32_t prev = 0, last = 0;
    for (int i = 0; i < b.count(); ++i) {
        if (!b.getObj(i, o)) break;
        std::memcpy(&last, o.frame.Data, 4);
        if (i > 0 && last != prev + 1) gaps += (long long)(uint32_t)(last - prev - 1);
        prev = last;
    }
    const long long offered = b.frames();
    return std::max(gaps, (long long)last + 1 - offered);
}

// Mean bus bits of the frames a channel stored, stuff bits included (they depend on the data,
// here the sequence numbers): what 100 % bus load means in frames per second.
double meanFrameBits(int ch)
{
    UlBuffer &b = UlBuffer::instance(ch);
    UlCanObj o{};
    double bits = 0;
    int n = 0;
    for (int i = 0; i < b.count() && b.getObj(i, o); ++i, ++n) {
        hostlinksim::BusFrame f;
        f.id = o.frame.ID;
        f.extended = o.frame.ExternFlag;
        f.remote = o.frame.RemoteFlag;
        f.dataLen = o.frame.DataLen;
        std::memcpy(f.data.data(), o.frame.Data, 8);
        bits += hostlinksim::frameBits(f);
    }
    return n ? bits / n : 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const bool bus = argc <= 2 || std::strcmp(argv[2], "bus") == 0;
    const double rate = bus ? 0.0 : std::atof(argv[2]);
    const bool withDbc = argc > 3 && std::strcmp(argv[3], "dbc") == 0;

    // The emulator goes first: fork before this process starts any thread.
    char tmpl[] = "/tmp/trellmon-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string root = tmpl;
    setenv("HOSTLINK_DEVICE_ROOT", root.c_str(), 1);
    auto emulator = std::make_unique<Emulator>(root, rate);

    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    initTrellmonResources();
    QApplication app(argc, argv);
    registerCoreMetaTypes();

    int code = 0;
    if (withDbc) {
        const QString dbcPath = writeBenchDbc(config.path());
        for (int ch = 0; ch < 2; ++ch)
            if (dbcPath.isEmpty() || !DbcList::channel(ch)->setFiles({dbcPath}).isEmpty()) {
                std::printf("could not load the bench DBC\n");
                return 1;
            }
    }
    {
        Trellmon window;
        window.show();
        wait(300);
        if (!openAsUser(window)) {
            std::printf("could not open the emulated adapter\n");
            code = 1;
        } else {
            const QList<QMdiSubWindow *> subs = window.mdiArea()->subWindowList();
            std::printf(
                "%s: %lld channel windows, status bar %s, %d s measured after 2 s\n",
                bus ? "100 % bus load at 1 Mbit/s on two channels"
                    : qPrintable(QStringLiteral("%1 frames/s across two channels").arg(rate, 0, 'f', 0)),
                (long long)subs.size(), window.uiStatusBar()->isVisible() ? "shown" : "hidden", seconds);
            if (withDbc) window.findChild<QAction *>(QStringLiteral("actWatch"))->trigger();
            emulator->command('t');
            wait(2000);
            if (withDbc) {
                int shown = 0;
                for (UiSignalPanel *panel : window.findChildren<UiSignalPanel *>())
                    shown += panel->isVisible() && panel->watchView()->isVisible();
                std::printf("DBC on both channels, watch view with %d signal trees shown\n", shown);
            }
            const auto threadsBefore = threadTimes();
            const Sample a = sample();
            wait(seconds * 1000);
            const Sample b = sample();
            const auto threadsAfter = threadTimes();
            emulator->command('s');
            // Let the program take in what is still queued.
            long long last = -1;
            for (int stable = 0; stable < 10;) {
                wait(50);
                const long long now = sample().frames;
                stable = now == last ? stable + 1 : 0;
                last = now;
            }
            const double frames = double(b.frames - a.frames);
            const double cpu = b.cpu - a.cpu, gui = b.gui - a.gui, wall = b.wall - a.wall;
            const QString shown = window.findChild<QLabel *>(QStringLiteral("statusBarRecvFrames"))->text();
            ulong counted = 0;
            for (QMdiSubWindow *s : subs)
                if (auto *child = qobject_cast<UiMdiChildCanGen *>(s->widget()))
                    if (child == window.currentChannelWindow()) counted = child->recvFrames();
            std::printf("received %.0f frames/s; process CPU %.3f us/frame (%.1f %% of a core), GUI thread "
                        "%.3f us/frame (%.0f %% of the process)\n",
                        frames / wall, cpu * 1e6 / frames, cpu * 100 / wall, gui * 1e6 / frames,
                        cpu > 0 ? gui * 100 / cpu : 0.0);
            const double bits = (meanFrameBits(0) + meanFrameBits(1)) / 2;
            const double target = bus && bits > 0 ? 2e6 / bits : rate;
            if (bus)
                std::printf("frames of %.1f bus bits on average (stuff bits included): 100 %% load is %.0f "
                            "frames/s\n",
                            bits, target);
            if (frames / wall < 0.97 * target)
                std::printf("SHORT: %.0f frames/s received against %.0f paced (a busy machine starved the "
                            "emulator or the program)\n",
                            frames / wall, target);
            std::printf("frames lost (sequence numbers): channel 0 %lld, channel 1 %lld; offered %d and %d; "
                        "status bar shows %s, active channel counted %lu\n",
                        lostFrames(0), lostFrames(1), UlBuffer::instance(0).frames(),
                        UlBuffer::instance(1).frames(), qPrintable(shown), counted);
            QStringList busy;
            for (auto it = threadsAfter.cbegin(); it != threadsAfter.cend(); ++it) {
                const double used = it.value().second - threadsBefore.value(it.key()).second;
                if (used * 1000 / wall >= 0.5) // at least 0.5 ms a second
                    busy << QStringLiteral("%1 %2 us/frame (%3 %)")
                                .arg(it.value().first)
                                .arg(used * 1e6 / frames, 0, 'f', 3)
                                .arg(used * 100 / wall, 0, 'f', 2);
            }
            std::printf("threads using at least 0.05 %% of a core: %s\n",
                        qPrintable(busy.join(QStringLiteral(", "))));
            if (withDbc) {
                for (UiSignalPanel *panel : window.findChildren<UiSignalPanel *>())
                    std::printf("signal panel: %lld frames decoded, %lld not decoded (buffer overrun), %zu "
                                "messages\n",
                                panel->watch().decoded(), panel->watch().missed(),
                                panel->watch().messages().size());
            }
            std::printf("memory: resident %ld KiB, peak %ld KiB\n", statusKb("VmRSS:"), statusKb("VmHWM:"));
            // Other work on the machine makes every wake-up dearer: the figures go with it.
            double load[3] = {0, 0, 0};
            if (getloadavg(load, 3) == 3)
                std::printf("machine load average: %.2f %.2f %.2f on %ld cores\n", load[0], load[1], load[2],
                            sysconf(_SC_NPROCESSORS_ONLN));
            window.closeDevice();
        }
    }
    emulator.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return code;
}
