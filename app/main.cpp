#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "coremetatypes.h"
#include "trellmon.h"
#include "trellmonresources.h"

int main(int argc, char *argv[])
{
    initTrellmonResources();
    QApplication app(argc, argv);

    // The classic look where the platform still has it, else its successor.
    QStyle *style = QStyleFactory::create(QStringLiteral("cleanlooks"));
    if (!style) style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style) QApplication::setStyle(style);

    registerCoreMetaTypes();

    Trellmon window;
    window.show();
    return app.exec();
}
