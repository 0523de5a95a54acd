#ifndef UILOGLOADDLG_H
#define UILOGLOADDLG_H

#include <QDialog>
#include <QTimer>

class LogLoader;
class QLabel;
class QProgressBar;
class QPushButton;

// Shows how far the loading of a log has come and offers Cancel. It cannot go away while the
// loader runs: Cancel, Escape and close requests stop the loading, and the dialog closes once
// the loader has finished.
class UiLogLoadDlg : public QDialog
{
    Q_OBJECT
public:
    UiLogLoadDlg(QWidget *parent, LogLoader *loader);
    ~UiLogLoadDlg() override;

    QProgressBar *progressBar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool cancelled() const { return m_cancelled; }

    void reject() override;

public slots:
    void onCancel();
    void updateProgress();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void onLoaderFinished();

    LogLoader *m_loader;
    QLabel *m_file = nullptr;
    QLabel *m_frames = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer m_timer;
    bool m_cancelled = false;
};

#endif
