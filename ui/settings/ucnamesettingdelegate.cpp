/*
 * Gives table cells a line edit whose limits depend on the column: column 0 takes a bounded hex
 * number, any other column text of bounded length.
 */
#include "ucnamesettingdelegate.h"

#include <QLineEdit>

#include "common/fieldcheck.h"

UcNameSettingDelegate::UcNameSettingDelegate(QObject *parent) : QItemDelegate(parent) {}

QWidget *UcNameSettingDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    Q_UNUSED(option);
    auto *edit = new QLineEdit(parent);
    if (index.column() == 0)
        FieldCheck::hexField(edit, kIdWidth, kMaxId);
    else
        edit->setMaxLength(kMaxLength);
    return edit;
}

void UcNameSettingDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The unchecked cast holds because createEditor() builds a QLineEdit for every column; another
    // editor type there would need changes here and in setModelData().
    static_cast<QLineEdit *>(editor)->setText(index.model()->data(index, Qt::EditRole).toString());
}

void UcNameSettingDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                         const QModelIndex &index) const
{
    // The text is stored as typed, not as a number; UiNameSetting::accept() checks and parses it
    // later.
    model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}

void UcNameSettingDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &index) const
{
    Q_UNUSED(index);
    editor->setGeometry(option.rect);
}
