// The send area below a channel window's frame table: the "Base" and "Task" pages, and the
// channel's task and write threads that carry out what they send.
#ifndef UITABSEND_H
#define UITABSEND_H

#include "taskobj.h"

#include <QTabWidget>

class CanWriteThread;
class taskThread;
class UiTabSendBasePage;
class UiTabSendPage;
class UiTabSendTaskPage;

class UiTabSend : public QTabWidget
{
    Q_OBJECT
public:
    explicit UiTabSend(QWidget *parent = nullptr, int channel = 0);
    ~UiTabSend() override;

    UiTabSendBasePage *basePage() const { return m_basePage; }
    UiTabSendTaskPage *taskPage() const { return m_taskPage; }
    int channel() const { return m_channel; }

    // Another sender (a replay) fills this channel's pipe: starts the write thread and holds
    // the pages' own sends back until endExternalSend(). False while a page's send runs.
    bool beginExternalSend();
    void endExternalSend();
    bool externalSendActive() const { return m_external; }

signals:
    void start();
    void usedTimeSignal(double seconds);
    void sendSignal(ulong frames);
    void sendErrorSignal();
    void maxIdErrorSignal();
    void idFormatChangedSignal();
    // The channel's sending was stopped (Stop on a page, a failure, the channel stopped)
    // while another sender used it; that sender should stop.
    void externalSendStopped();

public slots:
    void onStart(taskQueue queue);
    void onStop();
    void onAskTaskRunning(int page);
    void onChangePage(int index);
    void onTaskChangeStatus();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    UiTabSendPage *page(int index) const;
    void retranslate();

    UiTabSendBasePage *m_basePage;
    UiTabSendTaskPage *m_taskPage;
    taskThread *m_taskThread;
    CanWriteThread *m_writeThread;
    int m_channel;
    bool m_external = false;
};

#endif
