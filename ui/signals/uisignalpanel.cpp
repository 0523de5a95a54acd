/*
 * Decodes CAN frames with the DBC databases and shows them in one of two stacked views: the
 * signals of one picked frame, or a tree of running statistics. A timer drives refresh, which
 * follows the global watch setting, takes over a changed database set, and in watch mode moves
 * frames from the buffer through m_chunk into m_watch before the model redraws. The frame view
 * runs on selection events instead: pickSelection copies a frame out of the buffer and
 * showSelected decodes it. Clearing m_watchStarted is how the other methods make the next refresh
 * begin the statistics anew.
 */
#include "uisignalpanel.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "dbclist.h"
#include "framelist/uicanobjlistwidget.h"
#include "frametext.h"
#include "localclock.h"
#include "signaltext.h"
#include "uisignalframetable.h"
#include "uisignalwatchmodel.h"
#include "ulglobalset.h"

namespace {
// The frame table's identifier and data columns: what a row shows of its frame.
constexpr int kTableId = 4;
constexpr int kTableData = 8;
// Frames read from the buffer under one lock.
constexpr int kChunk = 1024;
// How far back a selected row's frame is looked for in a full buffer (frames left at the front).
constexpr long long kMaxSearch = 50000;
} // namespace

// The databases go into m_watch before setTable is called, because setTable runs showSelected,
// which reads them and writes to the labels and frame table built above. Without a table the timer
// ticks every 500 ms and refresh returns at once.
UiSignalPanel::UiSignalPanel(DbcList *list, UiCanObjListWidget *table, Source source, QWidget *parent)
    : QWidget(parent), m_list(list), m_source(source)
{
    setObjectName(QStringLiteral("signalPanel"));
    m_toggle = new QAction(this);
    m_toggle->setObjectName(QStringLiteral("actSignals"));
    m_toggle->setCheckable(true);
    // triggered fires for a user's click but not for setChecked, so applyVisibility can tick the
    // action without that counting as the user's choice.
    connect(m_toggle, &QAction::triggered, this, [this](bool checked) {
        m_choice = checked ? 1 : 0;
        applyVisibility();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("signalTitle"));
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_title->setStyleSheet(QStringLiteral("QLabel { padding: 2px; }"));
    layout->addWidget(m_title);
    m_stack = new QStackedWidget(this);
    m_frameTable = new UiSignalFrameTable(m_stack);
    m_stack->addWidget(m_frameTable);
    m_model = new UiSignalWatchModel(&m_watch, this);
    m_tree = new QTreeView(m_stack);
    m_tree->setObjectName(QStringLiteral("signalWatchTree"));
    m_tree->setModel(m_model);
    m_tree->setUniformRowHeights(true);
    m_tree->setAlternatingRowColors(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->header()->setStretchLastSection(true);
    // Nine widths for the nine columns before ColText, which takes the remaining space as the last
    // section. Another column before ColText needs a width here too, or the loop reads past the
    // array.
    const int widths[] = {190, 90, 70, 80, 100, 60, 90, 90, 90};
    for (int c = 0; c < UiSignalWatchModel::ColText; ++c)
        m_tree->setColumnWidth(c, widths[c]);
    // New messages open with their signals showing.
    connect(m_model, &UiSignalWatchModel::messagesAdded, this, [this](const QList<int> &rows) {
        for (int row : rows)
            m_tree->expand(m_model->index(row, 0));
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_tree->expandAll(); });
    m_stack->addWidget(m_tree);
    layout->addWidget(m_stack, 1);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("signalNote"));
    m_note->setStyleSheet(QStringLiteral("QLabel { color: #a00000; padding: 2px; }"));
    m_note->hide();
    layout->addWidget(m_note);

    m_chunk.resize(kChunk);
    connect(m_list, &DbcList::changed, this, &UiSignalPanel::onDatabasesChanged);
    connect(&m_timer, &QTimer::timeout, this, &UiSignalPanel::refresh);
    m_watch.setDatabases(m_list->set());
    m_model->rebuild();
    setTable(table);
    m_timer.start(table ? table->refreshCycle() : 500);
    retranslate();
    applyVisibility();
}

UiSignalPanel::~UiSignalPanel()
{
    if (m_table) m_table->removeEventFilter(this);
}

// Moves the panel to another table, or to none. The picked frame and the statistics belong to the
// old buffer, so both flags are dropped; in watch mode the next refresh then starts again on the
// new buffer.
void UiSignalPanel::setTable(UiCanObjListWidget *table)
{
    if (m_table) {
        m_table->removeEventFilter(this);
        disconnect(m_table, nullptr, this, nullptr);
    }
    m_table = table;
    m_hasSelection = false;
    m_watchStarted = false;
    if (table) {
        table->installEventFilter(this);
        connect(table, &QTableWidget::itemSelectionChanged, this, &UiSignalPanel::pickSelection);
        // A click on the selected row picks the frame it shows now.
        connect(table, &QTableWidget::cellPressed, this, &UiSignalPanel::pickSelection);
        // Without this baseline the new buffer's whole eviction count could look like one tick's
        // worth at the next refresh.
        m_lastEvicted = table->buffer()->evicted();
    }
    m_watchMode = UlGlobalSet::instance().isWatch();
    m_stack->setCurrentIndex(m_watchMode ? 1 : 0);
    showSelected();
}

void UiSignalPanel::onDatabasesChanged()
{
    syncDatabases();
    applyVisibility();
    if (m_watchMode)
        refresh();
    else
        showSelected();
}

bool UiSignalPanel::syncDatabases()
{
    std::shared_ptr<const dbc::DatabaseSet> set = m_list->set();
    // Compared by address, not by content: the same shared set means nothing changed and the
    // statistics can go on.
    if (set == m_watch.databases()) return true;
    // The old messages go with the old set: nothing may point into it afterwards.
    m_watch.setDatabases(std::move(set));
    m_model->rebuild();
    m_watchStarted = false;
    return false;
}

void UiSignalPanel::applyVisibility()
{
    const bool show = m_choice >= 0 ? m_choice == 1 : !m_list->isEmpty();
    {
        const QSignalBlocker block(m_toggle);
        m_toggle->setChecked(show);
    }
    // Without a parent, showing would open a window of its own.
    if (parentWidget()) setVisible(show);
}

void UiSignalPanel::restartWatch()
{
    m_watchStarted = false;
    refresh();
}

bool UiSignalPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Keys may move the frames under a row that stays selected: pick again once the table moved.
    if (watched == m_table && event->type() == QEvent::KeyPress)
        QTimer::singleShot(0, this, &UiSignalPanel::pickSelection);
    return QWidget::eventFilter(watched, event);
}

// Copies the picked frame into m_selected, so later movement in the table does not change what is
// decoded. If no row is selected or its frame is not found, the signals are cleared.
void UiSignalPanel::pickSelection()
{
    if (!m_table || m_watchMode) return;
    int row = m_table->currentRow();
    QItemSelectionModel *selection = m_table->selectionModel();
    // The current row can be unselected, for example after a Ctrl+click took it out of the
    // selection; the first selected row is used then.
    if (row < 0 || !selection->isRowSelected(row, QModelIndex())) {
        const QModelIndexList rows = selection->selectedRows();
        row = rows.isEmpty() ? -1 : rows.first().row();
    }
    m_hasSelection = row >= 0 && findRowFrame(row, &m_selected);
    showSelected();
}

// Compares texts, since the cells are what the row shows of its frame. They must be formatted here
// just as in the table, with the same options, or nothing matches. Frames with equal identifier
// and data cells cannot be told apart.
bool UiSignalPanel::matchesRow(const UlCanObj &obj, int row) const
{
    const QTableWidgetItem *id = m_table->item(row, kTableId);
    const QTableWidgetItem *data = m_table->item(row, kTableData);
    if (!id || !data) return false;
    const CanObjStr s = UlBuffer::analyseData(&obj);
    const bool left = UlGlobalSet::instance().idFormat.load() == UlGlobalSet::IdAlignLeft;
    const bool hex = m_table->options()->numberBase.load() == 1;
    return frametext::idCell(s, left, hex) == id->text() && frametext::dataCell(s, hex) == data->text();
}

// Searches from the row's stored position towards the front and takes the first frame whose texts
// match. The reach is two ticks of evictions plus 64: at 40 evicted per tick it is 144, so
// position 900 is tried down to 756. At 30000 per tick the sum of 60064 is cut to kMaxSearch. out
// is written only on success.
bool UiSignalPanel::findRowFrame(int row, UlCanObj *out)
{
    const QTableWidgetItem *index = m_table->item(row, 0);
    if (!index) return false;
    const int position = index->data(Qt::UserRole).toString().toInt();
    if (position < 0) return false;
    UlBuffer *buffer = m_table->buffer();
    // The row was drawn at the last refresh; in a full buffer its frame has moved towards the
    // front by the frames that left since.
    const long long reach = std::min(kMaxSearch, 2 * m_evictedPerTick + 64);
    UlCanObj obj;
    for (long long p = position; p >= 0 && position - p <= reach; --p) {
        if (buffer->getObj(int(p), obj) && matchesRow(obj, row)) {
            *out = obj;
            return true;
        }
    }
    return false;
}

void UiSignalPanel::showSelected()
{
    if (m_watchMode) return;
    const std::shared_ptr<const dbc::DatabaseSet> &set = m_watch.databases();
    m_note->hide();
    if (!set || set->empty()) {
        m_title->setText(tr("No DBC files for this window: signals are not decoded."));
        m_frameTable->clearRows();
        return;
    }
    if (!m_hasSelection) {
        m_title->setText(tr("Select a frame to see its signals."));
        m_frameTable->clearRows();
        return;
    }
    const VCI_CAN_OBJ &f = m_selected.frame;
    const bool extended = f.ExternFlag != 0;
    const dbc::Message *message = set->find(f.ID, extended);
    if (!message) {
        m_title->setText(
            tr("No message for identifier %1 in the DBC files.").arg(signaltext::id(f.ID, extended)));
        m_frameTable->clearRows();
        return;
    }
    const QString name = signaltext::fromStd(message->name);
    // A PGN and source address exist only in an extended identifier: 0x18FEF103 gives PGN 0xFEF1
    // and source 0x03.
    if (message->j1939 && extended) {
        m_title->setText(
            tr("Message %1 (PGN 0x%2), source address 0x%3")
                .arg(name,
                     QString::number(dbc::j1939Pgn(f.ID), 16).toUpper().rightJustified(4, QLatin1Char('0')),
                     QString::number(dbc::j1939Source(f.ID), 16)
                         .toUpper()
                         .rightJustified(2, QLatin1Char('0'))));
    } else {
        m_title->setText(tr("Message %1 (%2)").arg(name, signaltext::id(f.ID, extended)));
    }
    // A remote frame carries no data, so no signal.
    m_frameTable->showFrame(*message, f.Data, f.RemoteFlag ? 0 : std::min<int>(f.DataLen, 8));
}

// The evictions are measured outside watch mode too, because findRowFrame needs them there. The
// database set is synchronised before feeding, so no frame is decoded with a replaced set.
void UiSignalPanel::refresh()
{
    if (!m_table) return;
    if (m_timer.interval() != m_table->refreshCycle()) m_timer.setInterval(m_table->refreshCycle());
    UlBuffer *buffer = m_table->buffer();
    const long long evicted = buffer->evicted();
    m_evictedPerTick = std::max(0LL, evicted - m_lastEvicted);
    m_lastEvicted = evicted;

    const bool watch = UlGlobalSet::instance().isWatch();
    if (watch != m_watchMode) {
        m_watchMode = watch;
        m_stack->setCurrentIndex(watch ? 1 : 0);
        m_watchStarted = false;
        if (!watch) {
            // Nothing to keep while the watch is off.
            m_watch.clear();
            m_model->rebuild();
            showSelected();
        }
    }
    syncDatabases();
    // A hidden panel decodes nothing; shown again, it starts over.
    if (!watch || isHidden()) {
        // isHidden stays false when only a parent is hidden, so a panel in a hidden window goes on
        // collecting.
        m_watchStarted = false;
        return;
    }
    // Another filter shows other frames of the log.
    if (m_source == Stored && buffer->count() != m_storedCount) m_watchStarted = false;
    if (!m_watchStarted) {
        m_watch.clear();
        m_model->rebuild();
        m_watchStarted = true;
        m_lastCountW = buffer->countW();
        if (m_source == Live) {
            // The watch list starts with watch mode; so do the statistics.
            m_seq = buffer->nextSeq();
        } else {
            feedStored();
        }
    } else if (m_source == Live) {
        // The watch list was emptied (Clear): so are the statistics.
        const int countW = buffer->countW();
        if (countW < m_lastCountW) {
            m_watch.clear();
            m_model->rebuild();
        }
        m_lastCountW = countW;
        feedLive();
    }
    showWatch();
}

// Feeds the frames from m_seq up to end in chunks: 5000 to 7500 is asked for as 1024, 1024 and
// 452. If frames were lost, first comes back beyond m_seq: asked for 5000 but given 5200, it
// counts 200 as missed and goes on behind the frames returned.
void UiSignalPanel::feedLive()
{
    UlBuffer *buffer = m_table->buffer();
    m_watch.beginBatch();
    if (m_watch.databases() && m_watch.databases()->empty()) {
        // With nothing to decode by, skip to the newest frame so that no backlog builds up.
        m_seq = buffer->nextSeq();
        return;
    }
    // Up to what is stored now: frames arriving meanwhile wait for the next refresh.
    const long long end = buffer->nextSeq();
    while (m_seq < end) {
        long long first = m_seq;
        const int want = int(std::min<long long>(kChunk, end - m_seq));
        const int n = buffer->readFrom(m_seq, m_chunk.data(), want, &first);
        if (first > m_seq) m_watch.addMissed(first - m_seq);
        m_watch.feed(m_chunk.data(), n);
        m_seq = first + n;
        // A read that returns nothing would otherwise repeat without end.
        if (n == 0) break;
    }
}

void UiSignalPanel::feedStored()
{
    UlBuffer *buffer = m_table->buffer();
    m_watch.beginBatch();
    const int n = buffer->count();
    int k = 0;
    for (int i = 0; i < n; ++i) {
        // k stays where it is after a failed read, so the next frame overwrites that place.
        if (!buffer->getObj(i, m_chunk[size_t(k)])) continue;
        if (++k == kChunk) {
            m_watch.feed(m_chunk.data(), k);
            k = 0;
        }
    }
    m_watch.feed(m_chunk.data(), k);
    // The full count, not the number fed: refresh compares it with count(), so unreadable frames
    // would otherwise restart the watch at each tick.
    m_storedCount = n;
    // Every frame was fed at once: none is "changed" since a refresh before.
    m_watch.beginBatch();
}

// For a stored log without messages now stays 0, which does no harm as there is no slot to judge.
void UiSignalPanel::showWatch()
{
    quint32 now = 0;
    if (m_source == Live) {
        now = localMsecsSinceMidnight();
    } else {
        // A log ends where its frames end: late is judged at its last frame.
        for (const SignalWatch::MessageSlot &m : m_watch.messages())
            now = std::max(now, m.lastMs);
    }
    m_model->refresh(now);
    const std::shared_ptr<const dbc::DatabaseSet> &set = m_watch.databases();
    if (!set || set->empty())
        m_title->setText(tr("No DBC files for this window: signals are not decoded."));
    else
        m_title->setText(tr("Watched messages the DBC files define: %1").arg(m_watch.messages().size()));
    const long long missed = m_watch.missed();
    m_note->setVisible(missed > 0);
    if (missed > 0)
        m_note->setText(tr("%1 frames not decoded (buffer overrun)").arg(QLocale().toString(missed)));
}

void UiSignalPanel::retranslate()
{
    m_toggle->setText(tr("Signals"));
    m_toggle->setToolTip(tr("Show or hide the signals of the DBC files under the frame table"));
    m_toggle->setStatusTip(m_toggle->toolTip());
    m_model->retranslate();
    if (m_watchMode)
        showWatch();
    else
        showSelected();
}

void UiSignalPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_watchMode) refresh();
}

void UiSignalPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    // applyVisibility leaves a panel without a parent alone, so it has to run again once the panel
    // is put into a window.
    if (event->type() == QEvent::ParentChange) applyVisibility();
    QWidget::changeEvent(event);
}
