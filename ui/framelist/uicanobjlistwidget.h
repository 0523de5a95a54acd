#ifndef UICANOBJLISTWIDGET_H
#define UICANOBJLISTWIDGET_H

#include <QBitArray>
#include <QTableWidget>
#include <QTimer>

#include "canobjstr.h"

class UlBuffer;
struct UlChannelOptions;

// The frame table of a channel: rows (16, more in a tall window) that are a window onto the
// channel's buffer. The vertical scroll bar stands for the position in the buffer; rows never
// move as pixels, the frames move through them. A timer re-renders the rows, so a refresh
// costs the same however many frames are buffered.
class UiCanObjListWidget : public QTableWidget
{
    Q_OBJECT

public:
    static constexpr int kRows = 16;
    static constexpr int kColumns = 14;
    static constexpr int kPage = 11;
    // Columns past the first nine, shown beside the time as the view asks: the Δt columns in
    // the frame list, the figures in the watch view.
    enum ExtraColumn { ColDeltaId = 9, ColDeltaList, ColCount, ColPeriod, ColMeanPeriod };

    // What a row shows besides its frame's texts.
    struct RowFigures
    {
        QString adapterTime, deltaId, deltaList, count, period, meanPeriod;
    };

    // The table of a live channel: its buffer and its display options.
    UiCanObjListWidget(QWidget *parent, int channel);
    // A table over any buffer (an opened log's), with display options of its own.
    UiCanObjListWidget(QWidget *parent, UlBuffer *buffer, UlChannelOptions *options);
    ~UiCanObjListWidget() override;

    UlBuffer *buffer() const { return m_buffer; }
    UlChannelOptions *options() const { return m_options; }

    int visibleRowCount() const;
    // Rows the viewport shows at least in part (at least 1).
    int shownRowCount() const;
    void gotoLine(int line, bool select);
    int topPosition() const { return m_top; }
    bool autoScroll() const { return m_autoScroll; }
    int refreshCycle() const { return m_timer.interval(); }
    // Renders one row with the figures beside its frame.
    void setContent(int nRow, const CanObjStr &sObj, const QBitArray &bits, const RowFigures &figures);

signals:
    void idFormatChangedSignal();
    void digitalTypeChangedSignal();

public slots:
    void updateList();
    void setContent(int nRow, CanObjStr sObj, QBitArray bits);
    void resetContents();
    void clearContents();
    void hideSendFrame();
    void showSendFrame();
    void start();
    void stop();
    void onGoto();
    void setRefreshCycle(int nRefreshCycle);
    void onIdFormatChanged();
    void onDigitalTypeChanged();
    void onManualScroll();
    void onAutoScroll();
    // Display choices kept in the table's options, shown from the next refresh on.
    void onAdapterTime();
    void onDeltaById(bool shown);
    void onDeltaInList(bool shown);
    void onWatchById(bool sorted);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHeaders();
    QTableWidgetItem *cell(int row, int column);
    void setTop(int top);
    void renderRows(int count, int rows, bool watch);
    void fitRowCount();
    void sizeColumns();
    int frameCount() const;
    // Shows the columns the view and the options ask for; keeps the buffer storing the
    // identifiers' intervals while their column shows.
    void fitColumns(bool watch);

    UlBuffer *m_buffer;
    UlChannelOptions *m_options;
    int m_top = 0;
    int m_lastCount = 0;
    int m_lastRows = 0;
    bool m_autoScroll = true;
    quint32 m_compareBase = 0;
    bool m_basePending = true;
    bool m_holdingIdDeltas = false;
    // While set, changes of the vertical scroll bar do not move the top position: the
    // base view adjusts the bar for its own 16 rows, which say nothing about the buffer.
    bool m_keepTop = false;
    QTimer m_timer;
};

#endif
