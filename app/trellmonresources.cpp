#include "trellmonresources.h"

#include <QtGlobal>

void initTrellmonResources()
{
    Q_INIT_RESOURCE(trellmon);
    Q_INIT_RESOURCE(translations);
}
