/*
 * Builds the main window and ties together its actions, the MDI sub-windows of channels and opened
 * logs, and the one DevCan device. Opening a device adds a window per initialised channel;
 * releasing it stops and deletes those windows before the device is closed, while log windows
 * stay. The status bar is wired to one channel window at a time, m_curChild, and rewired on
 * activation. Which actions are enabled follows from the device and the windows present, so
 * updateActions() has to run after either changes.
 */
#include "trellmon.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLayout>
#include <QMdiSubWindow>
#include <QToolBar>

#include "about/uiaboutdlg.h"
#include "busstatus/uibusstatus.h"
#include "channel/uimdichildcangen.h"
#include "common/uifiledialog.h"
#include "common/uimessagebox.h"
#include "devcan.h"
#include "framelist/uicanobjlistwidget.h"
#include "logview/uimdichildlog.h"
#include "opendevice/uiopendevice.h"
#include "replay/uireplaydialog.h"
#include "sendtab/uitabsend.h"
#include "sendtab/uitabsendtaskpage.h"
#include "settings/uibuffersetting.h"
#include "settings/uiidformatsetting.h"
#include "settings/uinamesetting.h"
#include "ui_trellmon.h"
#include "uimdiarea.h"
#include "uistatusbar.h"
#include "ulbuffer.h"
#include "ulglobalset.h"
#include "ulnamemapping.h"

namespace {
// Loaded at start and also compared with the paths listed in createLanguageActions(), so it must
// be spelt just as QDir reports it, or no language entry starts out checked.
const char *const kChineseCatalogue = ":/translations/Trellmon_zh.qm";
// Each catalogue names its own language through this entry.
const char *const kLanguageName = QT_TRANSLATE_NOOP("Trellmon", "English");
} // namespace

// The order matters: the MDI area exists before the actions that connect to it, the actions before
// the menus and tool bar that show them, and the filled bar before its buttons get their width.
Trellmon::Trellmon(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), ui(new Ui::TrellmonClass)
{
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/Resources/icon.png")));

    m_mdiArea = new UiMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);

    createActions();
    createMenusAndToolBar();
    // The buttons have fixed widths; a slightly smaller text keeps the longer English
    // captions ("Open Device") whole.
    QFont barFont = ui->mainToolBar->font();
    // A size of 9 points becomes 8, while 8 or less stays. A font set in pixels reports -1 here
    // and is left alone too.
    if (barFont.pointSizeF() > 8.0) barFont.setPointSizeF(barFont.pointSizeF() - 1.0);
    ui->mainToolBar->setFont(barFont);
    setToolButtonWidth(60);

    m_statusBar = new UiStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(m_statusBar);

    // The state with no device and no window; from the first device or log on, updateActions()
    // decides these.
    m_actOpen->setEnabled(true);
    m_actClose->setEnabled(false);
    m_actTabbed->setEnabled(false);
    m_actSubWindow->setEnabled(false);
    m_actTile->setEnabled(false);
    m_actCascade->setEnabled(false);

    if (m_translator.load(QString::fromLatin1(kChineseCatalogue)))
        QApplication::installTranslator(&m_translator);
    // The actions were made without texts. This call fills them in even if the catalogue did not
    // load, when tr() returns the English source texts.
    retranslateActions();
}

Trellmon::~Trellmon()
{
    // Normally closeEvent has closed the device; a window destroyed without closing must
    // not leave receive threads running on an open device.
    if (DevCan::instance().isOpen()) {
        // Channels are stopped first, while the device they use is still open.
        for (QMdiSubWindow *sub : m_mdiArea->subWindowList()) {
            if (auto *child = qobject_cast<UiMdiChildCanGen *>(sub->widget())) child->onStop();
        }
        DevCan::instance().closeDevice();
    }
    QApplication::removeTranslator(&m_translator);
    delete UlNameMapping::getSingleton();
    // Frees only the holder of pointers; the widgets made by setupUi() are children of this window
    // and go with it.
    delete ui;
}

// Null while an opened log is the active window and after the device is released. The QPointer
// also turns null by itself when the window is deleted.
UiMdiChildCanGen *Trellmon::currentChannelWindow() const
{
    return m_curChild;
}

// Gives the action an icon from the resource folder, if one is named, but no text: every action
// made here also needs a line in retranslateActions(), or it shows up without a caption.
QAction *Trellmon::newAction(const char *objectName, const QString &icon)
{
    auto *action = new QAction(this);
    action->setObjectName(QString::fromLatin1(objectName));
    if (!icon.isEmpty()) action->setIcon(QIcon(QStringLiteral(":/Resources/") + icon));
    return action;
}

// Slots hang on triggered, which setChecked() does not emit, so setting the initial check marks
// below runs none of them.
void Trellmon::createActions()
{
    m_actExit = newAction("actExit", QStringLiteral("exit.png"));
    // Goes through closeEvent(), so the question about unsaved tasks can still stop the exit.
    connect(m_actExit, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    m_actOpenLog = newAction("actOpenLog", QStringLiteral("open.png"));
    connect(m_actOpenLog, &QAction::triggered, this, &Trellmon::openLog);

    m_actOpen = newAction("actOpen", QStringLiteral("open.png"));
    connect(m_actOpen, &QAction::triggered, this, &Trellmon::openDevice);
    m_actClose = newAction("actClose", QStringLiteral("close.png"));
    connect(m_actClose, &QAction::triggered, this, &Trellmon::closeDevice);

    // The group is exclusive: checking one mode unchecks the other. The signals only pass through
    // this window to the channel and log windows connected to them.
    m_scrollGroup = new QActionGroup(this);
    m_actManualScroll = newAction("actManualScroll", QStringLiteral("manualScroll.png"));
    m_actManualScroll->setCheckable(true);
    m_scrollGroup->addAction(m_actManualScroll);
    connect(m_actManualScroll, &QAction::triggered, this, &Trellmon::manualScrollSignal);
    m_actAutoScroll = newAction("actAutoScroll", QStringLiteral("autoScroll.png"));
    m_actAutoScroll->setCheckable(true);
    m_actAutoScroll->setChecked(true);
    m_scrollGroup->addAction(m_actAutoScroll);
    connect(m_actAutoScroll, &QAction::triggered, this, &Trellmon::autoScrollSignal);

    m_actWatch = newAction("actWatch", QStringLiteral("watch.png"));
    m_actWatch->setCheckable(true);
    connect(m_actWatch, &QAction::triggered, this, &Trellmon::onWatch);

    m_actBufferSetting = newAction("actBufferSetting", QStringLiteral("buffer.png"));
    connect(m_actBufferSetting, &QAction::triggered, this, &Trellmon::devBufferSetting);
    m_actIdFormatSetting = newAction("actIdFormatSetting", QStringLiteral("id_format.png"));
    connect(m_actIdFormatSetting, &QAction::triggered, this, &Trellmon::devIdFormatSetting);
    // Twins of the two actions above with the same slots: those go in the menu, these on the tool
    // bar with shorter captions.
    m_actBuffer = newAction("actBuffer", QStringLiteral("buffer.png"));
    connect(m_actBuffer, &QAction::triggered, this, &Trellmon::devBufferSetting);
    m_actIdFormat = newAction("actIdFormat", QStringLiteral("id_format.png"));
    connect(m_actIdFormat, &QAction::triggered, this, &Trellmon::devIdFormatSetting);

    m_actToolbars = newAction("actToolbars");
    m_actToolbars->setCheckable(true);
    m_actToolbars->setChecked(true);
    connect(m_actToolbars, &QAction::triggered, this, &Trellmon::viewToolbars);
    m_actStatusBar = newAction("actStatusBar");
    m_actStatusBar->setCheckable(true);
    m_actStatusBar->setChecked(true);
    connect(m_actStatusBar, &QAction::triggered, this, &Trellmon::viewStatusbar);

    m_actBusStatus = newAction("actBusStatus", QStringLiteral("bus_status.png"));
    connect(m_actBusStatus, &QAction::triggered, this, &Trellmon::toolBusStatus);
    m_actNameSetting = newAction("actNameSetting", QStringLiteral("name.png"));
    connect(m_actNameSetting, &QAction::triggered, this, &Trellmon::toolNameSetting);

    m_windowModeGroup = new QActionGroup(this);
    m_actTabbed = newAction("actTabbed");
    m_actTabbed->setCheckable(true);
    m_actTabbed->setChecked(true);
    m_windowModeGroup->addAction(m_actTabbed);
    connect(m_actTabbed, &QAction::triggered, this, &Trellmon::tabWindows);
    m_actSubWindow = newAction("actSubWindow");
    m_actSubWindow->setCheckable(true);
    m_windowModeGroup->addAction(m_actSubWindow);
    connect(m_actSubWindow, &QAction::triggered, this, &Trellmon::subWindows);

    // Triggering the action already checked in an exclusive group still emits triggered, so the
    // windows can be tiled again after being moved.
    m_arrangeGroup = new QActionGroup(this);
    m_actTile = newAction("actTile");
    m_actTile->setCheckable(true);
    m_actTile->setChecked(true);
    m_arrangeGroup->addAction(m_actTile);
    connect(m_actTile, &QAction::triggered, m_mdiArea, &QMdiArea::tileSubWindows);
    m_actCascade = newAction("actCascade");
    m_actCascade->setCheckable(true);
    m_arrangeGroup->addAction(m_actCascade);
    connect(m_actCascade, &QAction::triggered, m_mdiArea, &QMdiArea::cascadeSubWindows);

    m_actAbout = newAction("actAbout", QStringLiteral("about.png"));
    connect(m_actAbout, &QAction::triggered, this, &Trellmon::aboutHelp);

    // Created and connected, but offered nowhere: there is no configuration file yet.
    m_actImport = newAction("actImport", QStringLiteral("import.png"));
    connect(m_actImport, &QAction::triggered, this, &Trellmon::fileCnfImport);
    m_actExport = newAction("actExport", QStringLiteral("export.png"));
    connect(m_actExport, &QAction::triggered, this, &Trellmon::fileCnfExport);

    // Stays disabled until a device is open and the active window has a frame buffer;
    // onSubWindowActivated() and updateActions() both check this.
    m_actReplay = newAction("actReplay");
    m_actReplay->setEnabled(false);
    connect(m_actReplay, &QAction::triggered, this, &Trellmon::replayLog);

    m_languageGroup = new QActionGroup(this);
    createLanguageActions();
}

void Trellmon::createLanguageActions()
{
    // Every compiled catalogue is one entry, named in its own language; sorted by file name.
    const QFileInfoList files =
        QDir(QStringLiteral(":/translations"))
            .entryInfoList(QStringList{QStringLiteral("*.qm")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString path = file.absoluteFilePath();
        // A throwaway translator, never installed, that is loaded only to read the catalogue's
        // name for its own language. If it fails to load or lacks the entry, the path serves as
        // the name.
        QTranslator probe;
        QString name = path;
        if (probe.load(path)) {
            const QString translated = probe.translate("Trellmon", kLanguageName);
            if (!translated.isEmpty()) name = translated;
        }
        auto *action = new QAction(name, this);
        // The part after the last underscore is used: ":/translations/Trellmon_zh.qm" has the base
        // name "Trellmon_zh" and gives "actLanguage_zh".
        action->setObjectName(QStringLiteral("actLanguage_") + file.completeBaseName().section('_', -1));
        // changeLanguage() reads the catalogue's path back from here.
        action->setData(path);
        action->setCheckable(true);
        action->setChecked(path == QLatin1String(kChineseCatalogue));
        m_languageGroup->addAction(action);
        connect(action, &QAction::triggered, this, &Trellmon::changeLanguage);
        m_languageActions.append(action);
    }
}

// Needs m_languageActions filled already, since the menu takes the list as it is now; an entry
// appended later would not appear.
void Trellmon::createMenusAndToolBar()
{
    ui->menuFile->addAction(m_actOpenLog);
    ui->menuFile->addSeparator();
    ui->menuFile->addAction(m_actExit);

    ui->menuOperation->addAction(m_actOpen);
    ui->menuOperation->addAction(m_actClose);
    ui->menuOperation->addSeparator();
    ui->menuOperation->addAction(m_actManualScroll);
    ui->menuOperation->addAction(m_actAutoScroll);
    ui->menuOperation->addSeparator();
    ui->menuOperation->addAction(m_actWatch);
    ui->menuOperation->addSeparator();
    ui->menuOperation->addAction(m_actBufferSetting);
    ui->menuOperation->addAction(m_actIdFormatSetting);
    ui->menuOperation->addSeparator();
    ui->menuOperation->addAction(m_actReplay);

    ui->menuView->addAction(m_actToolbars);
    ui->menuView->addAction(m_actStatusBar);

    ui->menuTools->addAction(m_actBusStatus);
    ui->menuTools->addAction(m_actNameSetting);

    ui->menuWindow->addAction(m_actTabbed);
    ui->menuWindow->addAction(m_actSubWindow);
    ui->menuWindow->addSeparator();
    ui->menuWindow->addAction(m_actTile);
    ui->menuWindow->addAction(m_actCascade);

    ui->menuLanguage->addActions(m_languageActions);

    ui->menuHelp->addAction(m_actAbout);

    QToolBar *bar = ui->mainToolBar;
    bar->addAction(m_actOpen);
    bar->addAction(m_actClose);
    bar->addAction(m_actBuffer);
    bar->addAction(m_actIdFormat);
    bar->addAction(m_actBusStatus);
    bar->addAction(m_actNameSetting);
    bar->addAction(m_actManualScroll);
    bar->addAction(m_actAutoScroll);
    bar->addAction(m_actWatch);
}

// tr() looks a text up at the moment of the call, so this runs again after each language change.
// The language entries are left out because they keep their own names.
void Trellmon::retranslateActions()
{
    auto set = [](QAction *action, const QString &text, const QString &tip) {
        action->setText(text);
        action->setStatusTip(tip);
    };
    set(m_actExit, tr("Exit"), tr("Exit application"));
    set(m_actOpenLog, tr("Open Log…"), tr("Open a recorded log"));
    set(m_actOpen, tr("&Open"), tr("Open the device"));
    set(m_actClose, tr("&Close"), tr("Close the device"));
    set(m_actManualScroll, tr("ManualScroll"), tr("Manual Scroll"));
    // Without a tool tip of its own an action shows its caption, here the unspaced "ManualScroll";
    // the status tip reads better.
    m_actManualScroll->setToolTip(m_actManualScroll->statusTip());
    set(m_actAutoScroll, tr("AutoScroll"), tr("Auto Scroll"));
    m_actAutoScroll->setToolTip(m_actAutoScroll->statusTip());
    set(m_actWatch, tr("Watch"), tr("Watch Data"));
    m_actWatch->setToolTip(m_actWatch->statusTip());
    set(m_actBufferSetting, tr("Buffer Setting"), tr("Data List Setting"));
    set(m_actIdFormatSetting, tr("ID Format Setting"), tr("ID Format Setting"));
    set(m_actBuffer, tr("Buffer"), tr("Data List Setting"));
    set(m_actIdFormat, tr("ID Format"), tr("ID Format"));
    set(m_actToolbars, tr("Toolbars"), tr("Show or hide the toolbars"));
    set(m_actStatusBar, tr("Status Bar"), tr("Show or hide the status bar"));
    set(m_actBusStatus, tr("Bus Status"), tr("Bus Status"));
    set(m_actNameSetting, tr("Name Setting"), tr("Name Setting"));
    set(m_actTabbed, tr("Tabbed"), tr("Tabbed the windows"));
    set(m_actSubWindow, tr("SubWindow"), tr("Sub the windows"));
    set(m_actTile, tr("&Tile"), tr("Tile the windows"));
    set(m_actCascade, tr("&Cascade"), tr("Cascade the windows"));
    set(m_actAbout, tr("&About"), tr("About Trellmon"));
    set(m_actImport, tr("Import"), tr("Import Config"));
    set(m_actExport, tr("Export"), tr("Export Config"));
    set(m_actReplay, tr("Replay Log\u2026"), tr("Send the frames of the active window on a started channel"));
}

// Equal minimum and maximum fix the width. Only widgets now in the bar's layout are reached, so
// buttons added later need another call; items without a widget are skipped.
void Trellmon::setToolButtonWidth(int width)
{
    QLayout *layout = ui->mainToolBar->layout();
    for (int i = 0; layout && i < layout->count(); ++i) {
        if (QWidget *w = layout->itemAt(i)->widget()) {
            w->setMinimumWidth(width);
            w->setMaximumWidth(width);
        }
    }
}

// Works only as the slot of a language action: the catalogue is taken from sender(), and a direct
// call finds none and returns.
void Trellmon::changeLanguage()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action) return;
    const QString path = action->data().toString();
    // Re-installing sends every widget a language-change event.
    QApplication::removeTranslator(&m_translator);
    // load() drops the old contents first, so after a failure the translator is empty and the
    // texts fall back to the English of the source.
    if (!m_translator.load(path)) qWarning("Cannot load the catalogue %s", qPrintable(path));
    QApplication::installTranslator(&m_translator);
    // A path with "zh" in it, such as ":/translations/Trellmon_zh.qm", gives 60, the same as the
    // constructor sets; every other catalogue gets 78 for its longer captions.
    setToolButtonWidth(path.contains(QLatin1String("zh")) ? 60 : 78);
}

// Repeats every text this window set itself. The device note was stored as finished text, so it is
// fetched again in the new language, but only while the device is gone.
void Trellmon::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        retranslateActions();
        if (m_deviceGone) m_statusBar->setDeviceNote(UiMdiChildCanGen::deviceGoneText());
    }
    QMainWindow::changeEvent(event);
}

void Trellmon::tabWindows()
{
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
}

void Trellmon::subWindows()
{
    m_mdiArea->setViewMode(QMdiArea::SubWindowView);
}

void Trellmon::viewToolbars()
{
    // isHidden() tells whether the bar itself was hidden, whatever the state of the main window;
    // isVisible() would also be false while the main window is not shown.
    ui->mainToolBar->setVisible(ui->mainToolBar->isHidden());
    // The mark is taken from the bar, not from the click. Had the bar been hidden another way with
    // the mark still on, the click would clear the mark while showing the bar.
    m_actToolbars->setChecked(!ui->mainToolBar->isHidden());
}

void Trellmon::viewStatusbar()
{
    m_statusBar->setVisible(m_statusBar->isHidden());
    m_actStatusBar->setChecked(!m_statusBar->isHidden());
}

void Trellmon::onSubClosed(int) {}
void Trellmon::fileCnfImport() {}
void Trellmon::fileCnfExport() {}

void Trellmon::devBufferSetting()
{
    UiBufferSetting dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        // One cycle serves all windows: it is read from the buffer of channel 0 and handed to
        // channels and logs alike.
        const int cycle = UlBuffer::instance(0).getRefreshCycle();
        for (QMdiSubWindow *sub : m_mdiArea->subWindowList()) {
            if (auto *child = qobject_cast<UiMdiChildCanGen *>(sub->widget())) child->setRefreshCycle(cycle);
            if (auto *log = qobject_cast<UiMdiChildLog *>(sub->widget())) log->setRefreshCycle(cycle);
        }
    }
}

void Trellmon::devIdFormatSetting()
{
    UiIdFormatSetting dialog(this);
    // Reaches the windows through the connections made in createChannelWindows() and
    // addLogWindow(); a new kind of window has to be connected there to follow the format.
    if (dialog.exec() == QDialog::Accepted) emit idFormatChanged();
}

void Trellmon::aboutHelp()
{
    UiAboutDlg dialog(this);
    dialog.exec();
}

void Trellmon::toolBusStatus()
{
    UiBusStatus::showBusStatus();
}

void Trellmon::toolNameSetting()
{
    UiNameSetting dialog(this);
    dialog.exec();
}

// ---- device open flow ----

void Trellmon::openDevice()
{
    // Three outcomes: Accepted means there are channels to show, -1 means opening failed and is
    // reported, and anything else, such as a cancelled dialog, changes nothing.
    UiOpenDevice dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        createChannelWindows();
        updateActions();
    } else if (dialog.result() == -1) {
        const QString why = dialog.failureText();
        UiMessageBox::critical(
            this, tr("Error"),
            why.isEmpty() ? tr("Open device failed.") : tr("Open device failed: %1.").arg(why), tr("Ok"));
    }
}

void Trellmon::createChannelWindows()
{
    DevCan &dev = DevCan::instance();
    const int channels = int(dev.getChannels());
    for (int i = 0; i < channels; ++i) {
        // The index is the channel number, not a count of windows: with two channels of which only
        // channel 1 is initialised, one window is made, for channel 1.
        if (!dev.isInited(i)) continue;
        auto *child = new UiMdiChildCanGen(m_mdiArea, i);
        QMdiSubWindow *sub = m_mdiArea->addSubWindow(child);
        sub->setWindowIcon(QIcon(QStringLiteral(":/Resources/null.ico")));
        child->show();
        // These connections need no undoing, as Qt drops them when releaseDevice() deletes the
        // window.
        connect(child, &UiMdiChildCanGen::closeSignal, this, &Trellmon::onSubClosed);
        connect(child, &UiMdiChildCanGen::deviceGoneSignal, this, &Trellmon::onDeviceGone);
        connect(this, &Trellmon::idFormatChanged, child, &UiMdiChildCanGen::idFormatChangedSignal);
        connect(this, &Trellmon::manualScrollSignal, child, &UiMdiChildCanGen::manualScrollSignal);
        connect(this, &Trellmon::autoScrollSignal, child, &UiMdiChildCanGen::autoScrollSignal);
    }
    m_mdiArea->setViewMode(QMdiArea::TabbedView);

    // In creation order the first window can be a log opened before the device.
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (!subs.isEmpty()) {
        m_mdiArea->setActiveSubWindow(subs.first());
        // Called directly because on the first opening the signal is connected only below. If the
        // signal has run the slot already, the second call finds the same channel window and
        // returns.
        onSubWindowActivated(subs.first());
    }
    // Every opened device and log gets here or to the same call in addLogWindow(); without
    // UniqueConnection the slot would run once per call for each activation.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &Trellmon::onSubWindowActivated,
            Qt::UniqueConnection);
}

// The two branches must list the same pairs. One missing from the second would let a window left
// behind go on writing to the status bar, and would be doubled on its next activation.
void Trellmon::connectStatusBar(UiMdiChildCanGen *child, bool on)
{
    if (on) {
        connect(child, &UiMdiChildCanGen::recvNumSignal, m_statusBar, &UiStatusBar::setRecvFrames);
        connect(child, &UiMdiChildCanGen::sendNumSignal, m_statusBar, &UiStatusBar::setSendFrames);
        connect(child, &UiMdiChildCanGen::usedTimeSignal, m_statusBar, &UiStatusBar::setSendTime);
        connect(child, &UiMdiChildCanGen::clearSignal, m_statusBar, &UiStatusBar::clear);
        connect(m_statusBar, &UiStatusBar::clearSignal, child, &UiMdiChildCanGen::clsNum);
    } else {
        disconnect(child, &UiMdiChildCanGen::recvNumSignal, m_statusBar, &UiStatusBar::setRecvFrames);
        disconnect(child, &UiMdiChildCanGen::sendNumSignal, m_statusBar, &UiStatusBar::setSendFrames);
        disconnect(child, &UiMdiChildCanGen::usedTimeSignal, m_statusBar, &UiStatusBar::setSendTime);
        disconnect(child, &UiMdiChildCanGen::clearSignal, m_statusBar, &UiStatusBar::clear);
        disconnect(m_statusBar, &UiStatusBar::clearSignal, child, &UiMdiChildCanGen::clsNum);
    }
}

void Trellmon::onSubWindowActivated(QMdiSubWindow *sub)
{
    // Set before the returns below, so that it is right for a null window and for an unchanged one
    // too. With null, the counters stay wired to the last channel window.
    m_actReplay->setEnabled(DevCan::instance().isOpen() && activeBuffer());
    if (!sub) return;
    auto *child = qobject_cast<UiMdiChildCanGen *>(sub->widget());
    // A log window always clears the counters, also when no channel window was active before.
    if (child && child == m_curChild) return;
    if (m_curChild) {
        // The old window may be gone already (closed by the user); only a live one is unwired.
        for (QMdiSubWindow *s : m_mdiArea->subWindowList()) {
            if (s->widget() == m_curChild) {
                connectStatusBar(m_curChild, false);
                break;
            }
        }
    }
    if (child) {
        connectStatusBar(child, true);
        // The signals report only later changes, so the current counts are copied over at once.
        m_statusBar->setRecvFrames(child->recvFrames());
        m_statusBar->setSendFrames(child->sendFrames());
        m_statusBar->setSendTime(child->usedTime());
    } else {
        // An opened log counts nothing: the counters of the window left are not its own.
        m_statusBar->setRecvFrames(0);
        m_statusBar->setSendFrames(0);
        m_statusBar->setSendTime(-1.0);
    }
    // Set last, since the unwiring above needs the old value. Going from channel 0 to a log and
    // back, the log leaves null here, so channel 0 passes the early return and is wired again,
    // once.
    m_curChild = child;
}

bool Trellmon::confirmDiscardTasks()
{
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto *child = qobject_cast<UiMdiChildCanGen *>(sub->widget());
        UiTabSendTaskPage *page = child ? child->sendTab()->taskPage() : nullptr;
        if (!page || !page->hasUnsavedTasks()) continue;
        // Brings the list in question to the front, so the user sees what the question is about.
        m_mdiArea->setActiveSubWindow(sub);
        const int answer = UiMessageBox::askSave(
            this, tr("Unsaved Tasks"),
            tr("The task list of channel %1 has changes that were not saved.\nSave them before closing?")
                .arg(child->channel()),
            tr("Save"), tr("Discard"), tr("Cancel"));
        // Cancel at any channel keeps everything. Discard does not touch the page, so with Discard
        // for channel 0 and Cancel for channel 1 both lists are still there, and both are asked
        // about next time.
        if (answer == QMessageBox::Cancel) return false;
        if (answer == QMessageBox::Save) {
            page->saveTasks();
            if (page->hasUnsavedTasks()) return false; // not saved after all: keep everything
        }
    }
    return true;
}

void Trellmon::closeDevice()
{
    if (!confirmDiscardTasks()) return;
    releaseDevice();
}

void Trellmon::releaseDevice()
{
    // The windows go at once, not later: their clean-up (the channel's device queue and
    // buffer) belongs to this device, not to one opened after it.
    // Opened logs belong to no device and stay.
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    // Walks a copy of the list, because the loop takes windows out of the area.
    for (QMdiSubWindow *sub : subs) {
        auto *child = qobject_cast<UiMdiChildCanGen *>(sub->widget());
        if (!child) continue;
        child->onStop();
        // Only detaches the sub-window, which then has no owner, hence the delete; that takes the
        // channel window inside with it.
        m_mdiArea->removeSubWindow(sub);
        delete sub;
    }
    m_curChild = nullptr;
    // Comes after the windows are deleted, as their clean-up still needs this device's queues.
    DevCan::instance().closeDevice();
    // Cleared so that the loss of the next device is reported again.
    m_deviceGone = false;
    m_statusBar->setDeviceNote(QString());
    updateActions();
}

void Trellmon::onDeviceGone()
{
    // Every channel of the adapter reports it; the user is told once.
    if (m_deviceGone) return;
    // Set before the windows are told, so a report that arrives in answer returns above. The
    // device is not closed here; its windows and their data stay until the user closes it.
    m_deviceGone = true;
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
        if (auto *child = qobject_cast<UiMdiChildCanGen *>(sub->widget())) child->onDeviceGone();
    m_statusBar->setDeviceNote(UiMdiChildCanGen::deviceGoneText());
}

// Safe to repeat, as it works from the present state alone. With the device closed and one log
// open, Open and the window arrangement are enabled, Close and Replay are not.
void Trellmon::updateActions()
{
    const bool open = DevCan::instance().isOpen();
    const bool windows = open || !logWindows().isEmpty();
    m_actOpen->setEnabled(!open);
    m_actClose->setEnabled(open);
    m_actTabbed->setEnabled(windows);
    m_actSubWindow->setEnabled(windows);
    m_actTile->setEnabled(windows);
    m_actCascade->setEnabled(windows);
    m_actReplay->setEnabled(open && activeBuffer());
}

// Searches the active window at any depth for a frame table, so channel and log windows both
// qualify. The title is written only when a buffer is returned, and the buffer still belongs to
// its owner, not to the caller.
UlBuffer *Trellmon::activeBuffer(QString *title) const
{
    QMdiSubWindow *sub = m_mdiArea->activeSubWindow();
    QWidget *window = sub ? sub->widget() : nullptr;
    auto *table = window ? window->findChild<UiCanObjListWidget *>() : nullptr;
    if (!table || !table->buffer()) return nullptr;
    if (title) *title = window->windowTitle();
    return table->buffer();
}

void Trellmon::replayLog()
{
    QString title;
    UlBuffer *source = activeBuffer(&title);
    if (!source) return;
    QList<UiReplayDialog::Target> targets;
    // Only started channels can take frames, the active window's own included. The list may be
    // empty, and the dialog opens all the same.
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto *child = qobject_cast<UiMdiChildCanGen *>(sub->widget());
        if (child && DevCan::instance().isStarted(child->channel()))
            targets.append({child->channel(), child->windowTitle(), child->sendTab()});
    }
    // Modal: the source window and the device stay as they are while frames are read from it.
    UiReplayDialog dialog(source, title, targets, this);
    dialog.exec();
}

void Trellmon::onWatch()
{
    UlGlobalSet &set = UlGlobalSet::instance();
    set.onWatch();
    // Read after the call above, so this is the new state. When watching has ended, clearW() runs
    // for channels 0 to 3 however many the device has; the logs are told either way.
    if (!set.isWatch()) {
        for (int channel = 0; channel < 4; ++channel)
            UlBuffer::instance(channel).clearW();
    }
    for (UiMdiChildLog *log : logWindows())
        log->onWatchChanged();
}

// ---- opened logs ----

void Trellmon::openLog()
{
    const QStringList filters{tr("Logs (*.log *.asc *.blf *.pcapng *.csv *.CSV)"),
                              tr("candump log (*.log)"),
                              tr("ASC log (*.asc)"),
                              tr("BLF log (*.blf)"),
                              tr("PCAP-NG capture (*.pcapng)"),
                              tr("CSV File (*.csv *.CSV)"),
                              tr("All files (*)")};
    // The filter only narrows the listing: the path alone goes on, and openFile() is not told
    // which filter was chosen.
    const QString path =
        UiFileDialog::getOpenFileName(this, tr("Open Log"), QString(), filters.join(QStringLiteral(";;")));
    if (!path.isEmpty()) openLogFiles({path});
}

QList<UiMdiChildLog *> Trellmon::openLogFiles(const QStringList &paths)
{
    QList<UiMdiChildLog *> opened;
    for (const QString &path : paths) {
        if (UiMdiChildLog *child = UiMdiChildLog::openFile(this, path)) {
            addLogWindow(child);
            opened.append(child);
        }
    }
    // Once after all files is enough; the first log enables the window arrangement even with no
    // device open.
    updateActions();
    return opened;
}

// Built anew from the MDI area at each call, so no list of logs has to be kept in step when the
// user closes one.
QList<UiMdiChildLog *> Trellmon::logWindows() const
{
    QList<UiMdiChildLog *> out;
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto *log = qobject_cast<UiMdiChildLog *>(sub->widget())) out.append(log);
    return out;
}

void Trellmon::addLogWindow(UiMdiChildLog *child)
{
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(child);
    // Closing has to destroy the window, not hide it: only then does destroyed fire below and the
    // log leave logWindows().
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(QIcon(QStringLiteral(":/Resources/null.ico")));
    connect(this, &Trellmon::idFormatChanged, child, &UiMdiChildLog::idFormatChangedSignal);
    connect(this, &Trellmon::manualScrollSignal, child, &UiMdiChildLog::manualScrollSignal);
    connect(this, &Trellmon::autoScrollSignal, child, &UiMdiChildLog::autoScrollSignal);
    // Queued, because destroyed is emitted in the middle of the window's tear-down; by the time
    // the event loop runs the slot, the area no longer lists it.
    connect(child, &QObject::destroyed, this, &Trellmon::updateActions, Qt::QueuedConnection);
    // Keeps the mode the user chose, unlike opening a device, which switches to tabs.
    m_mdiArea->setViewMode(m_actSubWindow->isChecked() ? QMdiArea::SubWindowView : QMdiArea::TabbedView);
    child->show();
    m_mdiArea->setActiveSubWindow(sub);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &Trellmon::onSubWindowActivated,
            Qt::UniqueConnection);
}

void Trellmon::closeEvent(QCloseEvent *event)
{
    // Asked before anything is taken down, so after Cancel the channels and the bus status window
    // are just as they were.
    if (!confirmDiscardTasks()) {
        event->ignore();
        return;
    }
    UiBusStatus::closeBusStatus();
    // Not closeDevice(), which would ask again: a list the user chose to discard still counts as
    // unsaved.
    releaseDevice();
    QMainWindow::closeEvent(event);
}
