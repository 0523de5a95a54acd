#ifndef UCBUSSTATUSLED_H
#define UCBUSSTATUSLED_H

#include <QIcon>
#include <QWidget>

// A lamp: green while the widget is enabled (channel started), red while it is disabled.
class UcBusStatusLed : public QWidget
{
public:
    explicit UcBusStatusLed(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
};

#endif
