// Editors of the task table's cells; refuses identifiers out of range.
#ifndef UCTABSENDTASKDELEGATE_H
#define UCTABSENDTASKDELEGATE_H

#include <QItemDelegate>

// Supplies the editor widgets of the task table and carries values between them and the model: Qt
// has createEditor build the widget and setEditorData fill it, and setModelData takes the result
// back to the model.
class UcTabSendTaskDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit UcTabSendTaskDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    // Const so that the const overrides and helpers are able to emit it.
    void maxIdErrorSignal() const;

private:
    void setIdData(const QString &text, QAbstractItemModel *model, const QModelIndex &index) const;
    void setFormatData(int format, QAbstractItemModel *model, const QModelIndex &index) const;
};

#endif
