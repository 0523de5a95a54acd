// Reads and writes log files with tools none of our code is in, for the tests: python-can's
// LogReader and Logger (candump log, ASC, BLF), can-utils' log2asc and asc2log, and tshark
// (PCAP-NG).
#ifndef OUTSIDEREADERS_H
#define OUTSIDEREADERS_H

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace outside {

struct Frame
{
    double time = 0;  // seconds since 1970 UTC (log2asc: since its first frame)
    int channel = -1; // from 0
    quint32 id = 0;
    bool extended = false;
    bool remote = false;
    bool tx = false;
    int len = 0;
    QByteArray data; // empty for a remote frame
};

struct Result
{
    bool ok = false;
    QString error; // what the tool said when it failed
    QList<Frame> frames;
};

inline QString scriptPath()
{
    return QStringLiteral(TRELLMON_LOGREADERS_DIR "/readlog.py");
}

inline bool run(const QString &program, const QStringList &args, QByteArray &out, QString &error)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
        return false;
    }
    out = p.readAllStandardOutput();
    return true;
}

// Frames as readlog.py and writelog.py print them.
inline QList<Frame> pythonFrames(const QByteArray &out)
{
    QList<Frame> frames;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() != 8) continue;
        Frame x;
        x.time = f[0].toDouble();
        x.channel = f[1].toInt();
        x.id = f[2].toUInt();
        x.extended = f[3] == "1";
        x.remote = f[4] == "1";
        x.len = f[5].toInt();
        x.data = f[6] == "-" ? QByteArray() : QByteArray::fromHex(f[6]);
        x.tx = f[7] == "tx";
        if (x.remote) x.data.clear();
        frames.append(x);
    }
    return frames;
}

// python-can's can.LogReader, chosen by the file's suffix.
inline Result pythonCan(const QString &path)
{
    Result r;
    QByteArray out;
    if (!run(QStringLiteral("/usr/bin/python3"), {scriptPath(), path}, out, r.error)) return r;
    r.frames = pythonFrames(out);
    r.ok = true;
    return r;
}

// A file of count frames written by python-can's can.Logger (format from the suffix), with
// error and CAN FD frames among them; the result lists the classic frames it wrote.
inline Result pythonCanWrite(const QString &path, int count)
{
    Result r;
    QByteArray out;
    const QString script = QStringLiteral(TRELLMON_LOGREADERS_DIR "/writelog.py");
    if (!run(QStringLiteral("/usr/bin/python3"), {script, path, QString::number(count)}, out, r.error))
        return r;
    r.frames = pythonFrames(out);
    r.ok = true;
    return r;
}

// can-utils' asc2log over an ASC log: a candump log, written to out.
inline bool asc2log(const QString &path, const QString &out, QString *error)
{
    QByteArray ignored;
    return run(QStringLiteral("asc2log"), {QStringLiteral("-I"), path, QStringLiteral("-O"), out}, ignored,
               *error);
}

// can-utils' log2asc over a candump log; times are seconds since the log's first frame.
inline Result log2asc(const QString &path, const QStringList &interfaces)
{
    Result r;
    QByteArray out;
    if (!run(QStringLiteral("log2asc"), QStringList{QStringLiteral("-I"), path} + interfaces, out, r.error))
        return r;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // "0.000100 1 123 Rx d 2 11 22" / "... 12345678x Tx r 8"
        if (f.size() < 6 || (f[3] != "Rx" && f[3] != "Tx")) continue;
        Frame x;
        x.time = f[0].toDouble();
        x.channel = f[1].toInt() - 1;
        QByteArray id = f[2];
        x.extended = id.endsWith('x');
        if (x.extended) id.chop(1);
        x.id = id.toUInt(nullptr, 16);
        x.tx = f[3] == "Tx";
        x.remote = f[4] == "r";
        x.len = f[5].toInt(nullptr, 16);
        for (int i = 6; i < f.size(); ++i)
            x.data.append(char(f[i].toUInt(nullptr, 16)));
        r.frames.append(x);
    }
    r.ok = true;
    return r;
}

// tshark over a PCAP-NG file: interface, time, identifier, flags, length, data, direction.
inline Result tshark(const QString &path)
{
    Result r;
    QByteArray out;
    const QStringList fields = {QStringLiteral("frame.interface_id"),
                                QStringLiteral("frame.time_epoch"),
                                QStringLiteral("can.id"),
                                QStringLiteral("can.flags.xtd"),
                                QStringLiteral("can.flags.rtr"),
                                QStringLiteral("can.len"),
                                QStringLiteral("data.data"),
                                QStringLiteral("frame.packet_flags_direction")};
    QStringList args = {QStringLiteral("-r"), path,
                        QStringLiteral("-T"), QStringLiteral("fields"),
                        QStringLiteral("-E"), QStringLiteral("separator=;")};
    // Heuristic dissectors would claim some payloads (identifier 0 as network management);
    // the payload is wanted as plain data.
    for (const char *p : {"autosar-nm", "signal_pdu", "ipdum"})
        args << QStringLiteral("--disable-protocol") << QLatin1String(p);
    for (const QString &f : fields)
        args << QStringLiteral("-e") << f;
    if (!run(QStringLiteral("tshark"), args, out, r.error)) return r;
    const auto flag = [](const QByteArray &v) { return v == "1" || v == "True" || v == "true"; };
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(';');
        if (f.size() != 8) continue;
        Frame x;
        x.channel = f[0].toInt();
        x.time = f[1].toDouble();
        x.id = f[2].startsWith("0x") ? f[2].mid(2).toUInt(nullptr, 16) : f[2].toUInt();
        x.extended = flag(f[3]);
        x.remote = flag(f[4]);
        x.len = f[5].toInt();
        x.data = QByteArray::fromHex(QByteArray(f[6]).replace(':', ""));
        x.tx = f[7].toUInt(nullptr, 0) == 2;
        if (x.remote) x.data.clear();
        r.frames.append(x);
    }
    r.ok = true;
    return r;
}

} // namespace outside

#endif
