/*
 * Stores a send page's channel and recognises network devices by two type numbers.
 */
#include "uitabsendpage.h"

#include "devcan.h"

UiTabSendPage::UiTabSendPage(QWidget *parent, int channel) : QFrame(parent), m_channel(channel) {}

bool UiTabSendPage::isNetworkDevice()
{
    const unsigned long type = DevCan::instance().getType();
    return type == 12 || type == 17;
}
