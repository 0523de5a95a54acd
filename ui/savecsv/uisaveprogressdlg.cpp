/*
 * Runs one channel's save in a worker thread behind a modal progress dialog. saveChannel asks for
 * a path, checks that it opens for writing, then runs the dialog, whose constructor starts the
 * thread. The thread's status signal moves the bar and its finished signal closes the dialog.
 * Cancelling only asks the thread to stop. The error text is read after exec(), while the dialog
 * and its thread still exist.
 */
#include "uisaveprogressdlg.h"
#include "ui_uisaveprogressdlg.h"

#include "common/uifiledialog.h"
#include "common/uimessagebox.h"
#include "logfileformats.h"
#include "savethread.h"
#include "ulbuffer.h"

#include <QCloseEvent>
#include <QFile>

namespace {
// The save is the channel window's action, so its texts belong to that window.
void warnCannotWrite(QWidget *window, const QString &fileName, const QString &error)
{
    // The three-argument arg() fills all places in one pass, so a "%1" inside the file name or
    // error text is not itself replaced.
    UiMessageBox::warning(
        window, QCoreApplication::translate("UiMdiChildCanGen", "Warning"),
        QCoreApplication::translate("UiMdiChildCanGen", "%1 %2,\n%3")
            .arg(QCoreApplication::translate("UiMdiChildCanGen", "Cannot write file"), fileName, error),
        QCoreApplication::translate("UiMdiChildCanGen", "Ok"));
}
} // namespace

UiSaveProgressDlg::UiSaveProgressDlg(QWidget *parent, int channel, QString fileName, LogWriter::Format format)
    : QDialog(parent, Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint), ui(new Ui::UiSaveProgressDlg),
      m_channel(channel), m_fileName(std::move(fileName))
{
    ui->setupUi(this);
    connect(ui->pushButton, &QPushButton::clicked, this, &UiSaveProgressDlg::onCancel);

    ui->progressBar->setMaximum(UlBuffer::instance(m_channel).count());
    ui->progressBar->setMinimum(0);
    ui->progressBar->setValue(0);

    m_thread = new saveThread(this, m_channel, m_fileName);
    m_thread->setFormat(format);
    // Connected before start() so that a very short save cannot finish unnoticed; its finished
    // signal waits in the queue until exec() runs the event loop.
    connect(m_thread, &saveThread::statusSignal, this, &UiSaveProgressDlg::onChangedStatus);
    connect(m_thread, &QThread::finished, this, &UiSaveProgressDlg::onSaveThreadExit);
    m_thread->start();
}

UiSaveProgressDlg::~UiSaveProgressDlg()
{
    // Never leave a running thread behind its owner.
    if (m_thread->isRunning()) m_thread->stopAndWait();
    m_thread->deleteLater();
    delete ui;
}

void UiSaveProgressDlg::saveChannel(QWidget *window, int channel)
{
    const QString fileName =
        UiFileDialog::getSaveFileName(window, QCoreApplication::translate("UiMdiChildCanGen", "Save"),
                                      QString(), logfileformats::filters(), QStringLiteral("csv"));
    if (fileName.isEmpty()) return;

    {
        // Opening for writing creates the file or empties an existing one, even if the save is
        // cancelled later. The block closes it again before the thread starts.
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            warnCannotWrite(window, fileName, file.errorString());
            return;
        }
    }

    UiSaveProgressDlg dlg(window, channel, fileName, logfileformats::forFile(fileName));
    dlg.exec();
    // A save that broke off (disk full, file gone) must not look like a finished one.
    if (!dlg.thread()->errorString().isEmpty())
        warnCannotWrite(window, fileName, dlg.thread()->errorString());
}

void UiSaveProgressDlg::onChangedStatus(int nValue)
{
    ui->progressBar->setValue(nValue);
}

void UiSaveProgressDlg::onSaveThreadExit()
{
    // Success, cancel and error all end here; saveChannel tells an error apart by the thread's
    // errorString().
    QDialog::accept();
}

void UiSaveProgressDlg::onCancel()
{
    m_thread->stop();
}

void UiSaveProgressDlg::reject()
{
    // Escape: cancel the save; the dialog closes when the thread has finished.
    if (!m_thread->isFinished())
        onCancel();
    else
        QDialog::reject();
}

void UiSaveProgressDlg::closeEvent(QCloseEvent *event)
{
    if (!m_thread->isFinished()) {
        onCancel();
        // Keeps the window open for now; onSaveThreadExit closes it.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void UiSaveProgressDlg::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QDialog::changeEvent(event);
}
