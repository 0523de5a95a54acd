/*
 * Adds a checkable Record action and a status label to a channel window's tool bar and drives a
 * ChannelRecorder with them. Pressing Record asks for a file and starts the recorder; a timer then
 * refreshes the label until the action is pressed again, stop() is called or the recorder reports
 * a failure. Each of these endings goes through stop(), which keeps recorder, timer and action in
 * step.
 */
#include "uirecordcontrol.h"

#include "channelrecorder.h"
#include "common/uifiledialog.h"
#include "common/uimessagebox.h"
#include "savecsv/logfileformats.h"
#include "ulbuffer.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QToolBar>

UiRecordControl::UiRecordControl(QWidget *window, int channel, QToolBar *tools)
    : QObject(window), m_window(window), m_recorder(new ChannelRecorder(channel, this))
{
    setObjectName(QStringLiteral("UiRecordControl"));
    m_channel = channel;
    tools->addSeparator();
    m_action = tools->addAction(QIcon(QStringLiteral(":/Resources/save.png")), QString());
    m_action->setObjectName(QStringLiteral("actRecord"));
    m_action->setCheckable(true);
    m_label = new QLabel(tools);
    m_label->setObjectName(QStringLiteral("recordStatus"));
    m_label->setContentsMargins(4, 0, 4, 0);
    tools->addWidget(m_label);
    // This object is no widget and gets no language change events of its own, so it watches those
    // of the tool bar.
    tools->installEventFilter(this);
    // triggered() comes from the user and not from setChecked(), so unchecking the action in code
    // does not call onRecord() again.
    connect(m_action, &QAction::triggered, this, &UiRecordControl::onRecord);
    // Queued, so the message box opens from the event loop of this object's thread and not inside
    // the recorder's emitting call.
    connect(m_recorder, &LogRecorder::failedSignal, this, &UiRecordControl::onFailed, Qt::QueuedConnection);
    connect(&m_timer, &QTimer::timeout, this, &UiRecordControl::updateStatus);
    retranslate();
}

UiRecordControl::~UiRecordControl()
{
    // The recorder is a child object and is deleted only later, by the QObject destructor.
    m_recorder->stop();
}

bool UiRecordControl::isRecording() const
{
    return m_recorder->isRecording();
}

void UiRecordControl::onRecord(bool checked)
{
    if (!checked) {
        stop();
        return;
    }
    const QString fileName =
        UiFileDialog::getSaveFileName(m_window, tr("Record"), QString(), logfileformats::filters());
    if (fileName.isEmpty() || !m_recorder->start(fileName, logfileformats::forFile(fileName))) {
        if (!fileName.isEmpty()) {
            UiMessageBox::warning(
                m_window, tr("Warning"),
                tr("%1 %2,\n%3").arg(tr("Cannot write file"), fileName, m_recorder->errorString()), tr("Ok"));
        }
        // The click has already checked the action, so a cancelled file dialog or a failed start
        // has to uncheck it.
        m_action->setChecked(false);
        return;
    }
    m_lostAtStart = UlBuffer::instance(m_channel).lostFrames();
    m_timer.start(kStatusMs);
    updateStatus();
}

void UiRecordControl::stop()
{
    // Read before stopping, so that a call without a running recording leaves the label alone.
    // After a failure the label is left for onFailed() to fill.
    const bool wasRecording = m_recorder->isRecording();
    m_recorder->stop();
    m_timer.stop();
    m_action->setChecked(false);
    if (wasRecording && !m_recorder->failed()) updateStatus();
}

void UiRecordControl::onFailed(const QString &error)
{
    const QString fileName = m_recorder->fileName();
    stop();
    m_label->setText(tr("Recording stopped: %1").arg(error));
    UiMessageBox::critical(
        m_window, tr("Error"),
        tr("Recording to %1 stopped: %2.\nThe %3 frames written before stay readable in the "
           "file.")
            .arg(fileName, error)
            .arg(m_recorder->framesWritten()),
        tr("Ok"));
}

// Switches unit at 1024 * 1024 bytes: 1536 gives "1.5 KB" and 1048576 gives "1.0 MB".
QString UiRecordControl::sizeText(qint64 bytes)
{
    if (bytes < 1024 * 1024) return tr("%1 KB").arg(QString::number(double(bytes) / 1024.0, 'f', 1));
    return tr("%1 MB").arg(QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1));
}

void UiRecordControl::updateStatus()
{
    const QString name = QFileInfo(m_recorder->fileName()).fileName();
    const QString text =
        m_recorder->isRecording() ? tr("Recording %1: %2 frames, %3") : tr("Recorded %1: %2 frames, %3");
    QString shown = text.arg(name).arg(m_recorder->framesWritten()).arg(sizeText(m_recorder->bytesWritten()));
    // A file that misses frames says so: those the device dropped before they were read, and
    // those the writer could not keep up with.
    const quint64 lost =
        UlBuffer::instance(m_channel).lostFrames() - m_lostAtStart + quint64(m_recorder->dropped());
    if (lost > 0) shown += tr(", %1 lost").arg(lost);
    m_label->setText(shown);
    m_label->setToolTip(m_recorder->fileName());
}

bool UiRecordControl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    return QObject::eventFilter(watched, event);
}

void UiRecordControl::retranslate()
{
    m_action->setText(tr("Record"));
    m_action->setStatusTip(tr("Record every frame of the channel to a file until pressed again"));
    // After a failure the label keeps its message instead of being overwritten with a frame count.
    if (!m_recorder->fileName().isEmpty() && !m_recorder->failed()) updateStatus();
}
