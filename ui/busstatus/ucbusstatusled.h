#ifndef UCBUSSTATUSLED_H
#define UCBUSSTATUSLED_H

#include <QColor>
#include <QWidget>

// A lamp for a channel's state: grey while the widget is disabled (channel stopped); enabled, it
// shows the error state: green active, amber error passive, red bus-off.
class UcBusStatusLed : public QWidget
{
public:
    enum ErrorState { Active, Passive, BusOff };

    explicit UcBusStatusLed(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(16, 16); }

    void setErrorState(ErrorState state);
    ErrorState errorState() const { return m_state; }
    // The colour painted now.
    QColor colour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ErrorState m_state = Active;
};

#endif
