/*
 * Replays the frames of a log buffer onto a started channel, at recorded, scaled or full speed.
 * startReplay() checks the input, claims the target's send tab and runs a ReplayEngine thread,
 * while a timer polls the engine for progress. A run ends when the engine finishes, or through
 * stopReplay() from the Stop button, the send tab, closing or destruction. All these paths meet in
 * finishRun(), which deletes the engine and gives the send tab back. A non-null m_engine is what
 * marks a run as active.
 */
#include "uireplaydialog.h"

#include "common/uimessagebox.h"
#include "devcan.h"
#include "replay/replayengine.h"
#include "sendtab/uitabsend.h"
#include "ulbuffer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
const int kProgressMs = 100;
} // namespace

UiReplayDialog::UiReplayDialog(UlBuffer *source, const QString &title, const QList<Target> &targets,
                               QWidget *parent)
    : QDialog(parent), m_source(source), m_title(title), m_targets(targets)
{
    setObjectName(QStringLiteral("UiReplayDialog"));
    m_sourceLabel = new QLabel(this);
    m_sourceLabel->setObjectName(QStringLiteral("sourceLabel"));
    m_targetLabel = new QLabel(this);
    m_targetCombo = new QComboBox(this);
    m_targetCombo->setObjectName(QStringLiteral("targetCombo"));
    // The entries are added in the order of m_targets, so startReplay() can use the combo index
    // directly as an index into that list.
    for (const Target &t : m_targets)
        m_targetCombo->addItem(t.name, t.channel);

    m_recordedRadio = new QRadioButton(this);
    m_recordedRadio->setObjectName(QStringLiteral("recordedRadio"));
    m_recordedRadio->setChecked(true);
    m_scaledRadio = new QRadioButton(this);
    m_scaledRadio->setObjectName(QStringLiteral("scaledRadio"));
    m_speedSpin = new QDoubleSpinBox(this);
    m_speedSpin->setObjectName(QStringLiteral("speedSpin"));
    m_speedSpin->setRange(0.01, 1000.0);
    m_speedSpin->setDecimals(2);
    m_speedSpin->setValue(2.0);
    m_speedSpin->setSuffix(QStringLiteral(" x"));
    m_fastRadio = new QRadioButton(this);
    m_fastRadio->setObjectName(QStringLiteral("fastRadio"));
    m_loopCheck = new QCheckBox(this);
    m_loopCheck->setObjectName(QStringLiteral("loopCheck"));
    m_idsLabel = new QLabel(this);
    m_idsEdit = new QLineEdit(this);
    m_idsEdit->setObjectName(QStringLiteral("idsEdit"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    // The bar counts in thousandths of the log, whatever its number of frames.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_startButton = new QPushButton(this);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_stopButton = new QPushButton(this);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));

    auto *speedRow = new QHBoxLayout;
    speedRow->addWidget(m_scaledRadio);
    speedRow->addWidget(m_speedSpin);
    speedRow->addStretch();
    auto *form = new QFormLayout;
    form->addRow(m_targetLabel, m_targetCombo);
    form->addRow(m_idsLabel, m_idsEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_stopButton);
    buttons->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_sourceLabel);
    layout->addLayout(form);
    layout->addWidget(m_recordedRadio);
    layout->addLayout(speedRow);
    layout->addWidget(m_fastRadio);
    layout->addWidget(m_loopCheck);
    layout->addWidget(m_progress);
    layout->addWidget(m_statusLabel);
    layout->addLayout(buttons);

    connect(m_startButton, &QPushButton::clicked, this, &UiReplayDialog::startReplay);
    connect(m_stopButton, &QPushButton::clicked, this, &UiReplayDialog::stopReplay);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_scaledRadio, &QRadioButton::toggled, m_speedSpin, &QWidget::setEnabled);
    connect(&m_progressTimer, &QTimer::timeout, this, &UiReplayDialog::updateProgress);
    // The scaled button starts unchecked and has emitted no toggled() signal, so the initial state
    // is set by hand.
    m_speedSpin->setEnabled(false);
    m_progressTimer.setInterval(kProgressMs);

    retranslate();
    setPlaying(false);
}

UiReplayDialog::~UiReplayDialog()
{
    // Ends a run still active, so the thread does not outlive the dialog and the send tab is
    // released.
    stopReplay();
}

bool UiReplayDialog::isPlaying() const
{
    return m_engine != nullptr;
}

// Turns a list of hexadecimal identifiers into a set: "0x100, 1A0;100" gives 0x100 and 0x1A0, as
// duplicates collapse. Empty text succeeds with an empty set. At the first bad piece the set is
// emptied, the piece is stored in bad if that is given, and the result is false.
bool UiReplayDialog::parseIds(const QString &text, QSet<quint32> *ids, QString *bad)
{
    ids->clear();
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
    for (QString piece : pieces) {
        if (piece.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) piece = piece.mid(2);
        bool ok = false;
        const qulonglong id = piece.toULongLong(&ok, 16);
        // 1FFFFFFF is the largest 29-bit identifier, so 20000000 is refused. Reading 64 bits first
        // means that 100000001 is refused too, rather than being cut down to 1 by the conversion
        // to 32 bits.
        if (!ok || id > 0x1FFFFFFFull) {
            if (bad) *bad = piece;
            ids->clear();
            return false;
        }
        ids->insert(quint32(id));
    }
    return true;
}

void UiReplayDialog::startReplay()
{
    // Only one run at a time: a second engine would overwrite the pointer to the first.
    if (m_engine) return;
    const int index = m_targetCombo->currentIndex();
    if (index < 0 || index >= m_targets.size()) {
        UiMessageBox::warning(this, tr("Replay"), tr("There is no started channel to send on."), tr("Ok"));
        return;
    }
    const Target target = m_targets.at(index);
    QSet<quint32> ids;
    QString bad;
    if (!parseIds(m_idsEdit->text(), &ids, &bad)) {
        UiMessageBox::warning(this, tr("Replay"),
                              tr("\"%1\" is not an identifier: give hexadecimal identifiers up to 1FFFFFFF, "
                                 "separated by blanks or commas.")
                                  .arg(bad),
                              tr("Ok"));
        return;
    }
    // The target list dates from when the dialog was created, so the channel is checked again at
    // each start.
    if (!target.sendTab || !DevCan::instance().isStarted(target.channel)) {
        UiMessageBox::warning(this, tr("Replay"), tr("Channel %1 is not started.").arg(target.name),
                              tr("Ok"));
        return;
    }
    if (!m_source || m_source->count() == 0) {
        UiMessageBox::warning(this, tr("Replay"), tr("There are no frames to replay."), tr("Ok"));
        return;
    }
    // This claim is the last check on purpose: the returns above it have nothing to release. Once
    // it succeeds, finishRun() must call endExternalSend().
    if (!target.sendTab->beginExternalSend()) {
        UiMessageBox::warning(this, tr("Replay"),
                              tr("Channel %1 is sending. Stop its send first.").arg(target.name), tr("Ok"));
        return;
    }
    ReplayOptions options;
    // The fast and scaled buttons are tested in turn; with neither checked, the recorded timing
    // applies.
    options.timing = m_fastRadio->isChecked()     ? ReplayOptions::AsFast
                     : m_scaledRadio->isChecked() ? ReplayOptions::Scaled
                                                  : ReplayOptions::AsRecorded;
    options.speed = m_speedSpin->value();
    options.loop = m_loopCheck->isChecked();
    options.ids = ids;

    m_sendTab = target.sendTab;
    // Connected for each run and disconnected in finishRun(); otherwise every further run would
    // add another connection to the same tab.
    connect(m_sendTab, &UiTabSend::externalSendStopped, this, &UiReplayDialog::stopReplay);
    m_stopRequested = false;
    m_engine = new ReplayEngine(m_source, target.channel);
    m_engine->setOptions(options);
    // The handler runs in the dialog's thread through the event loop, so it can come late:
    // onEngineFinished() has to allow for a run that has already been ended.
    connect(m_engine, &QThread::finished, this, &UiReplayDialog::onEngineFinished, Qt::QueuedConnection);
    m_engine->start();
    setPlaying(true);
    m_progressTimer.start();
    // Shows the first figures at once instead of after the first timer interval.
    updateProgress();
}

// Blocks until the engine's thread has ended, because finishRun() deletes the engine and a QThread
// must not be destroyed while it runs. Without a run it does nothing, so the stop paths may
// overlap.
void UiReplayDialog::stopReplay()
{
    if (!m_engine) return;
    m_stopRequested = true;
    m_engine->stopAndWait();
    finishRun(true);
}

void UiReplayDialog::onEngineFinished()
{
    // A late signal from a run that stopReplay() ended finds either no engine or the running
    // engine of a new run, and is ignored in both cases. An engine that ended without completing
    // is reported as stopped.
    if (m_engine && !m_engine->isRunning()) finishRun(!m_engine->completed());
}

// Takes down a run whose thread has ended, then sets the final status text. The later of two calls
// finds no engine and returns.
void UiReplayDialog::finishRun(bool stopped)
{
    if (!m_engine) return;
    m_progressTimer.stop();
    // The last progress and the sent count have to be read while the engine still exists.
    updateProgress();
    const qint64 sent = m_engine->sent();
    delete m_engine;
    m_engine = nullptr;
    if (m_sendTab) {
        // Disconnected before the claim is given up, so a stop signal from the tab during the
        // release no longer reaches this dialog.
        disconnect(m_sendTab, &UiTabSend::externalSendStopped, this, &UiReplayDialog::stopReplay);
        m_sendTab->endExternalSend();
    }
    m_sendTab = nullptr;
    setPlaying(false);
    // A completed run fills the bar even if the last position came out lower; a stopped run leaves
    // it where it was.
    if (!stopped) m_progress->setValue(m_progress->maximum());
    m_statusLabel->setText(stopped ? tr("Stopped: %1 frames sent.").arg(sent)
                                   : tr("Done: %1 frames sent.").arg(sent));
}

void UiReplayDialog::updateProgress()
{
    if (!m_engine) return;
    const int total = m_engine->total();
    // Position 250 of 2000 gives 250 * 1000 / 2000 = 125, an eighth of the bar. The product is
    // formed in 64 bits, since position 3000000 times 1000 would overflow an int. A total of 0
    // shows an empty bar and avoids a division by zero.
    m_progress->setValue(total > 0 ? int(qint64(m_engine->position()) * m_progress->maximum() / total) : 0);
    // passes() is shown plus one, so a looping run begins with pass 1.
    m_statusLabel->setText(
        m_engine->options().loop
            ? tr("%1 frames sent, pass %2.").arg(m_engine->sent()).arg(m_engine->passes() + 1)
            : tr("%1 frames sent.").arg(m_engine->sent()));
}

void UiReplayDialog::setPlaying(bool playing)
{
    // Without a target Start stays disabled even when nothing is playing.
    m_startButton->setEnabled(!playing && !m_targets.isEmpty());
    m_stopButton->setEnabled(playing);
    for (QWidget *w : {static_cast<QWidget *>(m_targetCombo), static_cast<QWidget *>(m_recordedRadio),
                       static_cast<QWidget *>(m_scaledRadio), static_cast<QWidget *>(m_fastRadio),
                       static_cast<QWidget *>(m_loopCheck), static_cast<QWidget *>(m_idsEdit)})
        w->setEnabled(!playing);
    // The speed box needs both conditions: no run active and the scaled button chosen. Simply
    // enabling it after a run would unlock it for the other timings as well.
    m_speedSpin->setEnabled(!playing && m_scaledRadio->isChecked());
}

void UiReplayDialog::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the run first, so nothing goes on sending without a visible dialog.
    stopReplay();
    QDialog::closeEvent(event);
}

void UiReplayDialog::retranslate()
{
    setWindowTitle(tr("Replay Log"));
    // The count is taken when the texts are set, so the label does not follow a buffer that grows
    // afterwards; a null source shows 0.
    const int frames = m_source ? m_source->count() : 0;
    m_sourceLabel->setText(tr("Source: %1 (%2 frames)").arg(m_title).arg(frames));
    m_targetLabel->setText(tr("Send on:"));
    m_recordedRadio->setText(tr("As recorded"));
    m_scaledRadio->setText(tr("Speed factor"));
    m_fastRadio->setText(tr("As fast as the bus allows"));
    m_loopCheck->setText(tr("Loop"));
    m_idsLabel->setText(tr("Only identifiers (hex):"));
    m_idsEdit->setPlaceholderText(tr("all, or e.g. 100 1A0 18FEF100"));
    m_startButton->setText(tr("Start"));
    m_stopButton->setText(tr("Stop"));
    m_closeButton->setText(tr("Close"));
    // Explains the disabled Start button; with targets present the status text is left as it is.
    if (m_targets.isEmpty()) m_statusLabel->setText(tr("There is no started channel to send on."));
}

void UiReplayDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDialog::changeEvent(event);
}
