/*
 * Opens the channel page on the settings stored under HOSTLINK.
 */
#include "uidevpageusb.h"

UiDevPageUsb::UiDevPageUsb(QWidget *parent, int channel)
    : UiDevPageSja(parent, channel, QStringLiteral("HOSTLINK"))
{
}
