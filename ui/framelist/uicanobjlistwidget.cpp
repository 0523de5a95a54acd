/*
 * Shows a window of a frame buffer in a table whose rows stay in place: row j displays entry m_top
 * + j. The vertical scroll bar holds a buffer position, not a table row, and m_keepTop marks bar
 * changes made by the code so that scrollContentsBy() does not take them for the user's. A timer
 * calls updateList(), which sets the bar's range, follows the newest frame if asked, and lets
 * renderRows() fill the rows through setContent(). Options are read again on each pass, so slots
 * that just store one take effect at the next.
 */
#include "uicanobjlistwidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>

#include "frametext.h"
#include "texthelpers.h"
#include "uccolordataedit.h"
#include "uigotolinedlg.h"
#include "ulbuffer.h"
#include "ulglobalset.h"

namespace {
// Logical column numbers, which the width tables and the header labels follow. Five extra columns
// continue from ColDeltaId; moving them on screen does not change these numbers.
enum Column { ColIndex, ColDirection, ColTime, ColAlias, ColId, ColFormat, ColType, ColLength, ColData };

// The texts of the frame records shown translated in this table.
const char *const kFrameTexts[] = {
    QT_TRANSLATE_NOOP("UiCanObjListWidget", "Rx"),       QT_TRANSLATE_NOOP("UiCanObjListWidget", "Tx"),
    QT_TRANSLATE_NOOP("UiCanObjListWidget", "Data"),     QT_TRANSLATE_NOOP("UiCanObjListWidget", "Remote"),
    QT_TRANSLATE_NOOP("UiCanObjListWidget", "Standard"), QT_TRANSLATE_NOOP("UiCanObjListWidget", "Extend"),
};

// Column widths at least; wider where the font needs it for the widest text of a column.
const int kWidths[] = {100, 80, 90, 90, 100, 80, 80, 80, 210, 80, 80, 70, 80, 80};
// An empty text sets no width of its own, so the minimum or the heading decides.
const char *const kWidest[] = {"99999999",
                               "",
                               "-00:00:00.000.00",
                               "",
                               "4294967295",
                               "",
                               "",
                               "00",
                               "255 255 255 255 255 255 255 255 ",
                               "214748364.8",
                               "214748364.8",
                               "4294967295",
                               "214748364.8",
                               "214748364.8"};
// A new column does not compile until both tables have an entry for it; a shorter table would be
// read past its end in sizeColumns().
static_assert(sizeof kWidths / sizeof *kWidths == UiCanObjListWidget::kColumns, "a width per column");
static_assert(sizeof kWidest / sizeof *kWidest == UiCanObjListWidget::kColumns, "a text per column");
const int kRowHeight = 21;

QString trFrame(const QString &text)
{
    // Blank rows pass empty texts, which need no lookup. A text without a translation comes back
    // unchanged.
    if (text.isEmpty()) return text;
    return QCoreApplication::translate("UiCanObjListWidget", text.toLatin1().constData());
}
} // namespace

// The channel indexes the option array directly, so it must be a valid channel number.
UiCanObjListWidget::UiCanObjListWidget(QWidget *parent, int channel)
    : UiCanObjListWidget(parent, &UlBuffer::instance(channel), &UlGlobalSet::instance().channel[channel])
{
}

// Buffer and options are borrowed, not owned. Both must outlive the widget, as the timer reads
// them and the destructor may still call the buffer.
UiCanObjListWidget::UiCanObjListWidget(QWidget *parent, UlBuffer *buffer, UlChannelOptions *options)
    : QTableWidget(kRows, kColumns, parent), m_buffer(buffer), m_options(options)
{
    // The array exists so that the translation tools find its texts; trFrame() looks them up by
    // value.
    Q_UNUSED(kFrameTexts);
    setObjectName(QStringLiteral("UiCanObjListWidget"));
    verticalHeader()->hide();
    // Must equal kRowHeight, by which shownRowCount() divides.
    verticalHeader()->setDefaultSectionSize(21);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Sunken);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    horizontalHeader()->setHighlightSections(false);
    resize(550, 500);
    for (int c = 1; c < kColumns; ++c)
        setColumnWidth(c, kWidths[c]);
    // The extra columns sit right of the time, whose neighbours they are in meaning.
    for (int c = ColDeltaId; c < kColumns; ++c)
        horizontalHeader()->moveSection(horizontalHeader()->visualIndex(c), ColTime + 1 + (c - ColDeltaId));

    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c)
            cell(r, c);
        // The index "-1" marks a row without a frame; keyPressEvent() reads it to find where the
        // data ends.
        item(r, ColIndex)->setData(Qt::UserRole, QStringLiteral("-1"));
    }

    connect(this, &UiCanObjListWidget::idFormatChangedSignal, this, &UiCanObjListWidget::onIdFormatChanged);
    connect(this, &UiCanObjListWidget::digitalTypeChangedSignal, this,
            &UiCanObjListWidget::onDigitalTypeChanged);
    setHeaders();

    // Hides the unused extra columns before the first tick, and takes the hold on id deltas if
    // that column is on.
    fitColumns(UlGlobalSet::instance().isWatch());

    verticalScrollBar()->setRange(0, 0);
    connect(&m_timer, &QTimer::timeout, this, &UiCanObjListWidget::updateList);
    // Refreshes twice a second until setRefreshCycle() sets another interval.
    m_timer.start(500);
}

UiCanObjListWidget::~UiCanObjListWidget()
{
    // Gives back a hold still taken, so the buffer does not keep one for a view that is gone.
    if (m_holdingIdDeltas) m_buffer->releaseIdDeltas();
}

void UiCanObjListWidget::fitColumns(bool watch)
{
    const int delta = m_options->deltaColumns.load();
    // In column order from ColDeltaId: two delta columns for the list, then three figures for
    // watch mode. With DeltaById alone in list mode, just the first is true.
    const bool shown[] = {!watch && (delta & UlChannelOptions::DeltaById),
                          !watch && (delta & UlChannelOptions::DeltaInList), watch, watch, watch};
    // Hidden equal to shown means the column is in the wrong state. Testing first avoids a new
    // layout on every tick.
    for (int c = ColDeltaId; c < kColumns; ++c)
        if (isColumnHidden(c) == shown[c - ColDeltaId]) setColumnHidden(c, !shown[c - ColDeltaId]);
    // Hold and release are called on a change only, so repeated ticks do not stack up holds.
    if (shown[0] != m_holdingIdDeltas) {
        m_holdingIdDeltas = shown[0];
        if (m_holdingIdDeltas)
            m_buffer->holdIdDeltas();
        else
            m_buffer->releaseIdDeltas();
    }
}

QTableWidgetItem *UiCanObjListWidget::cell(int row, int column)
{
    // Gives callers an item they can use without a null test; the table owns it.
    QTableWidgetItem *it = item(row, column);
    if (!it) {
        // Cells emptied by clearContents() come back looking like the original ones.
        it = new QTableWidgetItem;
        if (column != ColData) it->setTextAlignment(Qt::AlignCenter);
        setItem(row, column, it);
    }
    return it;
}

void UiCanObjListWidget::setHeaders()
{
    setHorizontalHeaderLabels({tr("Index"), tr("Direction"), tr("Time"), tr("Alias"), tr("Id"), tr("Format"),
                               tr("Type"), tr("Length"), tr("Data(HEX)"), tr("Δt Id(ms)"), tr("Δt(ms)"),
                               tr("Count"), tr("Period(ms)"), tr("Mean Period(ms)")});
    // The Id and Data labels above are provisional: these two calls replace them with the current
    // format and also size the columns.
    onIdFormatChanged();
    onDigitalTypeChanged();
}

void UiCanObjListWidget::sizeColumns()
{
    // Columns only grow here, so a width the user chose stays unless it would cut the text.
    const QFontMetrics metrics(font());
    const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 10;
    for (int c = 0; c < kColumns; ++c) {
        // With a minimum of 90, a text 84 wide and a margin of 16, the column needs 100.
        int width = qMax(kWidths[c], metrics.horizontalAdvance(QLatin1String(kWidest[c])) + margin);
        // Watch mode paints the bytes in a widget with its own spacing. Three digits are assumed
        // even for hexadecimal, so switching to decimal does not cut them.
        if (c == ColData) width = qMax(width, UcColorDataEdit::widthFor(metrics, 3) + margin);
        if (horizontalHeaderItem(c)) width = qMax(width, horizontalHeader()->sectionSizeHint(c));
        if (columnWidth(c) < width) setColumnWidth(c, width);
    }
}

void UiCanObjListWidget::onIdFormatChanged()
{
    // The id format is shared by the whole program, unlike the number base, which belongs to this
    // view's options.
    const bool left = UlGlobalSet::instance().idFormat.load() == UlGlobalSet::IdAlignLeft;
    QTableWidgetItem *header = horizontalHeaderItem(ColId);
    if (!header) {
        header = new QTableWidgetItem;
        setHorizontalHeaderItem(ColId, header);
    }
    header->setText(left ? tr("Id(Align Left)") : tr("Id(Align Right)"));
    sizeColumns();
}

void UiCanObjListWidget::onDigitalTypeChanged()
{
    const bool hex = m_options->numberBase.load() == 1;
    QTableWidgetItem *header = horizontalHeaderItem(ColData);
    if (!header) {
        header = new QTableWidgetItem;
        setHorizontalHeaderItem(ColData, header);
    }
    header->setText(QStringLiteral("%1(%2)").arg(tr("Data"), hex ? tr("HEX") : tr("DEC")));
    sizeColumns();
}

int UiCanObjListWidget::visibleRowCount() const
{
    // Counts the whole rows that fit, measured from the last table row upwards, and adds one for a
    // row that may be cut. A viewport 210 high with rows of 21 fits 10 and returns 11, so callers
    // that need whole rows subtract one.
    const int height = viewport()->height();
    int sum = 0;
    int fit = 0;
    for (int r = rowCount() - 1; r >= 0; --r) {
        if (isRowHidden(r)) continue;
        sum += rowHeight(r);
        if (sum > height) break;
        ++fit;
    }
    return qMax(fit, 1) + 1;
}

int UiCanObjListWidget::shownRowCount() const
{
    // Rounds up, so a cut row counts but an exact fit adds none: 210 gives 10 and 215 gives 11,
    // with rows of 21.
    return qMax(1, (viewport()->height() + kRowHeight - 1) / kRowHeight);
}

void UiCanObjListWidget::fitRowCount()
{
    // At least 16 rows, and as many as a tall window shows, partly visible last row included.
    const int wanted = qMax(int(kRows), shownRowCount());
    if (wanted == rowCount()) return;
    const int old = rowCount();
    setRowCount(wanted);
    // Rows added by setRowCount() have no items, so they are prepared as in the constructor.
    for (int r = old; r < wanted; ++r) {
        for (int c = 0; c < kColumns; ++c)
            cell(r, c);
        item(r, ColIndex)->setData(Qt::UserRole, QStringLiteral("-1"));
    }
}

int UiCanObjListWidget::frameCount() const
{
    UlBuffer &buffer = *m_buffer;
    return UlGlobalSet::instance().isWatch() ? buffer.countW() : buffer.count();
}

void UiCanObjListWidget::setTop(int top)
{
    // Moves the window without drawing it; the caller renders afterwards. The flag is needed
    // because setValue() leads to scrollContentsBy(), which would otherwise render a pass of its
    // own.
    m_top = top;
    m_keepTop = true;
    verticalScrollBar()->setValue(top);
    m_keepTop = false;
}

void UiCanObjListWidget::updateList()
{
    UlGlobalSet &set = UlGlobalSet::instance();
    UlBuffer &buffer = *m_buffer;
    const bool watch = set.isWatch();
    const int count = watch ? buffer.countW() : buffer.count();

    // Lowering the maximum can pull the bar's value down, which must not count as a scroll by the
    // user.
    m_keepTop = true;
    verticalScrollBar()->setMaximum(count);
    m_keepTop = false;
    const int rows = visibleRowCount();

    // A full buffer's count stands still while a running task goes on, so the second test keeps
    // following the end when the count no longer changes.
    if ((count != m_lastCount && count >= rows) ||
        (count == buffer.getMaxCount() && m_options->taskRunning.load())) {
        m_lastCount = count;
        // With 100 frames and 11 rows the top becomes 90, so row 9, the last whole one, shows
        // frame 99.
        if (m_autoScroll) setTop(count - rows + 1);
    } else if (m_autoScroll && rows != m_lastRows && count >= rows) {
        // A resized window keeps the newest frame in its last whole row.
        setTop(count - rows + 1);
    }
    m_lastRows = rows;
    // Must come before rendering, so that the hold on id deltas is in place when renderRows() asks
    // for them.
    fitColumns(watch);
    renderRows(count, rows, watch);
}

void UiCanObjListWidget::renderRows(int count, int rows, bool watch)
{
    // A window that starts past the data (the buffer was cleared, or watch mode shows a
    // shorter list) would show nothing: move it back to the last frames, or to the top.
    const int lastTop = qMax(0, count - rows + 1);
    // A cleared buffer gives a last top of 0, since 0 - 11 + 1 is negative, so the window returns
    // to the start.
    if (m_top > lastTop) setTop(lastTop);
    // Rows are drawn at their own places only; the frames move through them.
    if (verticalHeader()->offset() != 0) verticalHeader()->setOffset(0);

    // Every row holds either its frame or nothing, so no row keeps an old frame when the
    // window grows again; each row is rendered once.
    UlBuffer &buffer = *m_buffer;
    // setContent() takes the index "-1" as the sign to leave the row empty.
    CanObjStr blank;
    blank.index = QStringLiteral("-1");
    const QBitArray noBits;
    const RowFigures none;
    // Loaded once, so the rows of one pass agree on the delta columns even if the option changes
    // meanwhile.
    const int delta = m_options->deltaColumns.load();
    const bool adapterTime = m_options->timeMode.load() == UlChannelOptions::AdapterTime;
    const bool byId = m_options->watchById.load();
    for (int j = 0; j < rowCount(); ++j) {
        const int p = m_top + j;
        // Table rows below the window are blanked even if the buffer has frames for them. With a
        // top of 90 and 100 frames, row 9 holds frame 99 and row 10 is empty.
        if (j < rows && p >= 0 && p < count) {
            RowFigures figures;
            if (watch) {
                const UlCanObjWatchStr w = buffer.getWatchFrame(p, byId);
                figures.adapterTime = frametext::adapterClockCell(w.adapterTime);
                figures.count = QString::number(w.count);
                figures.period = frametext::intervalCell(w.lastPeriod);
                figures.meanPeriod = frametext::intervalCell(w.meanPeriod);
                setContent(j, w.obj, w.bits, figures);
            } else if (!delta && !adapterTime) {
                // Nothing on show needs the extra times here, so they are not requested.
                setContent(j, buffer.getFrame(p), noBits, figures);
            } else {
                UlFrameTimes t;
                // The id delta is requested just when its column is on, the same condition under
                // which fitColumns() holds id deltas in list mode.
                const CanObjStr frame = buffer.getFrame(p, &t, delta & UlChannelOptions::DeltaById);
                figures.adapterTime = frametext::adapterClockCell(t.adapterTime);
                if (delta & UlChannelOptions::DeltaById) figures.deltaId = frametext::intervalCell(t.idDelta);
                if (delta & UlChannelOptions::DeltaInList)
                    figures.deltaList = frametext::intervalCell(t.listDelta);
                setContent(j, frame, noBits, figures);
            }
        } else {
            setContent(j, blank, noBits, none);
        }
    }
}

void UiCanObjListWidget::setContent(int nRow, CanObjStr sObj, QBitArray bits)
{
    // Without figures the extra columns are left empty.
    setContent(nRow, sObj, bits, RowFigures());
}

void UiCanObjListWidget::setContent(int nRow, const CanObjStr &sObj, const QBitArray &bits,
                                    const RowFigures &figures)
{
    if (nRow < 0 || nRow >= rowCount()) return;
    UlGlobalSet &set = UlGlobalSet::instance();
    const UlChannelOptions &options = *m_options;
    const bool dec = options.numberBase.load() == 0;
    // Text that is not a number converts to 0, so just "-1" makes a blank row.
    const bool blankRow = sObj.index.toInt() == -1;

    QTableWidgetItem *indexItem = cell(nRow, ColIndex);
    indexItem->setText(blankRow ? QString() : sObj.index);
    // Kept apart from the shown text, so a blank row still carries its "-1".
    indexItem->setData(Qt::UserRole, sObj.index);

    cell(nRow, ColDirection)->setText(trFrame(sObj.direction));

    QString time;
    const int timeMode = options.timeMode.load();
    if (timeMode == UlChannelOptions::AdapterTime) {
        // Frames the analyser sent have no adapter stamp: their PC time stands in.
        time = figures.adapterTime.isEmpty() ? sObj.clockTime : figures.adapterTime;
    } else if (timeMode != UlChannelOptions::ComparativeTime) {
        time = sObj.clockTime;
    } else {
        // The first received frame rendered while a base is pending becomes the zero point. Its
        // stamp is hexadecimal, so "1F4" sets a base of 500; sent frames do not set it.
        if (m_basePending && sObj.direction == QLatin1String("Rx")) {
            m_compareBase = sObj.timeStamp.toUInt(nullptr, 16);
            m_basePending = false;
        }
        time = gSettleTime(sObj.direction, sObj.timeStamp, int(m_compareBase));
    }
    cell(nRow, ColTime)->setText(time);
    cell(nRow, ColDeltaId)->setText(figures.deltaId);
    cell(nRow, ColDeltaList)->setText(figures.deltaList);
    cell(nRow, ColCount)->setText(figures.count);
    cell(nRow, ColPeriod)->setText(figures.period);
    cell(nRow, ColMeanPeriod)->setText(figures.meanPeriod);
    cell(nRow, ColAlias)->setText(sObj.alias);

    const bool left = set.idFormat.load() == UlGlobalSet::IdAlignLeft;
    cell(nRow, ColId)->setText(blankRow ? QString() : frametext::idCell(sObj, left, !dec));
    cell(nRow, ColFormat)->setText(trFrame(sObj.format));
    cell(nRow, ColType)->setText(trFrame(sObj.type));
    cell(nRow, ColLength)->setText(sObj.length);

    QTableWidgetItem *dataItem = cell(nRow, ColData);
    if (set.isWatch()) {
        // The cell widget draws the bytes, so the item beneath it must have no text to paint.
        dataItem->setText(QString());
        auto *edit = qobject_cast<UcColorDataEdit *>(cellWidget(nRow, ColData));
        // Made once per row and reused on later passes; setCellWidget() gives it to the table.
        if (!edit) {
            edit = new UcColorDataEdit;
            setCellWidget(nRow, ColData, edit);
        }
        const QString text = frametext::dataCell(sObj, !dec);
        edit->setDigits(dec ? 3 : 2);
        // Skipping empty parts keeps a trailing space from becoming a byte: "01 A0 " gives two
        // texts.
        edit->setTexts(text.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        for (int k = 0; k < 8; ++k) {
            // Bit k marks byte k as changed and turns it red. The size test comes first because
            // blank rows pass an empty bit array.
            const bool changed = k < bits.size() && bits.testBit(k);
            edit->setColor(k, changed ? QColor(255, 0, 0) : QColor(0, 0, 0));
        }
        // The setters above do not repaint by themselves.
        edit->update();
    } else {
        // A widget left from watch mode would cover the item's text, so it goes first.
        if (cellWidget(nRow, ColData)) removeCellWidget(nRow, ColData);
        dataItem->setText(frametext::dataCell(sObj, !dec));
    }
}

void UiCanObjListWidget::resetContents()
{
    // The cells keep their texts until the next pass reads the buffer.
    m_buffer->reset();
}

void UiCanObjListWidget::clearContents()
{
    m_buffer->clear();
    // The class name is needed, as a plain call would call this method again. The items are
    // deleted here, and cell() makes new ones on the next pass.
    QTableWidget::clearContents();
}

void UiCanObjListWidget::hideSendFrame()
{
    m_buffer->setHideSendFrame(true);
}

void UiCanObjListWidget::showSendFrame()
{
    m_buffer->setHideSendFrame(false);
}

void UiCanObjListWidget::start() {}
void UiCanObjListWidget::stop() {}

void UiCanObjListWidget::setRefreshCycle(int nRefreshCycle)
{
    // Starting a running timer restarts it with the new interval, in milliseconds.
    m_timer.start(nRefreshCycle);
}

void UiCanObjListWidget::onManualScroll()
{
    m_autoScroll = false;
}

void UiCanObjListWidget::onAutoScroll()
{
    m_autoScroll = true;
}

void UiCanObjListWidget::onAdapterTime()
{
    m_options->timeMode = UlChannelOptions::AdapterTime;
}

void UiCanObjListWidget::onDeltaById(bool shown)
{
    // Changes one bit atomically, so the other delta column keeps its setting.
    if (shown)
        m_options->deltaColumns.fetch_or(UlChannelOptions::DeltaById);
    else
        m_options->deltaColumns.fetch_and(~UlChannelOptions::DeltaById);
}

void UiCanObjListWidget::onDeltaInList(bool shown)
{
    if (shown)
        m_options->deltaColumns.fetch_or(UlChannelOptions::DeltaInList);
    else
        m_options->deltaColumns.fetch_and(~UlChannelOptions::DeltaInList);
}

void UiCanObjListWidget::onWatchById(bool sorted)
{
    m_options->watchById = sorted;
}

void UiCanObjListWidget::gotoLine(int line, bool select)
{
    // updateList() sets the maximum to the frame count, so the last frame is max - 1.
    const int max = verticalScrollBar()->maximum();
    // The target row is the last one the window shows, also when no row is cut.
    const int rows = qMin(visibleRowCount(), shownRowCount());
    int target;
    // A negative line, which Page Up gives near the start, moves the window to the top but fails
    // the test below, so the selection stays.
    if (line < rows) {
        setTop(0);
        target = line;
    } else if (rows < max) {
        setTop(line < max ? line - rows + 1 : max - rows);
        target = rows - 1;
    } else {
        // All frames fit without scrolling, so the line is the table row itself.
        target = line;
    }
    if (select && target >= 0 && target < rowCount()) {
        clearSelection();
        selectRow(target);
    }
}

void UiCanObjListWidget::onGoto()
{
    UiGotoLineDlg dialog(this);
    dialog.setMaximum(verticalScrollBar()->maximum());
    const int result = dialog.exec();
    // A result of -1 leaves the window where it is.
    if (result != -1) {
        gotoLine(result, true);
        // gotoLine() moves the window but draws nothing.
        updateList();
    }
}

void UiCanObjListWidget::keyPressEvent(QKeyEvent *event)
{
    m_top = verticalScrollBar()->value();
    const int max = verticalScrollBar()->maximum();
    // Whole rows only, without the one that may be cut.
    const int fit = visibleRowCount() - 1;
    const int key = event->key();
    const int row = currentRow();
    // Turns a table row into the frame index stored in it, or -1 if the row is blank or out of
    // range.
    auto position = [this](int r) {
        QTableWidgetItem *it = (r >= 0 && r < rowCount()) ? item(r, ColIndex) : nullptr;
        return it ? it->data(Qt::UserRole).toString().toInt() : -1;
    };

    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const int next = key == Qt::Key_Up ? row - 1 : row + 1;
        // The data end inside the window: nothing below the last frame to move to.
        if (next >= 0 && next < rowCount() && position(next) == -1 && next > fit && max < m_top + fit) return;
    }

    const int f = position(row);
    switch (key) {
    case Qt::Key_Home:
        gotoLine(0, true);
        break;
    case Qt::Key_End:
        gotoLine(max - 1, true);
        break;
    case Qt::Key_Up:
        // On the first row the window moves instead of the cursor: with a top of 40 and frame 40
        // current, the top becomes 39 and the same row shows frame 39.
        if (f - 1 >= 0 && f - 1 < m_top)
            setTop(f - 1);
        else
            QTableWidget::keyPressEvent(event);
        break;
    case Qt::Key_Down:
        // With a top of 40 and 10 whole rows, Down on frame 48 moves the cursor. On frame 49 the
        // window moves to 41, and the cursor's row then shows frame 50.
        if (f + 1 < m_top + fit || f + 1 >= max)
            QTableWidget::keyPressEvent(event);
        else
            setTop(m_top + 1);
        break;
    case Qt::Key_PageUp:
        gotoLine(f - kPage, true);
        break;
    case Qt::Key_PageDown:
        gotoLine(f + kPage, true);
        break;
    default:
        QTableWidget::keyPressEvent(event);
        // Other keys do not move the window, so no extra pass is needed.
        return;
    }
    event->accept();
    // Show the moved window at once rather than at the next tick.
    updateList();
}

void UiCanObjListWidget::scrollContentsBy(int dx, int dy)
{
    if (dx != 0) {
        QHeaderView *header = horizontalHeader();
        // In this mode the bar counts columns, so the distance in pixels comes from the header's
        // offset: going from 0 to 100 gives a dx of -100.
        if (horizontalScrollMode() == QAbstractItemView::ScrollPerItem) {
            const int old = header->offset();
            header->setOffsetToSectionPosition(horizontalScrollBar()->value());
            dx = old - header->offset();
        } else {
            header->setOffset(horizontalScrollBar()->value());
        }
        // Only the columns move as pixels.
        QAbstractItemView::scrollContentsBy(dx, 0);
    }
    // When the flag is set the code moved the bar itself, and m_top must not be taken from it.
    if (dy != 0 && !m_keepTop) {
        m_top = qMin(verticalScrollBar()->value(), verticalScrollBar()->maximum());
        // The rows show the frames of the new position at once, never moved pixels.
        renderRows(frameCount(), visibleRowCount(), UlGlobalSet::instance().isWatch());
    }
}

void UiCanObjListWidget::updateGeometries()
{
    // The base view sizes the vertical bar for its own rows; keep the buffer's range instead.
    QScrollBar *bar = verticalScrollBar();
    const int max = bar->maximum();
    const int value = bar->value();
    // Set before the base call, which can change the bar's range and value.
    m_keepTop = true;
    QTableWidget::updateGeometries();
    bar->setRange(0, max);
    // The range is restored first, because a value outside it would be clamped.
    bar->setValue(value);
    const int fit = visibleRowCount() - 1;
    // A page is the number of whole rows, so a cut row is not skipped.
    bar->setPageStep(qMax(fit, 1));
    bar->setSingleStep(1);
    // The base view shifts the rows when they do not all fit; they never move here.
    verticalHeader()->setOffset(0);
    m_keepTop = false;
}

void UiCanObjListWidget::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Rows never scroll as pixels: moving the cursor must not move the buffer window.
    QScrollBar *bar = verticalScrollBar();
    const int value = bar->value();
    m_keepTop = true;
    QTableWidget::scrollTo(index, hint);
    // Just the vertical position is put back; sideways scrolling to the cell's column still works.
    bar->setValue(value);
    verticalHeader()->setOffset(0);
    m_keepTop = false;
}

void UiCanObjListWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) setHeaders();
    QTableWidget::changeEvent(event);
    // Sized after the base class has handled the event, so the measurements use the new font or
    // style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) sizeColumns();
}

void UiCanObjListWidget::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // Comes before updateList(), so that the added rows exist when the visible ones are counted
    // and filled.
    fitRowCount();
    // Show the rows of the new size now rather than at the next tick.
    updateList();
}
