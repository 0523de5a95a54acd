#ifndef UIMDICHILDTOOLS_H
#define UIMDICHILDTOOLS_H

#include <QToolBar>

class QAction;
class QActionGroup;
class QMenu;
class UiCanObjListWidget;

// The tool bar of a channel window: start, stop, go to, clear, save, filter, DBC files, time
// and number display, and whether frames the analyser sends are kept.
class UiMdiChildTools : public QToolBar
{
    Q_OBJECT

public:
    explicit UiMdiChildTools(QWidget *parent = nullptr);

    void setChannelRunning(bool running);
    // Puts the check marks where the channel's current display settings are.
    void showSettings(bool comparativeTime, bool decimal, bool hideSendFrames);
    // The same for the time mode (UlChannelOptions::TimeMode), the Δt columns and the order
    // of the watch rows.
    void showTimeMode(int timeMode);
    void showReadingSettings(int deltaColumns, bool watchById);
    // Lets the adapter time, Δt and watch-order choices act on the table's own options, and
    // shows the table's settings.
    void attachTable(UiCanObjListWidget *table);

signals:
    void channelStartSignal();
    void channelStopSignal();
    void gotoSignal();
    void clearSignal();
    void saveSignal();
    void filterSignal();
    void databasesSignal();
    void hideSendFrameSignal();
    void showSendFrameSignal();
    void clockTimeSignal();
    void comparativeTimeSignal();
    void showTypeDecSignal();
    void showTypeHexSignal();
    void adapterTimeSignal();
    void deltaByIdSignal(bool shown);
    void deltaInListSignal(bool shown);
    void watchByIdSignal(bool sorted);

public slots:
    void OnTimeShow();
    void OnShowType();

protected:
    void changeEvent(QEvent *event) override;

private:
    QAction *newAction(const char *objectName, const char *icon);
    void popupMenu(QAction *action, QMenu *menu);
    void retranslate();

    QAction *m_actStart;
    QAction *m_actStop;
    QAction *m_actGoto;
    QAction *m_actClear;
    QAction *m_actSave;
    QAction *m_actFilter;
    QAction *m_actDatabases;
    QAction *m_actTimeShow;
    QAction *m_actShowType;
    QAction *m_actHideSendFrame;
    QAction *m_actShowSendFrame;
    QMenu *m_timeMenu;
    QMenu *m_typeMenu;
    QAction *m_actClockTime;
    QAction *m_actComparativeTime;
    QAction *m_actAdapterTime;
    QAction *m_actDeltaById;
    QAction *m_actDeltaInList;
    QAction *m_actWatchById;
    QAction *m_actDec;
    QAction *m_actHex;
};

#endif
