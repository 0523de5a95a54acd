/*
 * Builds a tool bar whose actions mostly just re-emit as signals, so whoever owns the bar decides
 * what start, save or filter means. Two of its buttons open menus holding display choices:
 * exclusive ones for time mode and number base, independent check marks for the Δt columns and row
 * order. Settings travel both ways: a user's choice leaves as a signal, while the show functions
 * move the check marks to match settings held elsewhere, without reporting them as new choices.
 * attachTable() links part of the menu choices straight to a frame table and then reads that
 * table's options back into the marks.
 */
#include "uimdichildtools.h"

#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QToolButton>

#include "framelist/uicanobjlistwidget.h"
#include "ulglobalset.h"

UiMdiChildTools::UiMdiChildTools(QWidget *parent) : QToolBar(parent)
{
    // The object names set here and below are untranslated, so lookups and style sheets that use
    // them keep working when the language changes. The visible texts stay empty until
    // retranslate() runs at the end.
    setObjectName(QStringLiteral("UiMdiChildTools"));
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    m_actStart = newAction("actStart", "start.png");
    connect(m_actStart, &QAction::triggered, this, &UiMdiChildTools::channelStartSignal);
    m_actStop = newAction("actStop", "stop.png");
    connect(m_actStop, &QAction::triggered, this, &UiMdiChildTools::channelStopSignal);
    addSeparator();
    m_actGoto = newAction("actGoto", "goto.png");
    connect(m_actGoto, &QAction::triggered, this, &UiMdiChildTools::gotoSignal);
    m_actClear = newAction("actClear", "clear.png");
    connect(m_actClear, &QAction::triggered, this, &UiMdiChildTools::clearSignal);
    m_actSave = newAction("actSave", "save.png");
    connect(m_actSave, &QAction::triggered, this, &UiMdiChildTools::saveSignal);
    addSeparator();
    m_actFilter = newAction("actFilter", "filter.png");
    connect(m_actFilter, &QAction::triggered, this, &UiMdiChildTools::filterSignal);
    m_actDatabases = newAction("actDatabases", "databases.png");
    connect(m_actDatabases, &QAction::triggered, this, &UiMdiChildTools::databasesSignal);
    addSeparator();
    m_actTimeShow = newAction("actTimeShow", "time_show.png");
    connect(m_actTimeShow, &QAction::triggered, this, &UiMdiChildTools::OnTimeShow);
    m_actShowType = newAction("actShowType", "show_type.png");
    connect(m_actShowType, &QAction::triggered, this, &UiMdiChildTools::OnShowType);
    addSeparator();
    // An action group is exclusive by default, so checking one of the two unchecks the other. The
    // connections use triggered, which setChecked() does not emit, so setting the initial mark
    // announces nothing.
    auto *sendGroup = new QActionGroup(this);
    m_actHideSendFrame = newAction("actHideSendFrame", "hide_send_frame.png");
    m_actHideSendFrame->setCheckable(true);
    sendGroup->addAction(m_actHideSendFrame);
    connect(m_actHideSendFrame, &QAction::triggered, this, &UiMdiChildTools::hideSendFrameSignal);
    m_actShowSendFrame = newAction("actShowSendFrame", "show_send_frame.png");
    m_actShowSendFrame->setCheckable(true);
    m_actShowSendFrame->setChecked(true);
    sendGroup->addAction(m_actShowSendFrame);
    connect(m_actShowSendFrame, &QAction::triggered, this, &UiMdiChildTools::showSendFrameSignal);

    m_timeMenu = new QMenu(this);
    m_timeMenu->setObjectName(QStringLiteral("timeMenu"));
    m_timeMenu->setMinimumWidth(100);
    auto *timeGroup = new QActionGroup(this);
    m_actClockTime = m_timeMenu->addAction(QString());
    m_actClockTime->setObjectName(QStringLiteral("actClockTime"));
    m_actComparativeTime = m_timeMenu->addAction(QString());
    m_actComparativeTime->setObjectName(QStringLiteral("actComparativeTime"));
    m_actAdapterTime = m_timeMenu->addAction(QString());
    m_actAdapterTime->setObjectName(QStringLiteral("actAdapterTime"));
    // One exclusive group spans the three time modes, so exactly one stays marked once clock time
    // is checked below. The Δt entries added later stay out of the group, because they combine
    // freely.
    for (QAction *a : {m_actClockTime, m_actComparativeTime, m_actAdapterTime}) {
        a->setCheckable(true);
        timeGroup->addAction(a);
    }
    m_actClockTime->setChecked(true);
    connect(m_actClockTime, &QAction::triggered, this, &UiMdiChildTools::clockTimeSignal);
    connect(m_actComparativeTime, &QAction::triggered, this, &UiMdiChildTools::comparativeTimeSignal);
    connect(m_actAdapterTime, &QAction::triggered, this, &UiMdiChildTools::adapterTimeSignal);
    m_timeMenu->addSeparator();
    // The Δt columns: either, both or none.
    m_actDeltaById = m_timeMenu->addAction(QString());
    m_actDeltaById->setObjectName(QStringLiteral("actDeltaById"));
    m_actDeltaInList = m_timeMenu->addAction(QString());
    m_actDeltaInList->setObjectName(QStringLiteral("actDeltaInList"));
    for (QAction *a : {m_actDeltaById, m_actDeltaInList})
        a->setCheckable(true);
    // These are on/off switches, so toggled is used to carry the new state as the signal's
    // argument. Unlike triggered, it also fires when code changes the mark, which is why
    // showReadingSettings() has to block it.
    connect(m_actDeltaById, &QAction::toggled, this, &UiMdiChildTools::deltaByIdSignal);
    connect(m_actDeltaInList, &QAction::toggled, this, &UiMdiChildTools::deltaInListSignal);
    // The menu is attached to the button, and triggering the action itself opens the same menu
    // through OnTimeShow().
    m_actTimeShow->setMenu(m_timeMenu);

    m_typeMenu = new QMenu(this);
    m_typeMenu->setObjectName(QStringLiteral("typeMenu"));
    m_typeMenu->setMinimumWidth(100);
    auto *typeGroup = new QActionGroup(this);
    m_actDec = m_typeMenu->addAction(QString());
    m_actDec->setObjectName(QStringLiteral("actDec"));
    m_actHex = m_typeMenu->addAction(QString());
    m_actHex->setObjectName(QStringLiteral("actHex"));
    for (QAction *a : {m_actDec, m_actHex}) {
        a->setCheckable(true);
        typeGroup->addAction(a);
    }
    m_actHex->setChecked(true);
    connect(m_actDec, &QAction::triggered, this, &UiMdiChildTools::showTypeDecSignal);
    connect(m_actHex, &QAction::triggered, this, &UiMdiChildTools::showTypeHexSignal);
    m_typeMenu->addSeparator();
    m_actWatchById = m_typeMenu->addAction(QString());
    m_actWatchById->setObjectName(QStringLiteral("actWatchById"));
    m_actWatchById->setCheckable(true);
    connect(m_actWatchById, &QAction::toggled, this, &UiMdiChildTools::watchByIdSignal);
    m_actShowType->setMenu(m_typeMenu);

    // Must come after all actions exist, since it dereferences every one of them.
    retranslate();
}

// The tool bar owns the returned action. The icon is a file name below the resource prefix, so
// "stop.png" loads ":/Resources/stop.png".
QAction *UiMdiChildTools::newAction(const char *objectName, const char *icon)
{
    QAction *action = addAction(QIcon(QStringLiteral(":/Resources/") + QLatin1String(icon)), QString());
    action->setObjectName(QString::fromLatin1(objectName));
    return action;
}

// Keeps exactly one of start and stop enabled. Until the first call both are enabled, as the
// constructor sets neither.
void UiMdiChildTools::setChannelRunning(bool running)
{
    m_actStart->setEnabled(!running);
    m_actStop->setEnabled(running);
}

// Only checks the chosen member of each pair; the exclusive groups clear the others. No signal
// blocker is needed, because these actions are connected through triggered. The flag can express
// just two time modes, so adapter time has to be shown with showTimeMode().
void UiMdiChildTools::showSettings(bool comparativeTime, bool decimal, bool hideSendFrames)
{
    (comparativeTime ? m_actComparativeTime : m_actClockTime)->setChecked(true);
    (decimal ? m_actDec : m_actHex)->setChecked(true);
    (hideSendFrames ? m_actHideSendFrame : m_actShowSendFrame)->setChecked(true);
}

// Any value other than the two tested falls back to clock time, so one mode is marked whatever is
// passed in.
void UiMdiChildTools::showTimeMode(int timeMode)
{
    if (timeMode == UlChannelOptions::AdapterTime)
        m_actAdapterTime->setChecked(true);
    else if (timeMode == UlChannelOptions::ComparativeTime)
        m_actComparativeTime->setChecked(true);
    else
        m_actClockTime->setChecked(true);
}

void UiMdiChildTools::showReadingSettings(int deltaColumns, bool watchById)
{
    // Showing a setting is not choosing it again.
    const QSignalBlocker blockId(m_actDeltaById), blockList(m_actDeltaInList), blockSort(m_actWatchById);
    // deltaColumns is a set of bits, each tested on its own: 0 clears both marks, and both bits
    // together set both. The blockers above last until the function returns, covering all three
    // calls.
    m_actDeltaById->setChecked(deltaColumns & UlChannelOptions::DeltaById);
    m_actDeltaInList->setChecked(deltaColumns & UlChannelOptions::DeltaInList);
    m_actWatchById->setChecked(watchById);
}

// The table must not be null, and its options are read at once. Call this once per table: a second
// call would connect the slots again and run them twice for each choice. Clock time, comparative
// time and the number base are not connected here; their signals need a receiver elsewhere.
void UiMdiChildTools::attachTable(UiCanObjListWidget *table)
{
    connect(this, &UiMdiChildTools::adapterTimeSignal, table, &UiCanObjListWidget::onAdapterTime);
    connect(this, &UiMdiChildTools::deltaByIdSignal, table, &UiCanObjListWidget::onDeltaById);
    connect(this, &UiMdiChildTools::deltaInListSignal, table, &UiCanObjListWidget::onDeltaInList);
    connect(this, &UiMdiChildTools::watchByIdSignal, table, &UiCanObjListWidget::onWatchById);
    const UlChannelOptions &options = *table->options();
    showTimeMode(options.timeMode.load());
    showReadingSettings(options.deltaColumns.load(), options.watchById.load());
}

// Opens the menu just under the action's button, using global coordinates as exec() expects. If
// the bar has no widget for the action, nothing opens. exec() returns only after the menu closes,
// so a chosen entry's signal is handled before this function ends.
void UiMdiChildTools::popupMenu(QAction *action, QMenu *menu)
{
    QWidget *button = widgetForAction(action);
    if (!button) return;
    const QPoint pos = button->mapToGlobal(QPoint(0, button->sizeHint().height()));
    menu->exec(pos);
}

void UiMdiChildTools::OnTimeShow()
{
    popupMenu(m_actTimeShow, m_timeMenu);
}

void UiMdiChildTools::OnShowType()
{
    popupMenu(m_actShowType, m_typeMenu);
}

// Sets every visible text again from the current translation, so it can be run any number of times
// without touching check marks or enabled states. A new action needs a line here, or it stays
// without text.
void UiMdiChildTools::retranslate()
{
    auto set = [](QAction *a, const QString &text) {
        a->setText(text);
        a->setStatusTip(text);
    };
    set(m_actStart, tr("Start"));
    set(m_actStop, tr("Stop"));
    set(m_actGoto, tr("Goto"));
    set(m_actClear, tr("Clear"));
    set(m_actSave, tr("Save"));
    set(m_actFilter, tr("Filter"));
    set(m_actDatabases, tr("Databases…"));
    // Replaces the short status tip that set() has just written, so it must follow that call.
    m_actDatabases->setStatusTip(tr("DBC files that decode this window's frames into signals"));
    set(m_actTimeShow, tr("Time Show"));
    set(m_actShowType, tr("Show Type"));
    set(m_actHideSendFrame, tr("Hide Send Frame"));
    set(m_actShowSendFrame, tr("Show Send Frame"));
    set(m_actClockTime, tr("Clock Time"));
    set(m_actComparativeTime, tr("Comparative Time"));
    set(m_actAdapterTime, tr("Adapter Time"));
    set(m_actDeltaById, tr("Δt Same Identifier"));
    set(m_actDeltaInList, tr("Δt Previous Frame"));
    set(m_actWatchById, tr("Watch Rows by Identifier"));
    set(m_actDec, tr("DEC"));
    set(m_actHex, tr("HEX"));
}

// Qt sends LanguageChange when a translator is installed or removed. The base class still gets
// every event, as it handles style and other changes itself.
void UiMdiChildTools::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QToolBar::changeEvent(event);
}
