// Common base of the send pages: the channel and the question-and-answer protocol by which a
// page learns from the send tab whether a send is running.
#ifndef UITABSENDPAGE_H
#define UITABSENDPAGE_H

#include <QFrame>

class UiTabSendPage : public QFrame
{
    Q_OBJECT
public:
    explicit UiTabSendPage(QWidget *parent = nullptr, int channel = 0);

    int channel() const { return m_channel; }

    // Another page's send is running: this page can neither send nor stop.
    virtual void disableSending() {}

signals:
    void askTaskRunning(int page);

public slots:
    virtual void onActive() {}
    virtual void onAnswerTaskRunning(bool running) { Q_UNUSED(running); }

protected:
    // Network devices take only the send mode they were opened with.
    static bool isNetworkDevice();

    int m_channel;
};

#endif
