#include <cstdio>
#include <QApplication>
#include <QTimer>

#include "coremetatypes.h"
#include "trellmon.h"
#include "trellmoncommandline.h"
#include "trellmonresources.h"

int main(int argc, char *argv[])
{
    initTrellmonResources();
    QApplication app(argc, argv);

    // Qt has taken its own options out of the arguments; the rest are ours.
    TrellmonCommandLine commandLine;
    if (!commandLine.parse(QApplication::arguments())) {
        std::fprintf(stderr, "trellmon: %s\n\n%s", qPrintable(commandLine.errorText()),
                     qPrintable(commandLine.helpText()));
        return 2;
    }
    if (commandLine.helpAsked()) {
        std::fputs(qPrintable(commandLine.helpText()), stdout);
        return 0;
    }

    applyTrellmonStyle();
    registerCoreMetaTypes();

    Trellmon window;
    window.show();
    const QStringList files = commandLine.files();
    // Opened once the window is up, so that the progress and any message have it as parent.
    if (!files.isEmpty()) QTimer::singleShot(0, &window, [&window, files] { window.openLogFiles(files); });
    return app.exec();
}
