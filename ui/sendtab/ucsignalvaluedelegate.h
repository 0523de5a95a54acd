// The editor of a signal's value cell: the signal's value-table labels to pick from, any number
// typed in their place, or a plain line for signals without labels.
#ifndef UCSIGNALVALUEDELEGATE_H
#define UCSIGNALVALUEDELEGATE_H

#include <QStyledItemDelegate>

class UcSignalEditor;

class UcSignalValueDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit UcSignalValueDelegate(UcSignalEditor *editor);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    UcSignalEditor *m_signals;
};

#endif
