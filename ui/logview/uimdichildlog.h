#ifndef UIMDICHILDLOG_H
#define UIMDICHILDLOG_H

#include "dbclist.h"
#include "uimdichild.h"
#include "ulglobalset.h"
#include "ulidfiltermannger.h"

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QVBoxLayout;
class UiCanObjListWidget;
class UiMdiChildTools;
class UiSignalPanel;
class UlBuffer;

// The window of an opened log: the frame table of a live channel over the frames the file
// holds, with the display options and the identifier filter of its own, and no device. One
// window per file; its channels are picked in the tool bar, so a four-channel capture does
// not fill the work area with windows and the filter and display choices stay with the file.
class UiMdiChildLog : public UiMdiChild
{
    Q_OBJECT

public:
    // The frames of one channel of the file.
    struct Channel
    {
        int number = 0;
        std::unique_ptr<UlBuffer> buffer;
    };

    // fault: why loading stopped early (the frames before it are shown), empty for a whole file.
    UiMdiChildLog(QWidget *parent, const QString &path, std::vector<Channel> channels,
                  const QString &fault = QString());
    ~UiMdiChildLog() override;

    // Loads a file with a progress dialog (parent) and makes its window, not yet placed.
    // Null when the user cancelled, or when the file cannot be read (the user is told why).
    // A file broken midway opens with the frames before the fault, and the user is told where.
    static UiMdiChildLog *openFile(QWidget *parent, const QString &path);

    QString path() const { return m_path; }
    int channelCount() const { return int(m_channels.size()); }
    int channelNumber(int index) const;
    int currentChannel() const;
    UlBuffer *buffer(int index) const;
    UlChannelOptions &options() { return m_options; }
    UlIdFilterMannger &filter() { return m_filter; }
    // The window's own DBC files (a log is decoded apart from the live channels); a new window
    // starts with the files last chosen for a log.
    DbcList *dbcList() { return &m_dbc; }

    UiCanObjListWidget *frameTable() const { return m_list; }
    UiMdiChildTools *tools() const { return m_tools; }
    // The signals under the frame table.
    UiSignalPanel *signalPanel() const { return m_signals; }
    QComboBox *channelPicker() const { return m_picker; }
    QLabel *faultNote() const { return m_faultNote; }

signals:
    void idFormatChangedSignal();
    void digitalTypeChangedSignal();
    void manualScrollSignal();
    void autoScrollSignal();

public slots:
    void pickChannel(int index);
    void onFilter();
    // Edits the window's DBC files.
    void onDatabases();
    // Shows the frames the window's filter keeps; called after the filter changed.
    void applyFilter();
    // Builds or drops the watch lists as the global watch mode says.
    void onWatchChanged();
    void onClockTime();
    void onComparativeTime();
    void onShowTypeDec();
    void onShowTypeHex();
    void setRefreshCycle(int nRefreshCycle);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void hideDeviceActions();
    void makeTable();
    void updateTitle();
    void retranslate();
    void rebuildWatch(UlBuffer &buffer);

    QString m_path;
    QString m_fault;
    std::vector<Channel> m_channels;
    UlChannelOptions m_options;
    UlIdFilterMannger m_filter;
    DbcList m_dbc;
    int m_current = 0;
    int m_refreshCycle = 0;
    bool m_autoScroll = true;

    QWidget *m_inner = nullptr;
    QVBoxLayout *m_layout = nullptr;
    UiMdiChildTools *m_tools = nullptr;
    QLabel *m_pickerLabel = nullptr;
    QComboBox *m_picker = nullptr;
    QLabel *m_faultNote = nullptr;
    UiCanObjListWidget *m_list = nullptr;
    UiSignalPanel *m_signals = nullptr;
};

#endif
