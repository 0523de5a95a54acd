#ifndef UISIGNALPANEL_H
#define UISIGNALPANEL_H

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

#include "signalwatch.h"
#include "ulbuffer.h"

class DbcList;
class QAction;
class QLabel;
class QStackedWidget;
class QTreeView;
class UiCanObjListWidget;
class UiSignalFrameTable;
class UiSignalWatchModel;

// The signals under a frame table. In the frame list: the selected frame's signals (it stays on
// the frame the user picked while new frames scroll through the rows). In watch mode: a tree of
// every watched message the databases define, fed at each refresh with every frame the buffer
// stored since the last one, so min and max cover them all.
class UiSignalPanel : public QWidget
{
    Q_OBJECT

public:
    // Live: the buffer of a running channel, read by sequence number as it fills. Stored: an
    // opened log's frames (its filtered view), read whole when watch mode starts.
    enum Source { Live, Stored };

    UiSignalPanel(DbcList *list, UiCanObjListWidget *table, Source source, QWidget *parent = nullptr);
    ~UiSignalPanel() override;

    // The table whose selection and buffer the panel follows (a log window makes a new one for
    // each channel picked).
    void setTable(UiCanObjListWidget *table);
    // Shows or hides the panel; checked while shown. The user's choice holds for the window's
    // life; until there is one, the panel shows when the DBC list is not empty.
    QAction *toggleAction() const { return m_toggle; }

    // One refresh, as the timer does it.
    void refresh();
    // Starts the watch statistics over (the frames shown changed: another filter).
    void restartWatch();

    const SignalWatch &watch() const { return m_watch; }
    QLabel *titleLine() const { return m_title; }
    QLabel *noteLine() const { return m_note; }
    UiSignalFrameTable *frameSignals() const { return m_frameTable; }
    QTreeView *watchView() const { return m_tree; }
    UiSignalWatchModel *watchModel() const { return m_model; }

    // Room for a message and a few of its signals.
    QSize sizeHint() const override { return QSize(600, 220); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onDatabasesChanged();
    void applyVisibility();
    void pickSelection();
    void showSelected();
    bool matchesRow(const UlCanObj &obj, int row) const;
    bool findRowFrame(int row, UlCanObj *out);
    void feedLive();
    void feedStored();
    void showWatch();
    void retranslate();
    bool syncDatabases();

    DbcList *m_list;
    QPointer<UiCanObjListWidget> m_table;
    Source m_source;
    QAction *m_toggle;
    int m_choice = -1; // the user's show (1) or hide (0), -1 none yet
    QLabel *m_title;
    QLabel *m_note;
    QStackedWidget *m_stack;
    UiSignalFrameTable *m_frameTable;
    QTreeView *m_tree;
    UiSignalWatchModel *m_model;
    QTimer m_timer;

    SignalWatch m_watch;
    bool m_watchMode = false;
    bool m_watchStarted = false;
    long long m_seq = 0; // next frame to feed (Live)
    int m_lastCountW = 0;
    int m_storedCount = -1; // frames fed (Stored)
    std::vector<UlCanObj> m_chunk;
    long long m_lastEvicted = 0;
    long long m_evictedPerTick = 0;

    bool m_hasSelection = false;
    UlCanObj m_selected{};
};

#endif
