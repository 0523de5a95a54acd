#ifndef UCNAMESETTINGDELEGATE_H
#define UCNAMESETTINGDELEGATE_H

#include <QItemDelegate>

// Edits a cell of the name table in a line edit: an identifier as hex digits up to the
// largest extended identifier, a name of at most kMaxLength characters.
class UcNameSettingDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 100;
    static constexpr int kIdWidth = 8;
    static constexpr quint32 kMaxId = 0x1FFFFFFF;

    explicit UcNameSettingDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};

#endif
