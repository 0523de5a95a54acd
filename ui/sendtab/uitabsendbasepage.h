// The send tab's "Base" page: one frame, sent as a burst of frames a number of times.
#ifndef UITABSENDBASEPAGE_H
#define UITABSENDBASEPAGE_H

#include "taskobj.h"
#include "uitabsendpage.h"

class UcSignalEditor;

namespace Ui {
class UiTabSendBasePage;
}

class UiTabSendBasePage : public UiTabSendPage
{
    Q_OBJECT
public:
    explicit UiTabSendBasePage(QWidget *parent = nullptr, int channel = 0);
    ~UiTabSendBasePage() override;

    void disableSending() override;

    // Builds the task the form describes; false (and nothing changed) when it cannot be sent.
    bool buildTask(taskObj &task);

    // Edits the frame by the signal values of a message of the channel's DBC files.
    UcSignalEditor *signalEditor() const { return m_signals; }

signals:
    void start(taskQueue queue);
    void stop();
    void maxIdErrorSignal();

public slots:
    void startSendNowData();
    void stopSendNowData();
    void curFormatChanged(int index);
    void onActive() override;
    void onAnswerTaskRunning(bool running) override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void fillCombos();
    // The picked message's identifier, format and bytes into the fields.
    void onMessagePicked();
    void onSignalData();
    // Fields typed by hand: the signal view decodes them.
    void onFieldsTyped();

    Ui::UiTabSendBasePage *ui;
    UcSignalEditor *m_signals;
    bool m_syncing = false; // the fields are being written from the signal view
};

#endif
