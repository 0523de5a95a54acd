#ifndef UISTATUSBAR_H
#define UISTATUSBAR_H

#include <QStatusBar>

class QLabel;
class QToolButton;

// Shows the send time and the frame counters of the active channel window.
class UiStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit UiStatusBar(QWidget *parent = nullptr);

signals:
    void clearSignal();

public slots:
    void setSendTime(double seconds);
    void setSendFrames(ulong frames);
    void setRecvFrames(ulong frames);
    void clear();
    // A note about the device on the left, kept until replaced; an empty text removes it.
    void setDeviceNote(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void setCounter(QLabel *label, const QString &text);
    void fitCounters();

    QLabel *m_lblSendTime;
    QLabel *m_valSendTime;
    QLabel *m_lblSendFrames;
    QLabel *m_valSendFrames;
    QLabel *m_lblRecvFrames;
    QLabel *m_valRecvFrames;
    QToolButton *m_btnClear;
    QLabel *m_deviceNote;
};

#endif
