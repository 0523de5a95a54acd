/*
 * Sorts the program's arguments into log files and a request for help, and keeps the parser's
 * message when they are refused.
 */
#include "trellmoncommandline.h"

#include <QCommandLineParser>

bool TrellmonCommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Without this mode "-help" would be read as the short options h, e, l and p, and refused;
    // this way it equals "--help".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    parser.addPositionalArgument(QStringLiteral("files"), QString());
    m_files.clear();
    m_help = false;
    m_error.clear();
    if (!parser.parse(arguments)) {
        m_error = parser.errorText();
        return false;
    }
    m_help = parser.isSet(help);
    m_files = parser.positionalArguments();
    return true;
}

QString TrellmonCommandLine::helpText() const
{
    return QStringLiteral(
        "Usage: trellmon [options] [log files]\n"
        "Opens each log file (candump log, ASC, BLF, PCAP-NG or CSV) in a window of its own.\n"
        "\n"
        "Options:\n"
        "  -h, --help  Shows this help.\n");
}
