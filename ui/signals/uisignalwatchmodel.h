#ifndef UISIGNALWATCHMODEL_H
#define UISIGNALWATCHMODEL_H

#include <QAbstractItemModel>
#include <QStringList>

#include <vector>

class SignalWatch;

// The watched messages as a tree: a row per message (name, identifier, count, mean period,
// "late"), its signals as children (last value, unit, min, max, raw, text; changed values in
// red as the frame table marks changed bytes). Texts are made only for the cells a view asks
// for, so a refresh costs what is painted, not what is watched.
class UiSignalWatchModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column {
        ColName,
        ColId,
        ColCount,
        ColPeriod,
        ColValue,
        ColUnit,
        ColMin,
        ColMax,
        ColRaw,
        ColText,
        ColumnCount
    };

    explicit UiSignalWatchModel(const SignalWatch *watch, QObject *parent = nullptr);

    // Takes in messages seen for the first time (as inserted rows); nowMs: the time "late" is
    // judged at (ms of the day).
    void refresh(quint32 nowMs);
    // After the watch was cleared or given other databases.
    void rebuild();
    // The row of a message slot, -1 while it has none.
    int rowOfSlot(int slot) const;
    void retranslate();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Message rows were added (a view may want to expand them).
    void messagesAdded(const QList<int> &rows);

private:
    // Texts of a message slot that never change, made once.
    struct SlotTexts
    {
        QString name;
        QStringList signalNames;
        QStringList units;
        std::vector<int> decimals;
    };

    bool lessThan(int a, int b) const;
    void addSlot(int slot, bool announce, QList<int> *rows);

    const SignalWatch *m_watch;
    std::vector<int> m_order;       // slot indexes in row order (by identifier)
    std::vector<SlotTexts> m_texts; // by slot
    quint32 m_nowMs = 0;
    QStringList m_headers;
    QString m_late;
};

#endif
