/*
 * Paints a round lamp whose colour follows from the widget's enabled state first and its error
 * state second.
 */
#include "ucbusstatusled.h"

#include <QPainter>

UcBusStatusLed::UcBusStatusLed(QWidget *parent) : QWidget(parent) {}

void UcBusStatusLed::setErrorState(ErrorState state)
{
    // Callers may repeat the same state on each update; only a change costs a repaint.
    if (state == m_state) return;
    m_state = state;
    update();
}

QColor UcBusStatusLed::colour() const
{
    if (!isEnabled()) return QColor(0x9a, 0x9a, 0x9a);
    switch (m_state) {
    case Passive:
        return QColor(0xf0, 0xa0, 0x00);
    case BusOff:
        return QColor(0xe0, 0x20, 0x20);
    case Active:
        break;
    }
    return QColor(0x20, 0xc0, 0x40);
}

void UcBusStatusLed::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour().darker(150), 1));
    painter.setBrush(colour());
    // A margin of 1.5 on each side of 13 fills the 16 pixels of sizeHint() and keeps the outline
    // unclipped.
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
}
