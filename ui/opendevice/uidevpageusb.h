#ifndef UIDEVPAGEUSB_H
#define UIDEVPAGEUSB_H

#include "uidevpagesja.h"

// A channel of a USB adapter; its settings live under "HOSTLINK".
class UiDevPageUsb : public UiDevPageSja
{
    Q_OBJECT

public:
    UiDevPageUsb(QWidget *parent, int channel);
};

#endif
