/*
 * Turns the command line of a CAN recording tool into checked settings: device, channels, bit rate
 * registers, limits, output file and log format. DumpOptions::parse() declares the options, builds
 * the help text, then checks the values one after another and stops at the first bad one, leaving
 * a message in error and returning Error. Numbers for the device and its channels go through
 * parseUInt(), and the rate goes through parseBitRate(), which reduces every accepted spelling to
 * the two timing register bytes. No device is opened here; the caller acts on the returned Result.
 */
#include "dumpoptions.h"

#include "devcan.h"

#include <sja1000/sja1000.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

namespace {
const char *const kExamples =
    "Examples:\n"
    "  trellmon-dump capture.log\n"
    "      record channels 0 and 1 of the first two-channel USB adapter at 500 kbit/s,\n"
    "      as a candump log, until Ctrl+C\n"
    "  trellmon-dump -b 1M -c 0 -d 600 bench.blf\n"
    "      channel 0 at 1 Mbit/s, ten minutes, as BLF\n"
    "  trellmon-dump -b 00:1C -n 100000 --format asc run1.txt\n"
    "      BTR0 0x00, BTR1 0x1C; stop after 100,000 frames; ASC whatever the name\n"
    "  trellmon-dump -t 3 -i 1 --listen-only trace.pcapng\n"
    "      second one-channel adapter, listen-only, for Wireshark\n"
    "  trellmon-dump -t 22 -f candump - | grep ' 18FEF1'\n"
    "      every interface of the first Qt SerialBus device, as text to a pipe\n";

// The most channels a device of any type has; a type whose count only the device knows is
// checked against it once open.
constexpr int kMostChannels = 4;

// Base 0 lets the prefix choose the radix: "16" and "0x10" both give 16, while a leading zero
// means octal, so "010" gives 8. Empty text fails, and on failure *out keeps its old value.
bool parseUInt(const QString &text, quint32 max, quint32 *out)
{
    bool ok = false;
    const qulonglong v = text.trimmed().toULongLong(&ok, 0);
    // The range is checked on the 64-bit value, before narrowing; otherwise 4294967296 would wrap
    // to 0 and pass.
    if (!ok || v > max) return false;
    *out = quint32(v);
    return true;
}
} // namespace

// Tries three spellings in turn: a register pair, a four-digit register word, then a rate name
// looked up in sja1000::kNamedBitRates. Both outputs are written only on success.
bool parseBitRate(const QString &text, quint8 *btr0, quint8 *btr1)
{
    // The patterns below list lower-case letters only, so "1M" and "00:1C" match because of this
    // step.
    const QString t = text.trimmed().toLower();
    // Registers: "00:1c", "0x00:0x1c", "0x001c".
    static const QRegularExpression pair(
        QStringLiteral("^(?:0x)?([0-9a-f]{1,2})[:/,](?:0x)?([0-9a-f]{1,2})$"));
    // The 0x prefix and all four digits are required here, so a bare "001c" is not taken as
    // registers.
    static const QRegularExpression word(QStringLiteral("^0x([0-9a-f]{4})$"));
    QRegularExpressionMatch m = pair.match(t);
    if (m.hasMatch()) {
        *btr0 = quint8(m.captured(1).toUInt(nullptr, 16));
        *btr1 = quint8(m.captured(2).toUInt(nullptr, 16));
        return true;
    }
    m = word.match(t);
    if (m.hasMatch()) {
        // The high byte is BTR0 and the low byte BTR1: "0x001c" gives 0x00 and 0x1C.
        const uint v = m.captured(1).toUInt(nullptr, 16);
        *btr0 = quint8(v >> 8);
        *btr1 = quint8(v);
        return true;
    }
    // Rate names: the dialog's ("125kbps") and their short forms ("125k", "1m").
    static const QRegularExpression rate(QStringLiteral("^([0-9]+)\\s*(k|m)(?:bps|bit/s|bit)?$"));
    m = rate.match(t);
    if (!m.hasMatch()) return false;
    // Brings both units to kbit/s: "1m" becomes 1000 and is then looked up as "1000kbps", "125k"
    // as "125kbps".
    const uint kbps = m.captured(1).toUInt() * (m.captured(2) == QLatin1String("m") ? 1000 : 1);
    for (const sja1000::NamedBitRate &r : sja1000::kNamedBitRates) {
        if (QString::fromLatin1(r.text) == QStringLiteral("%1kbps").arg(kbps)) {
            *btr0 = r.btr0;
            *btr1 = r.btr1;
            return true;
        }
    }
    // A well-formed rate that is not in the table ends here too; no register values are calculated
    // for it.
    return false;
}

// The list must begin with the program name, as QCommandLineParser::parse() skips its first entry.
// Fields checked before an error keep their new values, so the settings are complete only when Run
// is returned.
DumpOptions::Result DumpOptions::parse(const QStringList &arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Records the frames of CAN channels to a log file, through BusGate, until interrupted\n"
        "(Ctrl+C, SIGTERM) or a limit is reached; then prints the frames written, in all and per\n"
        "channel, and the frames dropped."));
    p.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("The log file to write (created or replaced); - for standard output "
                       "(candump unless --format names asc or csv)."));
    const QCommandLineOption typeOpt({"t", "type"},
                                     "Device type (default 4: USB adapter, two channels; 3: one).", "n", "4");
    const QCommandLineOption indexOpt({"i", "index"}, "Device index (default 0).", "n", "0");
    const QCommandLineOption channelsOpt(
        {"c", "channels"}, "Channels to record, comma-separated from 0 (default: all the device has).",
        "list");
    QStringList names;
    // Dropping the last three characters turns "125kbps" into "125k" for the help.
    for (const sja1000::NamedBitRate &r : sja1000::kNamedBitRates)
        names << QString::fromLatin1(r.text).chopped(3);
    const QCommandLineOption rateOpt({"b", "bitrate"},
                                     "Bit rate: a rate name (" + names.join(", ") +
                                         ", with or without kbps; 1M for 1000k) or the timing registers "
                                         "BTR0:BTR1 in hex, e.g. 00:1C (default 500k).",
                                     "rate", "500k");
    const QCommandLineOption listenOpt("listen-only",
                                       "Open the channels listen-only (nothing is acknowledged).");
    const QCommandLineOption formatOpt({"f", "format"},
                                       "File format: candump, asc, blf, pcapng or csv (default: from the "
                                       "file name's suffix .log, .asc, .blf, .pcapng or .csv).",
                                       "format");
    const QCommandLineOption durationOpt({"d", "duration"}, "Stop after this many seconds.", "seconds");
    const QCommandLineOption countOpt({"n", "count"}, "Stop after this many frames in all.", "frames");
    const QCommandLineOption quietOpt({"q", "quiet"}, "Print only the summary at the end.");
    p.addOptions(
        {typeOpt, indexOpt, channelsOpt, rateOpt, listenOpt, formatOpt, durationOpt, countOpt, quietOpt});
    const QCommandLineOption helpOpt = p.addHelpOption();
    const QCommandLineOption versionOpt = p.addVersionOption();
    // Built once every option is registered, so that all are listed, and before parsing, so that
    // it is filled in for an Error result as well.
    helpText = p.helpText() + QLatin1Char('\n') + QLatin1String(kExamples);

    // Unlike process(), parse() neither prints nor exits; the caller decides what to do with the
    // result.
    if (!p.parse(arguments)) {
        error = p.errorText();
        return Error;
    }
    // Help and version come before the value checks, so they work even beside a bad device type.
    // An unknown option has already failed above.
    if (p.isSet(helpOpt)) return Help;
    if (p.isSet(versionOpt)) return Version;

    // An option that is not given yields its declared default, so "4" passes through the same
    // check as typed text.
    if (!parseUInt(p.value(typeOpt), 0xFFFF, &deviceType) || deviceType == 0) {
        error = QStringLiteral("invalid device type '%1'").arg(p.value(typeOpt));
        return Error;
    }
    if (!parseUInt(p.value(indexOpt), 255, &deviceIndex)) {
        error = QStringLiteral("invalid device index '%1'").arg(p.value(indexOpt));
        return Error;
    }
    const int known = DevCan::channelsOfType(deviceType);
    const int available = known > 0 ? known : kMostChannels;
    channels.clear();
    if (p.isSet(channelsOpt)) {
        for (const QString &c : p.value(channelsOpt).split(QLatin1Char(','))) {
            quint32 ch = 0;
            // The limit is the highest channel number: with two channels it is 1, so "2" is
            // refused. An empty item, as in "0,,1", is refused as well.
            if (!parseUInt(c, quint32(available - 1), &ch)) {
                error = QStringLiteral("invalid channel '%1' (device type %2 has channels 0..%3)")
                            .arg(c.trimmed())
                            .arg(deviceType)
                            .arg(available - 1);
                return Error;
            }
            // Repeats are dropped and the list is sorted afterwards: "1,0,1" ends as 0, 1.
            if (!channels.contains(int(ch))) channels.append(int(ch));
        }
        std::sort(channels.begin(), channels.end());
    } else if (known > 0) {
        // When the type's channel count is not known and no list was given, channels stays empty.
        for (int ch = 0; ch < known; ++ch)
            channels.append(ch);
    }
    // Records whether the user chose the rate, since btr0 and btr1 are filled from the 500k
    // default otherwise.
    rateGiven = p.isSet(rateOpt);
    if (!parseBitRate(p.value(rateOpt), &btr0, &btr1)) {
        error = QStringLiteral("invalid bit rate '%1'").arg(p.value(rateOpt));
        return Error;
    }
    listenOnly = p.isSet(listenOpt);
    quiet = p.isSet(quietOpt);
    if (p.isSet(durationOpt)) {
        bool ok = false;
        seconds = p.value(durationOpt).toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > 1e9) {
            error = QStringLiteral("invalid duration '%1' (seconds above 0)").arg(p.value(durationOpt));
            return Error;
        }
    }
    if (p.isSet(countOpt)) {
        bool ok = false;
        count = p.value(countOpt).toLongLong(&ok);
        if (!ok || count <= 0) {
            error = QStringLiteral("invalid frame count '%1'").arg(p.value(countOpt));
            return Error;
        }
    }

    const QStringList positional = p.positionalArguments();
    if (positional.size() != 1) {
        error = positional.isEmpty() ? QStringLiteral("no file given")
                                     : QStringLiteral("one file only, got %1").arg(positional.size());
        return Error;
    }
    // The parser treats a lone "-" as a positional argument, not as an option.
    file = positional.first();
    if (file == QLatin1String("-")) {
        // Standard output is for pipes: a text format, candump unless told.
        if (p.isSet(formatOpt) && !LogWriter::formatFromName(p.value(formatOpt), &format)) {
            error = QStringLiteral("unknown format '%1' (candump, asc, blf, pcapng or csv)")
                        .arg(p.value(formatOpt));
            return Error;
        }
        if (!p.isSet(formatOpt)) format = LogWriter::Candump;
        // Blf and Pcapng are refused even when named with --format.
        if (format != LogWriter::Candump && format != LogWriter::Asc && format != LogWriter::Csv) {
            error = QStringLiteral("standard output takes a text format: candump, asc or csv");
            return Error;
        }
        return Run;
    }
    // A given format wins over the suffix, so "--format asc run1.txt" writes ASC; the suffix is
    // consulted only without the option.
    if (p.isSet(formatOpt)) {
        if (!LogWriter::formatFromName(p.value(formatOpt), &format)) {
            error = QStringLiteral("unknown format '%1' (candump, asc, blf, pcapng or csv)")
                        .arg(p.value(formatOpt));
            return Error;
        }
    } else if (!LogWriter::formatFromPath(file, &format)) {
        error = QStringLiteral("cannot tell the format from '%1': name it .log, .asc, .blf, .pcapng or .csv, "
                               "or give --format")
                    .arg(file);
        return Error;
    }
    return Run;
}
