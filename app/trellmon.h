#ifndef TRELLMON_H
#define TRELLMON_H

#include <QMainWindow>
#include <QPointer>
#include <QTranslator>

class QAction;
class QActionGroup;
class QMdiSubWindow;
class UiMdiArea;
class UiMdiChildCanGen;
class UiMdiChildLog;
class UiStatusBar;
class UlBuffer;
namespace Ui {
class TrellmonClass;
}

// The main window: menus, tool bar, the MDI area with one window per open channel,
// the status bar that follows the active channel window, and the language switch.
class Trellmon : public QMainWindow
{
    Q_OBJECT

public:
    explicit Trellmon(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Trellmon() override;

    void setToolButtonWidth(int width);
    UiMdiArea *mdiArea() const { return m_mdiArea; }
    UiStatusBar *uiStatusBar() const { return m_statusBar; }
    UiMdiChildCanGen *currentChannelWindow() const;
    // Opens each file in a window of its own; a file that cannot be read is reported and
    // opens none. Returns the windows opened.
    QList<UiMdiChildLog *> openLogFiles(const QStringList &paths);
    QList<UiMdiChildLog *> logWindows() const;

signals:
    void idFormatChanged();
    void manualScrollSignal();
    void autoScrollSignal();

public slots:
    void openDevice();
    void closeDevice();
    void openLog();
    void devBufferSetting();
    void devIdFormatSetting();
    void onSubClosed(int channel);
    void onSubWindowActivated(QMdiSubWindow *sub);
    void changeLanguage();
    void tabWindows();
    void subWindows();
    void aboutHelp();
    void viewToolbars();
    void viewStatusbar();
    void fileCnfImport();
    void fileCnfExport();
    void toolBusStatus();
    void toolNameSetting();
    void onWatch();
    void onDeviceGone();
    void replayLog();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *newAction(const char *objectName, const QString &icon = QString());
    void createActions();
    void createMenusAndToolBar();
    void createLanguageActions();
    void retranslateActions();
    void createChannelWindows();
    void updateActions();
    // The frames of the active sub-window (its frame table's buffer) and the window's title.
    UlBuffer *activeBuffer(QString *title = nullptr) const;
    void connectStatusBar(UiMdiChildCanGen *child, bool on);
    void addLogWindow(UiMdiChildLog *child);
    // Asks, channel by channel, about task lists not saved; false when the user keeps them.
    bool confirmDiscardTasks();
    // Stops every channel, removes the windows and closes the device, asking nothing.
    void releaseDevice();

    Ui::TrellmonClass *ui;
    UiMdiArea *m_mdiArea = nullptr;
    QPointer<UiMdiChildCanGen> m_curChild;
    UiStatusBar *m_statusBar = nullptr;

    QActionGroup *m_windowModeGroup = nullptr;
    QActionGroup *m_arrangeGroup = nullptr;
    QActionGroup *m_languageGroup = nullptr;
    QActionGroup *m_scrollGroup = nullptr;

    QAction *m_actExit = nullptr;
    QAction *m_actOpen = nullptr;
    QAction *m_actOpenLog = nullptr;
    QAction *m_actClose = nullptr;
    QAction *m_actManualScroll = nullptr;
    QAction *m_actAutoScroll = nullptr;
    QAction *m_actWatch = nullptr;
    QAction *m_actBufferSetting = nullptr;
    QAction *m_actIdFormatSetting = nullptr;
    QAction *m_actBuffer = nullptr;
    QAction *m_actIdFormat = nullptr;
    QAction *m_actToolbars = nullptr;
    QAction *m_actStatusBar = nullptr;
    QAction *m_actBusStatus = nullptr;
    QAction *m_actNameSetting = nullptr;
    QAction *m_actTabbed = nullptr;
    QAction *m_actSubWindow = nullptr;
    QAction *m_actTile = nullptr;
    QAction *m_actCascade = nullptr;
    QAction *m_actAbout = nullptr;
    QAction *m_actImport = nullptr;
    QAction *m_actExport = nullptr;
    QAction *m_actReplay = nullptr;
    QList<QAction *> m_languageActions;

    QTranslator m_translator;
    bool m_deviceGone = false;
};

#endif
