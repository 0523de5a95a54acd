// Receive through the canbus module against a bare Qt SerialBus reader, in the same run on the
// same virtual bus. A source process (which also serves the bus) sends numbered frames at a
// fixed rate; this process reads them twice: through BusGate and libcanbus with VCI_Receive
// (100 a call, 50 ms wait, as the analyser's receive thread does), and with a QCanBusDevice
// of its own. Prints frames/s, CPU per frame of each path and frames lost.
//
//   bench_canbus_receive [rate frames/s, default 8000] [seconds, default 5]
#include "vci.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace {

QString busUrl(quint16 port)
{
    return QStringLiteral("tcp://127.0.0.1:%1/can0").arg(port);
}

// The source: serves the bus, waits for "go" on stdin, sends rate frames/s for the given time
// (catching up on timer lateness, so the pace is fixed), then prints how many it sent.
int runSource(quint16 port, int rate, int seconds)
{
    std::unique_ptr<QCanBusDevice> dev(
        QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), busUrl(port)));
    if (!dev || !dev->connectDevice()) return 2;
    QTimer::singleShot(0, [] { std::printf("ready\n"), std::fflush(stdout); });
    std::thread waitGo([] {
        char line[16];
        if (!std::fgets(line, sizeof line, stdin)) return;
        QMetaObject::invokeMethod(qApp, [] { qApp->setProperty("go", true); });
    });
    waitGo.detach();
    const qint64 total = qint64(rate) * seconds;
    qint64 sent = 0;
    QElapsedTimer clock;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!qApp->property("go").toBool()) return;
        if (!clock.isValid()) clock.start();
        const qint64 due = std::min(total, clock.nsecsElapsed() * rate / 1000000000);
        for (; sent < due; ++sent) {
            const quint32 seq = quint32(sent);
            QCanBusFrame f(0x100,
                           QByteArray(reinterpret_cast<const char *>(&seq), 4) + QByteArray(4, '\x55'));
            dev->writeFrame(f);
        }
        if (sent == total) {
            tick.stop();
            // Let the socket drain before leaving.
            QTimer::singleShot(500, [&] {
                std::printf("sent %lld in %.3f s\n", sent, clock.nsecsElapsed() / 1e9);
                std::fflush(stdout);
                qApp->quit();
            });
        }
    });
    tick.start(1);
    return QCoreApplication::exec();
}

// CPU time a thread of this process has used, in ns (from the scheduler's statistics).
qint64 threadCpuNs(pid_t tid)
{
    QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().split(' ').value(0).toLongLong();
}

// The tids of this process's threads with the given name.
QList<pid_t> threadsNamed(const QByteArray &name)
{
    QList<pid_t> tids;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(t + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) tids.append(t.toInt());
    }
    return tids;
}

struct Count
{
    std::atomic<quint64> frames{0};
    std::atomic<quint64> lost{0};
    std::atomic<quint64> disorder{0};
    quint32 expect = 0;
    bool have = false;

    void seen(quint32 seq)
    {
        if (have && seq != expect) {
            if (seq > expect)
                lost += seq - expect;
            else
                ++disorder;
        }
        have = true;
        expect = seq + 1;
        ++frames;
    }
};

// The bare reader: a QCanBusDevice in a thread of its own.
class BareReader : public QThread
{
public:
    BareReader(quint16 port, Count &count) : m_port(port), m_count(count)
    {
        setObjectName(QStringLiteral("bare-reader"));
    }
    std::atomic<bool> connected{false};

protected:
    void run() override
    {
        std::unique_ptr<QCanBusDevice> dev(
            QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), busUrl(m_port)));
        QObject::connect(dev.get(), &QCanBusDevice::framesReceived, [&] {
            for (const QCanBusFrame &f : dev->readAllFrames()) {
                const QByteArray payload = f.payload();
                if (payload.size() < 4) continue;
                quint32 seq;
                std::memcpy(&seq, payload.constData(), 4);
                m_count.seen(seq);
            }
        });
        QObject::connect(dev.get(), &QCanBusDevice::stateChanged, [&](QCanBusDevice::CanBusDeviceState s) {
            connected = s == QCanBusDevice::ConnectedState;
        });
        dev->connectDevice();
        exec();
        dev->disconnectDevice();
    }

private:
    quint16 m_port;
    Count &m_count;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--source"))
        return runSource(quint16(args.value(2).toUInt()), args.value(3).toInt(), args.value(4).toInt());
    const int rate = args.size() > 1 ? args.value(1).toInt() : 8000;
    const int seconds = args.size() > 2 ? args.value(2).toInt() : 5;

    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();

    QProcess source;
    source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    source.start(app.applicationFilePath(), {QStringLiteral("--source"), QString::number(port),
                                             QString::number(rate), QString::number(seconds)});
    if (!source.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the source did not start\n");
        return 1;
    }
    source.readAll();

    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("canbus.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[DEVICE0]\nPLUGIN=virtualcan\nCHANNEL0=%1\n").arg(busUrl(port)).toUtf8());
    ini.close();
    qputenv("TRELLMON_CANBUS_INI", ini.fileName().toLocal8Bit());

    VCI_INIT_CONFIG cfg{};
    cfg.MaskCode = 0xFFFFFFFF;
    cfg.Filter = 1;
    cfg.BTR1 = 0x14;
    if (VCI_OpenDevice(VCI_DEV_CANBUS, 0, 0) != 1 || VCI_InitCAN(VCI_DEV_CANBUS, 0, 0, &cfg) != 1 ||
        VCI_StartCAN(VCI_DEV_CANBUS, 0, 0) != 1) {
        std::fprintf(stderr, "the canbus device did not open\n");
        return 1;
    }
    Count viaModule, bare;
    std::atomic<bool> stop{false};
    std::thread vciReader([&] {
        pthread_setname_np(pthread_self(), "vci-reader");
        VCI_CAN_OBJ buf[100];
        while (!stop.load(std::memory_order_relaxed)) {
            if (VCI_GetReceiveNum(VCI_DEV_CANBUS, 0, 0) == 0) {
                // As the analyser: a short pause when nothing waits.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const uint32_t n = VCI_Receive(VCI_DEV_CANBUS, 0, 0, buf, 100, 50);
            for (uint32_t i = 0; i < n; ++i) {
                quint32 seq;
                std::memcpy(&seq, buf[i].Data, 4);
                viaModule.seen(seq);
            }
        }
    });
    BareReader bareReader(port, bare);
    bareReader.start();
    QElapsedTimer wait;
    wait.start();
    while (!bareReader.connected && wait.elapsed() < 5000)
        QThread::msleep(5);
    QThread::msleep(300); // both registered on the bus

    const QList<pid_t> busThreads = threadsNamed("canbus"), callerThreads = threadsNamed("vci-reader");
    const QList<pid_t> moduleThreads = busThreads + callerThreads;
    const QList<pid_t> bareThreads = threadsNamed("bare-reader");
    auto cpu = [](const QList<pid_t> &tids) {
        qint64 ns = 0;
        for (pid_t t : tids)
            ns += threadCpuNs(t);
        return ns;
    };
    const qint64 moduleCpu0 = cpu(moduleThreads), bareCpu0 = cpu(bareThreads), busCpu0 = cpu(busThreads);
    QElapsedTimer run;
    run.start();
    source.write("go\n");
    source.waitForBytesWritten();
    source.waitForFinished(seconds * 1000 + 30000);
    const QByteArray report = source.readAll().trimmed();
    const qint64 total = qint64(rate) * seconds;
    // Drain: up to 3 s for the readers to catch up with what was sent.
    QElapsedTimer drain;
    drain.start();
    while ((viaModule.frames < quint64(total) || bare.frames < quint64(total)) && drain.elapsed() < 3000)
        QThread::msleep(10);
    const double secs = run.nsecsElapsed() / 1e9;
    const qint64 moduleCpu = cpu(moduleThreads) - moduleCpu0, bareCpu = cpu(bareThreads) - bareCpu0;
    const qint64 busCpu = cpu(busThreads) - busCpu0;
    stop = true;
    vciReader.join();
    bareReader.quit();
    bareReader.wait();
    VCI_CloseDevice(VCI_DEV_CANBUS, 0);

    auto line = [&](const char *name, const Count &c, qint64 cpuNs) {
        const quint64 got = c.frames;
        std::printf(
            "%-18s %9llu frames  %8.0f frames/s  %7.0f ns CPU/frame  lost %llu  (missing at end %lld, out of "
            "order %llu)\n",
            name, static_cast<unsigned long long>(got), got / secs, got ? double(cpuNs) / got : 0.0,
            static_cast<unsigned long long>(c.lost.load()), static_cast<long long>(total - qint64(got)),
            static_cast<unsigned long long>(c.disorder.load()));
    };
    std::printf("source: %s (asked %d frames/s for %d s)\n", report.constData(), rate, seconds);
    line("bare QCanBusDevice", bare, bareCpu);
    line("canbus module", viaModule, moduleCpu);
    if (bare.frames && viaModule.frames) {
        const double b = double(bareCpu) / bare.frames, m = double(moduleCpu) / viaModule.frames;
        std::printf("module CPU per frame: %+.1f %% against the bare reader (threads: canbus + vci-reader vs "
                    "bare-reader)\n",
                    100.0 * (m - b) / b);
        std::printf(
            "  of which the module's bus thread %.0f ns/frame, the caller's receive loop %.0f ns/frame\n",
            double(busCpu) / viaModule.frames, double(moduleCpu - busCpu) / viaModule.frames);
    }
    return 0;
}
