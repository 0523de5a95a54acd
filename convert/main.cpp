// trellmon-convert: converts CAN logs between formats, and decodes their signals into a table.
#include "convertoptions.h"
#include "convertsession.h"

#include <QCoreApplication>
#include <QTextStream>

// Requested text goes to stdout, errors and the session's report to stderr. Status 2 is given here
// for bad options; 0 and 1 after a run come from the session.
int main(int argc, char *argv[])
{
    // Must exist before arguments() is called below, which reads the list from it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trellmon-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRELLMON_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    ConvertOptions options;
    switch (options.parse(QCoreApplication::arguments())) {
    case ConvertOptions::Help:
        out << options.helpText;
        return 0;
    case ConvertOptions::Version:
        out << "trellmon-convert " << TRELLMON_VERSION << "\n";
        return 0;
    case ConvertOptions::Error:
        err << "trellmon-convert: " << options.error
            << "\nTry 'trellmon-convert --help' for more information.\n";
        return 2;
    case ConvertOptions::Run:
        break;
    }
    // Reached with Run only, so the session gets options that passed every check.
    ConvertSession session(options);
    return session.run(err);
}
