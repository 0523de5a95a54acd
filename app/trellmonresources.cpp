#include "trellmonresources.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QtGlobal>

void initTrellmonResources()
{
    Q_INIT_RESOURCE(trellmon);
    Q_INIT_RESOURCE(translations);
}

void applyTrellmonStyle()
{
    // The classic look where the platform still has it, else its successor.
    QStyle *style = QStyleFactory::create(QStringLiteral("cleanlooks"));
    if (!style) style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style) QApplication::setStyle(style);
}
