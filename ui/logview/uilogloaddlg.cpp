/*
 * Runs a log loader behind a modal-style progress window and closes when the loader's thread has
 * finished. Showing the dialog starts the thread, and a timer polls its percentage and frame
 * count. Cancel, Escape and a close request all go through onCancel(), which only asks the loader
 * to stop; onLoaderFinished() does the closing in each case.
 */
#include "uilogloaddlg.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "logfile/logloader.h"

UiLogLoadDlg::UiLogLoadDlg(QWidget *parent, LogLoader *loader)
    : QDialog(parent, Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint), m_loader(loader)
{
    setObjectName(QStringLiteral("UiLogLoadDlg"));
    auto *layout = new QVBoxLayout(this);
    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("m_lblFile"));
    layout->addWidget(m_file);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setMinimumWidth(320);
    layout->addWidget(m_bar);
    auto *row = new QHBoxLayout;
    m_frames = new QLabel(this);
    m_frames->setObjectName(QStringLiteral("m_lblFrames"));
    row->addWidget(m_frames, 1);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("m_btnCancel"));
    row->addWidget(m_cancel);
    layout->addLayout(row);
    // Comes after all widgets are made, because it also calls updateProgress(), which uses the bar
    // and the frame label.
    retranslate();

    connect(m_cancel, &QPushButton::clicked, this, &UiLogLoadDlg::onCancel);
    connect(m_loader, &QThread::finished, this, &UiLogLoadDlg::onLoaderFinished);
    connect(&m_timer, &QTimer::timeout, this, &UiLogLoadDlg::updateProgress);
}

UiLogLoadDlg::~UiLogLoadDlg()
{
    // Never leave a loader running into stores that are about to go.
    if (m_loader->isRunning()) {
        // Ask first, then wait; without the request the wait would last for the rest of the log.
        m_loader->cancel();
        m_loader->wait();
    }
}

// A dialog can be shown more than once; a loader that runs or has finished is not started again.
void UiLogLoadDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Started once shown, so that a small file that is read at once still closes the dialog.
    if (!m_loader->isRunning() && !m_loader->isFinished()) m_loader->start();
    m_timer.start(100);
}

void UiLogLoadDlg::updateProgress()
{
    m_bar->setValue(m_loader->percent());
    m_frames->setText(tr("%1 frames").arg(m_loader->framesLoaded()));
}

void UiLogLoadDlg::onLoaderFinished()
{
    m_timer.stop();
    // The last tick may be up to 100 ms old, so the final figures are fetched once more.
    updateProgress();
    // Also reached after a cancel, so the result code does not tell the two apart; cancelled()
    // does.
    QDialog::accept();
}

void UiLogLoadDlg::onCancel()
{
    m_cancelled = true;
    m_cancel->setEnabled(false);
    m_loader->cancel();
}

void UiLogLoadDlg::reject()
{
    // Escape: cancel the loading; the dialog closes when the loader has finished.
    if (!m_loader->isFinished())
        onCancel();
    else
        QDialog::reject();
}

void UiLogLoadDlg::closeEvent(QCloseEvent *event)
{
    if (!m_loader->isFinished()) {
        onCancel();
        // An ignored close event keeps the window open until the loader has finished.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void UiLogLoadDlg::retranslate()
{
    setWindowTitle(tr("Open Log"));
    m_file->setText(tr("Loading %1").arg(QFileInfo(m_loader->path()).fileName()));
    m_cancel->setText(tr("Cancel"));
    updateProgress();
}

void UiLogLoadDlg::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDialog::changeEvent(event);
}
