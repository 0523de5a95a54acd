/*
 * Supplies the in-place editor for the value column, choosing it by the signal that signalAt()
 * reports for the row. Labelled signals get an editable combo box, others the standard line. Both
 * write plain text to the model, and the signal editor parses it when the item changes.
 */
#include "ucsignalvaluedelegate.h"

#include "ucsignaleditor.h"

#include <QComboBox>
#include <QLineEdit>

UcSignalValueDelegate::UcSignalValueDelegate(UcSignalEditor *editor)
    : QStyledItemDelegate(editor), m_signals(editor)
{
}

QWidget *UcSignalValueDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    const dbc::Signal *signal = m_signals->signalAt(index.row());
    if (!signal || signal->values.empty()) {
        QWidget *line = QStyledItemDelegate::createEditor(parent, option, index);
        line->setObjectName(QStringLiteral("signalValueEdit"));
        return line;
    }
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("signalValueBox"));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const auto &entry : signal->values)
        box->addItem(QString::fromStdString(entry.second), qlonglong(entry.first));
    // A label picked from the list is taken at once, not when the cell loses focus.
    connect(box, qOverload<int>(&QComboBox::activated), this, [this, box] {
        // The commit comes before the close, while the box still holds the choice. The casts are
        // needed because createEditor() is const and these signals are not.
        emit const_cast<UcSignalValueDelegate *>(this)->commitData(box);
        emit const_cast<UcSignalValueDelegate *>(this)->closeEditor(box);
    });
    return box;
}

void UcSignalValueDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        // A cell text that matches no label, such as a plain number, goes into the edit line
        // unchanged.
        const int at = box->findText(text);
        if (at >= 0)
            box->setCurrentIndex(at);
        else
            box->setEditText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void UcSignalValueDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                         const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // The text is stored, not the item's number, so picked labels and typed numbers take the
        // same path.
        model->setData(index, box->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}
