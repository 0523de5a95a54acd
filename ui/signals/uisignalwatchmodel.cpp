/*
 * Presents the slots of a SignalWatch as a two-level tree without copying their values: data reads
 * the watch whenever a view asks. m_order maps rows to slot numbers in sorted order, while m_texts
 * is kept by slot number, so inserting a row leaves the cached texts in place. Message indexes
 * carry the internal id 0 and signal indexes their slot number plus one, which lets a signal find
 * its parent after rows have moved. Once the watch is cleared or given other databases, rebuild
 * has to run before a view reads the model again.
 */
#include "uisignalwatchmodel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <algorithm>

#include "signaltext.h"
#include "signalwatch.h"

namespace {
// The colour the frame table gives a changed data byte.
const QColor kChanged(255, 0, 0);
const QColor kLate(0xC0, 0x40, 0x00);
} // namespace

UiSignalWatchModel::UiSignalWatchModel(const SignalWatch *watch, QObject *parent)
    : QAbstractItemModel(parent), m_watch(watch)
{
    retranslate();
}

void UiSignalWatchModel::retranslate()
{
    m_headers = QStringList{tr("Name"), tr("Id"),  tr("Count"), tr("Period(ms)"), tr("Value"),
                            tr("Unit"), tr("Min"), tr("Max"),   tr("Raw"),        tr("Text")};
    m_late = tr("late");
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

// Standard identifiers come before extended ones, then the key decides, and the slot number breaks
// ties so that no two slots compare equal. A J1939 key is the PGN followed by the source address:
// PGN 0xFEF1 from 0x03 gives 0xFEF103. The priority bits are left out, so the same message at
// another priority sorts next to it.
bool UiSignalWatchModel::lessThan(int a, int b) const
{
    const SignalWatch::MessageSlot &x = m_watch->messages()[size_t(a)];
    const SignalWatch::MessageSlot &y = m_watch->messages()[size_t(b)];
    if (x.extended != y.extended) return !x.extended;
    // A J1939 group's rows stay together, by source address.
    const quint32 kx = x.message->j1939 ? (x.message->pgn() << 8 | (x.id & 0xFF)) : x.id;
    const quint32 ky = y.message->j1939 ? (y.message->pgn() << 8 | (y.id & 0xFF)) : y.id;
    return kx != ky ? kx < ky : a < b;
}

// Caches the slot's fixed texts, then inserts the slot at its sorted place. With announce false
// the caller must be inside a model reset. The row appended to rows holds only until the next
// insertion.
void UiSignalWatchModel::addSlot(int slot, bool announce, QList<int> *rows)
{
    const SignalWatch::MessageSlot &m = m_watch->messages()[size_t(slot)];
    SlotTexts texts;
    texts.name = signaltext::fromStd(m.message->name);
    // toUpper is needed for the hex digits but also turns 0x into 0X, which the replace undoes:
    // source 0x3a ends up as (SA 0x3A).
    if (m.message->j1939)
        texts.name += QStringLiteral(" (SA 0x%1)")
                          .arg(m.id & 0xFF, 2, 16, QLatin1Char('0'))
                          .toUpper()
                          .replace(QLatin1String("(SA 0X"), QLatin1String("(SA 0x"));
    for (const dbc::Signal &s : m.message->signalList()) {
        texts.signalNames << signaltext::fromStd(s.name);
        texts.units << signaltext::fromStd(s.unit);
        texts.decimals.push_back(signaltext::decimals(s));
    }
    if (m_texts.size() <= size_t(slot)) m_texts.resize(size_t(slot) + 1);
    // Stored before the row is announced, because a view may ask for the new row's name as soon as
    // it is inserted.
    m_texts[size_t(slot)] = std::move(texts);
    const auto at = std::lower_bound(m_order.begin(), m_order.end(), slot,
                                     [this](int a, int b) { return lessThan(a, b); });
    const int row = int(at - m_order.begin());
    if (announce) beginInsertRows(QModelIndex(), row, row);
    m_order.insert(at, slot);
    if (announce) endInsertRows();
    if (rows) rows->append(row);
}

void UiSignalWatchModel::rebuild()
{
    beginResetModel();
    m_order.clear();
    m_texts.clear();
    for (int i = 0; i < int(m_watch->messages().size()); ++i)
        addSlot(i, false, nullptr);
    endResetModel();
}

void UiSignalWatchModel::refresh(quint32 nowMs)
{
    m_nowMs = nowMs;
    const int have = int(m_order.size());
    const int now = int(m_watch->messages().size());
    // Slots beyond the known ones count as new, so fewer of them can only mean a cleared watch.
    // One refilled to the same size would go unnoticed here, which is why the panel calls rebuild
    // itself after a clear.
    if (now < have) {
        rebuild();
        return;
    }
    QList<int> added;
    for (int i = have; i < now; ++i)
        addSlot(i, true, &added);
    if (!added.isEmpty()) {
        // Rows inserted later move the earlier ones down.
        QList<int> rows;
        // If slot 5 goes in at row 2 and slot 6 then at row 0, slot 5 has moved to row 3.
        for (int i = have; i < now; ++i)
            rows << rowOfSlot(i);
        emit messagesAdded(rows);
    }
    if (!m_order.empty()) {
        // Values changed everywhere; a view asks only for the cells it paints.
        emit dataChanged(index(0, 0), index(int(m_order.size()) - 1, ColumnCount - 1));
    }
}

// A linear search, since m_order is sorted by lessThan and not by slot number.
int UiSignalWatchModel::rowOfSlot(int slot) const
{
    const auto it = std::find(m_order.begin(), m_order.end(), slot);
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

QModelIndex UiSignalWatchModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0) return QModelIndex();
    if (!parent.isValid()) {
        if (row >= int(m_order.size())) return QModelIndex();
        return createIndex(row, column, quintptr(0));
    }
    // Only message rows have children; a signal index as parent is refused.
    if (parent.internalId() != 0 || parent.row() >= int(m_order.size())) return QModelIndex();
    const int slot = m_order[size_t(parent.row())];
    if (row >= int(m_watch->messages()[size_t(slot)].signalSlots.size())) return QModelIndex();
    return createIndex(row, column, quintptr(slot) + 1);
}

QModelIndex UiSignalWatchModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0) return QModelIndex();
    const int row = rowOfSlot(int(child.internalId() - 1));
    return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr(0));
}

int UiSignalWatchModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid()) return int(m_order.size());
    // Children hang on column 0 only, the column that parent() returns.
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= int(m_order.size())) return 0;
    return int(m_watch->messages()[size_t(m_order[size_t(parent.row())])].signalSlots.size());
}

int UiSignalWatchModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant UiSignalWatchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

// Message and signal rows share the columns but fill them differently: ColValue holds "late" for a
// message and the last value for a signal. The bounds checks return an empty variant for an index
// that outlived its row.
QVariant UiSignalWatchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) return QVariant();
    const int column = index.column();
    if (index.internalId() == 0) {
        if (index.row() >= int(m_order.size())) return QVariant();
        const int slot = m_order[size_t(index.row())];
        const SignalWatch::MessageSlot &m = m_watch->messages()[size_t(slot)];
        // Worked out for the value column only, the one cell whose text, colour and weight depend
        // on it.
        const bool late = column == ColValue && SignalWatch::late(m, m_nowMs);
        switch (role) {
        case Qt::DisplayRole:
            switch (column) {
            case ColName:
                return m_texts[size_t(slot)].name;
            case ColId:
                return signaltext::id(m.id, m.extended);
            case ColCount:
                return QString::number(m.count);
            case ColPeriod: {
                // A negative mean stands for no period and leaves the cell empty; others get one
                // decimal, so 99.96 shows as 100.0.
                const double period = SignalWatch::meanPeriodMs(m);
                return period < 0 ? QString() : QString::number(period, 'f', 1);
            }
            case ColValue:
                return late ? m_late : QString();
            default:
                return QVariant();
            }
        case Qt::ForegroundRole:
            return late ? QVariant(QBrush(kLate)) : QVariant();
        case Qt::FontRole:
            if (column == ColName || late) {
                QFont font;
                font.setBold(true);
                return font;
            }
            return QVariant();
        case Qt::TextAlignmentRole:
            return column == ColCount || column == ColPeriod ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                             : QVariant();
        default:
            return QVariant();
        }
    }

    const int slot = int(index.internalId() - 1);
    if (slot >= int(m_watch->messages().size())) return QVariant();
    const SignalWatch::MessageSlot &m = m_watch->messages()[size_t(slot)];
    if (index.row() >= int(m.signalSlots.size())) return QVariant();
    const SignalWatch::SignalSlot &s = m.signalSlots[size_t(index.row())];
    const SlotTexts &texts = m_texts[size_t(slot)];
    switch (role) {
    case Qt::DisplayRole:
        if (column == ColName) return texts.signalNames.at(index.row());
        if (column == ColUnit) return texts.units.at(index.row());
        // Name and unit come from the database and show at once. The other cells stay blank until
        // the signal is first seen, which for a multiplexed signal may be later than its message.
        if (!s.seen) return QVariant();
        switch (column) {
        case ColCount:
            return QString::number(s.count);
        case ColValue:
            return signaltext::value(s.value, texts.decimals[size_t(index.row())]);
        case ColMin:
            return signaltext::value(s.min, texts.decimals[size_t(index.row())]);
        case ColMax:
            return signaltext::value(s.max, texts.decimals[size_t(index.row())]);
        case ColRaw:
            return signaltext::raw(*s.signal, s.raw, s.rawBits, s.rawValue);
        case ColText:
            // A null text pointer gives an empty cell.
            return s.text ? signaltext::fromStd(*s.text) : QString();
        default:
            return QVariant();
        }
    case Qt::ForegroundRole:
        if (s.changed && (column == ColValue || column == ColRaw || column == ColText))
            return QBrush(kChanged);
        return QVariant();
    case Qt::TextAlignmentRole:
        switch (column) {
        case ColCount:
        case ColValue:
        case ColMin:
        case ColMax:
        case ColRaw:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant();
        }
    default:
        return QVariant();
    }
}
