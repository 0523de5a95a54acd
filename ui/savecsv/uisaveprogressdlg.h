#ifndef UISAVEPROGRESSDLG_H
#define UISAVEPROGRESSDLG_H

#include "logwriter.h"

#include <QDialog>
#include <QString>

namespace Ui {
class UiSaveProgressDlg;
}
class saveThread;

// Shows the progress of a CSV save and offers Cancel. It cannot go away while the save
// thread runs: Cancel, Escape and close requests stop the save, and the dialog closes once
// the thread has finished.
class UiSaveProgressDlg : public QDialog
{
    Q_OBJECT
public:
    UiSaveProgressDlg(QWidget *parent, int channel, QString fileName,
                      LogWriter::Format format = LogWriter::Csv);
    ~UiSaveProgressDlg() override;

    // The channel window's Save: asks for a file, checks that it can be written and runs
    // the dialog on it, in the format the file's suffix names (CSV unless another).
    static void saveChannel(QWidget *window, int channel);

    saveThread *thread() const { return m_thread; }

    void reject() override;

public slots:
    void onChangedStatus(int nValue);
    void onSaveThreadExit();
    void onCancel();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Ui::UiSaveProgressDlg *ui;
    int m_channel;
    QString m_fileName;
    saveThread *m_thread = nullptr;
};

#endif
