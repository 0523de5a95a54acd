#ifndef UIBUSSTATUS_H
#define UIBUSSTATUS_H

#include "bushealth.h"

#include <QDialog>
#include <QTimer>

namespace Ui {
class UiBusStatus;
}

// Bus load, frame rate, a minute of both as a plot, and the controller's health (error state
// lamp, error counters, error frames, arbitration losses) of channels 0 and 1, updated once a
// second from the frame buffers' counters and the device's status. One window per process, modeless and
// always on top; closing hides it and keeps its baselines for the next showing.
class UiBusStatus : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kChannels = 2;
    static constexpr int kPeriodMs = 1000;

    // The window, or null before its first use.
    static UiBusStatus *existing();
    // The main window's Bus Status action: builds the window on first use and shows it,
    // unless it is already shown.
    static void showBusStatus();
    // The main window closing: rejects and closes the window if it exists.
    static void closeBusStatus();
    // Destroys the window (at exit, and between tests).
    static void destroyInstance();

    // Load in percent of maxRate for the bytes counted since last time, or -1 when the
    // counter went back (the buffer was reset) and the gauge stays as it is. Updates last.
    static int busLoad(int bytes, int &lastBytes, int maxRate);
    // Frames counted since last time, never negative. Updates last.
    static int frameRate(int frames, int &lastFrames);
    // "Error active", "Error passive", "Bus-off", "Stopped" for a BusHealth::State.
    static QString stateText(int state);

    ~UiBusStatus() override;

    QTimer *timer() { return &m_timer; }

public slots:
    void updateValues();

public:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    UiBusStatus();
    void stopLooking();
    void showHealth(int channel, const BusHealth &health);

    Ui::UiBusStatus *ui;
    QTimer m_timer;
    int m_lastFrames[kChannels] = {0, 0};
    int m_lastBytes[kChannels] = {0, 0};
    BusHealth m_health[kChannels];
};

#endif
