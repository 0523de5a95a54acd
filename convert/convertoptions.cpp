/*
 * Turns the argument list into a checked request in the struct's own fields. QCommandLineParser
 * splits the arguments; then rules on files, mode and format run in turn, and the first one broken
 * puts its message in error and ends the parse. The mode is settled before the format because the
 * format rules differ between the two modes. Fields are filled along the way, so only a result of
 * Run means that they fit together.
 */
#include "convertoptions.h"

#include <QCommandLineParser>

namespace {
const char *const kExamples =
    "Examples:\n"
    "  trellmon-convert capture.log capture.blf\n"
    "      candump log to BLF (formats from the suffixes)\n"
    "  trellmon-convert -f asc trace.pcapng trace.txt\n"
    "      PCAP-NG to ASC, whatever the output's name\n"
    "  trellmon-convert --dbc body.dbc --dbc powertrain.dbc --signals drive.blf drive.csv\n"
    "      one row per signal of each frame the databases define; body.dbc wins where both\n"
    "      define an identifier\n";
} // namespace

ConvertOptions::Result ConvertOptions::parse(const QStringList &arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Converts a CAN log between the formats candump (.log), ASC (.asc), CSV (.csv), BLF (.blf)\n"
        "and PCAP-NG (.pcapng); the input's format is taken from its suffix or its first bytes.\n"
        "With --signals, decodes the log's frames with DBC files instead and writes one CSV row\n"
        "per signal: time,channel,id,message,signal,raw,value,unit,text.\n"
        "Prints the frames read and written on stderr. Exit status: 0 done, 1 the input, a\n"
        "database or the output failed (what was read before a fault is written), 2 bad options."));
    p.addPositionalArgument(QStringLiteral("IN"), QStringLiteral("The log to read."));
    p.addPositionalArgument(QStringLiteral("OUT"),
                            QStringLiteral("The file to write (created or replaced)."));
    const QCommandLineOption formatOpt({"f", "format"},
                                       "Output format: candump, asc, blf, pcapng or csv (default: from "
                                       "OUT's suffix .log, .asc, .blf, .pcapng or .csv).",
                                       "format");
    const QCommandLineOption dbcOpt("dbc",
                                    "A DBC file to decode with; repeat for several (the first file that "
                                    "defines an identifier wins).",
                                    "file");
    const QCommandLineOption signalsOpt("signals",
                                        "Write the decoded signals as CSV rather than the frames.");
    p.addOptions({formatOpt, dbcOpt, signalsOpt});
    const QCommandLineOption helpOpt = p.addHelpOption();
    const QCommandLineOption versionOpt = p.addVersionOption();
    // Taken after all options are added, since the parser lists only those it knows by then, and
    // before parsing, so the text is there whatever the result.
    helpText = p.helpText() + QLatin1Char('\n') + QLatin1String(kExamples);

    // parse() rather than process(), which would print its message and exit by itself; here the
    // caller picks the stream and the exit status.
    if (!p.parse(arguments)) {
        error = p.errorText();
        return Error;
    }
    // Comes before the files are counted, so that --help alone is no error. With both options
    // given, help wins.
    if (p.isSet(helpOpt)) return Help;
    if (p.isSet(versionOpt)) return Version;

    const QStringList positional = p.positionalArguments();
    if (positional.size() != 2) {
        // One name alone is taken as IN, so the message asks for the output; three names give "two
        // files expected (IN OUT), got 3".
        error = positional.isEmpty() ? QStringLiteral("no input file given")
                : positional.size() == 1
                    ? QStringLiteral("no output file given")
                    : QStringLiteral("two files expected (IN OUT), got %1").arg(positional.size());
        return Error;
    }
    input = positional[0];
    output = positional[1];

    // Kept in command-line order, which decides the database that wins for an identifier.
    dbcFiles = p.values(dbcOpt);
    mode = p.isSet(signalsOpt) ? Signals : Convert;
    if (mode == Signals && dbcFiles.isEmpty()) {
        error = QStringLiteral("--signals needs at least one --dbc file");
        return Error;
    }
    // Converting never looks at the databases, so they would be ignored without a word. Together
    // with the check above, dbcFiles is non-empty exactly in Signals mode when Run is returned.
    if (mode == Convert && !dbcFiles.isEmpty()) {
        error = QStringLiteral("--dbc is used with --signals only");
        return Error;
    }

    if (p.isSet(formatOpt)) {
        // An explicit format goes before the output's suffix, which is not looked at then. If the
        // option is repeated, the last value counts.
        if (!LogWriter::formatFromName(p.value(formatOpt), &format)) {
            error = QStringLiteral("unknown format '%1' (candump, asc, blf, pcapng or csv)")
                        .arg(p.value(formatOpt));
            return Error;
        }
        if (mode == Signals && format != LogWriter::Csv) {
            error = QStringLiteral("--signals writes csv only");
            return Error;
        }
    } else if (mode == Signals) {
        // A signal table under a log's name would be read as that log by the program.
        LogWriter::Format named;
        // Only a name recognised as another log format is refused; one whose format cannot be told
        // passes and gets CSV.
        if (LogWriter::formatFromPath(output, &named) && named != LogWriter::Csv) {
            // Both values go into one arg() call, so a "%2" within a file name is not taken for a
            // placeholder.
            error = QStringLiteral("--signals writes a CSV table, not %1: name '%2' .csv")
                        .arg(LogWriter::formatName(named), output);
            return Error;
        }
        format = LogWriter::Csv;
    } else if (!LogWriter::formatFromPath(output, &format)) {
        // No fallback to the field's initial Candump: a guess could write a format nobody asked
        // for.
        error =
            QStringLiteral("cannot tell the output format from '%1': name it .log, .asc, .blf, .pcapng or "
                           ".csv, or give --format")
                .arg(output);
        return Error;
    }
    return Run;
}
