/*
 * Keeps two lists of samples, load and frame rate, and draws them over each other. addSample() and
 * clear() change both lists together, so they stay equally long and one index means the same
 * moment in both; paintEvent() relies on this.
 */
#include "ucbusstatusplot.h"

#include <algorithm>
#include <QPainter>
#include <QPainterPath>

UcBusStatusPlot::UcBusStatusPlot(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(120, 40);
}

QColor UcBusStatusPlot::loadColour()
{
    return QColor(0x4a, 0x90, 0xd9);
}

QColor UcBusStatusPlot::rateColour()
{
    return QColor(0xd9, 0x6a, 0x1a);
}

void UcBusStatusPlot::addSample(int loadPercent, int framesPerSecond)
{
    m_loads.append(std::clamp(loadPercent, 0, 100));
    m_rates.append(std::max(framesPerSecond, 0));
    // Once 60 samples are held, the 61st pushes out the oldest, at index 0.
    if (m_loads.size() > kSamples) m_loads.removeFirst();
    if (m_rates.size() > kSamples) m_rates.removeFirst();
    update();
}

void UcBusStatusPlot::clear()
{
    m_loads.clear();
    m_rates.clear();
    update();
}

void UcBusStatusPlot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().mid().color());
    p.drawRect(area);
    if (m_loads.isEmpty()) return;

    // 60 samples span 59 steps, so a full list reaches exactly from the left edge to the right;
    // with three samples the oldest sits two steps left of the right edge.
    const double step = area.width() / (kSamples - 1);
    // Newest sample at the right edge.
    auto x = [&](int i) { return area.right() - (m_loads.size() - 1 - i) * step; };

    QPainterPath load;
    load.moveTo(x(0), area.bottom());
    for (int i = 0; i < m_loads.size(); ++i)
        load.lineTo(x(i), area.bottom() - area.height() * m_loads[i] / 100.0);
    load.lineTo(x(m_loads.size() - 1), area.bottom());
    load.closeSubpath();
    QColor fill = loadColour();
    fill.setAlpha(150);
    p.fillPath(load, fill);

    // At least 1, so that a silent bus does not divide by zero. The highest rate reaches 95 % of
    // the height: rates of 200 and 100 are drawn at 95 % and 47.5 %.
    const int top = std::max(1, *std::max_element(m_rates.begin(), m_rates.end()));
    QPolygonF rate;
    for (int i = 0; i < m_rates.size(); ++i)
        rate << QPointF(x(i), area.bottom() - area.height() * 0.95 * m_rates[i] / top);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(rateColour(), 1.5));
    p.drawPolyline(rate);
}
