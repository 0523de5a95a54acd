#ifndef UIMDICHILDCANGEN_H
#define UIMDICHILDCANGEN_H

#include "dbclist.h"
#include "uimdichild.h"

#include <QTimer>

class CanReadThread;
class QLabel;
class QSplitter;
class QVBoxLayout;
class UiCanObjListWidget;
class UiMdiChildTools;
class UiRecordControl;
class UiTabSend;
class UiSignalPanel;

// The window of one CAN channel: its tool bar, its frame table, its receive thread and
// its counters. The channel starts as soon as the window exists.
class UiMdiChildCanGen : public UiMdiChild
{
    Q_OBJECT

public:
    UiMdiChildCanGen(QWidget *parent, int channel);
    ~UiMdiChildCanGen() override;

    ulong recvFrames() const { return m_recvNum; }
    ulong sendFrames() const { return m_sendNum; }
    double usedTime() const { return m_usedTime; }
    int channel() const { return m_channel; }
    // The channel's DBC files (kept in the settings).
    DbcList *dbcList() const { return DbcList::channel(m_channel); }

    UiCanObjListWidget *frameTable() const { return m_list; }
    UiMdiChildTools *tools() const { return m_tools; }
    QSplitter *splitter() const { return m_splitter; }
    // The controller's error state as last read (BusHealth::State), shown in the title and in
    // the status line below the table while it is error passive or bus-off; read once a second.
    int busState() const { return m_busState; }
    void checkBusState();
    QLabel *busStateLine() const { return m_busStateLine; }
    UiTabSend *sendTab() const { return m_sendTab; }
    // The signals under the frame table.
    UiSignalPanel *signalPanel() const { return m_signals; }
    UiRecordControl *recordControl() const { return m_record; }
    QLabel *deviceGoneNote() const { return m_deviceGoneNote; }
    // "N frames lost", for n frames the device dropped before they were read.
    static QString lostText(quint64 n);
    // Frames that waited in the device from before a Start and were cleared by it, since the
    // window opened or was last cleared; the line below the table says so.
    ulong clearedAtStart() const { return m_clearedAtStart; }
    QLabel *startClearedLine() const { return m_startClearedLine; }

    // What the user is told when the adapter goes away.
    static QString deviceGoneText();

signals:
    void recvNumSignal(ulong n);
    void sendNumSignal(ulong n);
    void usedTimeSignal(double t);
    void clearSignal();
    void closeSignal(int channel);
    // Sent once, when this channel's receive path finds the adapter gone.
    void deviceGoneSignal();
    void idFormatChangedSignal();
    void digitalTypeChangedSignal();
    void manualScrollSignal();
    void autoScrollSignal();

public slots:
    void onStart();
    void onStop();
    void onClear();
    void onSave();
    void onFilter();
    // Edits the channel's DBC files.
    void onDatabases();
    void onHideSendFrame();
    void onShowSendFrame();
    void onClockTime();
    void onComparativeTime();
    void onShowTypeDec();
    void onShowTypeHex();
    void onInitUsedTime();
    void incRecvNum(ulong n);
    void incSendNum(ulong n);
    void incUsedTime(double t);
    void onSendError();
    void onMaxIdErrorSignal();
    // The adapter went away: the channel is shown as stopped, with a note saying why.
    void onDeviceGone();
    void showLost(quint64 total);
    void clsNum();
    void setRefreshCycle(int nRefreshCycle);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateTitle();
    void showBusState(int state);
    void stopReceiving();
    void showError(const QString &text);

    UiCanObjListWidget *m_list = nullptr;
    UiMdiChildTools *m_tools = nullptr;
    QWidget *m_inner = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QSplitter *m_splitter = nullptr;
    UiTabSend *m_sendTab = nullptr;
    UiSignalPanel *m_signals = nullptr;
    UiRecordControl *m_record = nullptr;
    QLabel *m_deviceGoneNote = nullptr;
    QLabel *m_lostLabel = nullptr;
    quint64 m_lost = 0;
    QLabel *m_busStateLine = nullptr;
    QLabel *m_startClearedLine = nullptr;
    ulong m_clearedAtStart = 0;
    CanReadThread *m_readThread = nullptr;
    ulong m_recvNum = 0;
    ulong m_sendNum = 0;
    double m_usedTime = -1.0;
    int m_channel;
    int m_busState = 0;
    QTimer m_healthTimer;
};

#endif
