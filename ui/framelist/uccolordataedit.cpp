/*
 * Paints up to eight byte texts in a row, each in its own colour. The setters just store values,
 * so the caller must call update() afterwards.
 */
#include "uccolordataedit.h"

#include <QPainter>

UcColorDataEdit::UcColorDataEdit(QWidget *parent) : QWidget(parent)
{
    for (QColor &c : m_colors)
        c = QColor(0, 0, 0);
}

void UcColorDataEdit::setColor(int index, const QColor &color)
{
    if (index >= 0 && index < 8) m_colors[index] = color;
}

QColor UcColorDataEdit::color(int index) const
{
    return index >= 0 && index < 8 ? m_colors[index] : QColor();
}

void UcColorDataEdit::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    // There are eight colours, so further texts are not drawn.
    const int n = qMin(int(m_texts.size()), 8);
    for (int i = 0; i < n; ++i) {
        painter.setPen(QPen(m_colors[i], 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawText(textX(i), kBaseline, m_texts.at(i));
    }
}
