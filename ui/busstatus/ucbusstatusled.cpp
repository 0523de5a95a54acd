#include "ucbusstatusled.h"

#include <QPainter>
#include <QPaintEvent>

UcBusStatusLed::UcBusStatusLed(QWidget *parent) : QWidget(parent)
{
    m_icon.addFile(QStringLiteral(":/Resources/red.png"), QSize(16, 16), QIcon::Normal, QIcon::Off);
    m_icon.addFile(QStringLiteral(":/Resources/green.png"), QSize(16, 16), QIcon::Normal, QIcon::On);
}

void UcBusStatusLed::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.drawPixmap(event->rect().topLeft(),
                       m_icon.pixmap(QSize(16, 16), QIcon::Normal, isEnabled() ? QIcon::On : QIcon::Off));
}
