/*
 * Keeps the settings bytes of the device pages in the user's QSettings as hex text, one value per
 * channel under the application name the page passes in.
 */
#include "uidevpage.h"

#include <QSettings>

namespace {
QString key(int channel)
{
    return QStringLiteral("canValue%1").arg(channel);
}
} // namespace

UiDevPage::UiDevPage(QWidget *parent, int channel) : QWidget(parent), m_channel(channel) {}

QByteArray UiDevPage::readStored(const QString &application, int channel)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QuorSoft"),
                       application);
    // A missing value gives an empty array, which the pages replace with their default bytes.
    return QByteArray::fromHex(settings.value(key(channel)).toByteArray());
}

void UiDevPage::writeStored(const QString &application, int channel, const QByteArray &bytes)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QuorSoft"),
                       application);
    settings.setValue(key(channel), bytes.toHex());
}
