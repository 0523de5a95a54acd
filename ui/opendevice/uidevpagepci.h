#ifndef UIDEVPAGEPCI_H
#define UIDEVPAGEPCI_H

#include "uidevpagesja.h"

// A channel of a PCI adapter; its settings live under "CARDLINK".
class UiDevPagePci : public UiDevPageSja
{
    Q_OBJECT

public:
    UiDevPagePci(QWidget *parent, int channel);
};

#endif
