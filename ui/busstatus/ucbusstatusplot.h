#ifndef UCBUSSTATUSPLOT_H
#define UCBUSSTATUSPLOT_H

#include <QVector>
#include <QWidget>

// The last minute of one channel at a glance: bus load (0..100 %, filled) and frame rate
// (a line scaled to the highest rate shown), one sample per update, newest on the right.
class UcBusStatusPlot : public QWidget
{
public:
    static constexpr int kSamples = 60;

    explicit UcBusStatusPlot(QWidget *parent = nullptr);

    void addSample(int loadPercent, int framesPerSecond);
    void clear();
    const QVector<int> &loads() const { return m_loads; }
    const QVector<int> &rates() const { return m_rates; }

    QSize sizeHint() const override { return QSize(240, 60); }

    static QColor loadColour();
    static QColor rateColour();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVector<int> m_loads;
    QVector<int> m_rates;
};

#endif
