/*
 * Uses the inherited page as it is, with "CARDLINK" as its settings application.
 */
#include "uidevpagepci.h"

UiDevPagePci::UiDevPagePci(QWidget *parent, int channel)
    : UiDevPageSja(parent, channel, QStringLiteral("CARDLINK"))
{
}
