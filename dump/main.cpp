// trellmon-dump: a command-line logger for benches and servers without a display.
#include "dumpoptions.h"
#include "dumpsession.h"

#include <cstdio>
#include <QCoreApplication>
#include <QTextStream>

// Parses the command line and hands a valid request to one DumpSession. Exit status 2 means bad
// arguments, which sets them apart from the session's 1 for a device or file failure.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trellmon-dump"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRELLMON_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    DumpOptions options;
    switch (options.parse(QCoreApplication::arguments())) {
    // Help and version return before a session exists, so they work with no device attached.
    case DumpOptions::Help:
        out << options.helpText;
        return 0;
    case DumpOptions::Version:
        out << "trellmon-dump " << TRELLMON_VERSION << "\n";
        return 0;
    case DumpOptions::Error:
        err << "trellmon-dump: " << options.error << "\nTry 'trellmon-dump --help' for more information.\n";
        return 2;
    case DumpOptions::Run:
        break;
    }
    DumpSession session(options);
    return session.run(out, err);
}
