#include <QApplication>

#include "coremetatypes.h"
#include "trellmon.h"
#include "trellmonresources.h"

int main(int argc, char *argv[])
{
    initTrellmonResources();
    QApplication app(argc, argv);
    applyTrellmonStyle();
    registerCoreMetaTypes();

    Trellmon window;
    window.show();
    return app.exec();
}
