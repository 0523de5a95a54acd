/*
 * Edits the cells of the send task table with a combo box, spin box or line edit, depending on the
 * column. Cells hold their value under UserRole and the visible text under DisplayRole; editors
 * load from the first and write both. A new identifier or format also affects neighbouring cells
 * of the row: the identifier's text, the name and the DBC message kept under MessageRole.
 */
#include "uctabsendtaskdelegate.h"

#include "devcan.h"
#include "frametext.h"
#include "sendtask.h"
#include "sendtext.h"
#include "uitabsendtaskpage.h"
#include "ulnamemapping.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace {

using Page = UiTabSendTaskPage;

bool isSpinColumn(int column)
{
    return column == Page::ColFrames || column == Page::ColTimes || column == Page::ColInterval;
}

} // namespace

UcTabSendTaskDelegate::UcTabSendTaskDelegate(QObject *parent) : QItemDelegate(parent) {}

// Returning nullptr makes the cell read-only. Otherwise a column with choices gets a combo box, a
// count of 0 falling through to the spin box and line edit.
QWidget *UcTabSendTaskDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                             const QModelIndex &index) const
{
    const int column = index.column();
    if (column == Page::ColName) return nullptr;
    if (column == Page::ColSendMode) {
        // Network devices take only the send mode they were opened with.
        const unsigned long type = DevCan::instance().getType();
        if (type == 12 || type == 17) return nullptr;
    }
    if (const int count = Page::choiceCount(column)) {
        auto *box = new QComboBox(parent);
        for (int value = 0; value < count; ++value) {
            box->addItem(Page::choiceText(column, value), value);
            // Items are added from 0 upwards, so the value is also the item's index. The
            // untranslated source is stored with it and translated when the choice is committed.
            box->setItemData(value, QString::fromLatin1(Page::choiceSource(column, value)), Qt::UserRole + 1);
        }
        return box;
    }
    if (isSpinColumn(column)) {
        auto *spin = new QSpinBox(parent);
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        spin->setRange(Page::valueMinimum(column), Page::valueMaximum(column));
        return spin;
    }
    auto *edit = new QLineEdit(parent);
    if (column == Page::ColId) {
        edit->setMaxLength(8);
        // Hex digits only: a mistyped letter must not become identifier 0 and go out on the bus.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9a-fA-F]{0,8}")), edit));
    } else {
        edit->setMaxLength(23);
    }
    return edit;
}

void UcTabSendTaskDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::UserRole);
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        const int at = box->findData(value.toInt());
        // A stored value that is not among the choices selects the first one.
        box->setCurrentIndex(at < 0 ? 0 : at);
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->setValue(value.toInt());
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(value.toString());
    }
}

void UcTabSendTaskDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                         const QModelIndex &index) const
{
    const int column = index.column();
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        const int value = box->currentData().toInt();
        const QString source = box->currentData(Qt::UserRole + 1).toString();
        model->setData(index, value, Qt::UserRole);
        model->setData(index, UiTabSendTaskPage::tr(source.toLatin1().constData()), Qt::DisplayRole);
        if (column == Page::ColFormat) setFormatData(value, model, index);
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // Takes in digits still being typed, so that value() and text() agree.
        spin->interpretText();
        model->setData(index, spin->value(), Qt::UserRole);
        model->setData(index, spin->text(), Qt::DisplayRole);
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        if (column == Page::ColId) {
            setIdData(edit->text(), model, index);
        } else {
            model->setData(index, edit->text(), Qt::UserRole);
            model->setData(index, edit->text(), Qt::DisplayRole);
        }
    }
}

// Stores an identifier and updates the row's name from it. With left-aligned identifiers the typed
// value is masked and rewritten; otherwise one that is out of range is reported through
// maxIdErrorSignal and the row keeps its old contents.
void UcTabSendTaskDelegate::setIdData(const QString &typed, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    const bool extended = model->index(index.row(), Page::ColFormat).data(Qt::UserRole).toInt() == 1;
    quint32 id = sendIdFromText(typed);
    QString text = typed;
    quint32 rightAligned = id;
    if (idFormatLeftAligned()) {
        id = frametext::maskLeftAligned(id, extended);
        text = sendIdToText(id, extended);
        // Converted back for the name look-up, while the cell keeps the left-aligned form.
        rightAligned = frametext::fromLeftAligned(id, extended);
    } else if (!sendIdInRange(id, extended)) {
        emit maxIdErrorSignal();
        return;
    }
    model->setData(index, text, Qt::UserRole);
    model->setData(index, text, Qt::DisplayRole);
    // Names belong to real identifiers, whatever format the user types in.
    const QModelIndex nameIndex = model->index(index.row(), Page::ColName);
    model->setData(nameIndex, UlNameMapping::getSingleton()->find(rightAligned), Qt::DisplayRole);
    // An identifier typed by hand is no longer the DBC message's; the signal editor looks the
    // message up by identifier again.
    model->setData(nameIndex, QVariant(), Page::MessageRole);
}

// Rewrites the identifier for the new format. Format 0 keeps the last four digits, so 18FF1234
// becomes 1234 and 123 stays 123; another format has the text rebuilt as an extended identifier.
void UcTabSendTaskDelegate::setFormatData(int format, QAbstractItemModel *model,
                                          const QModelIndex &index) const
{
    const QModelIndex idIndex = model->index(index.row(), Page::ColId);
    const QString old = idIndex.data(Qt::DisplayRole).toString();
    // Not range-checked here: sending catches an identifier that no longer fits.
    const QString text = format == 0 ? old.right(4) : sendIdToText(sendIdFromText(old), true);
    model->setData(idIndex, text, Qt::UserRole);
    model->setData(idIndex, text, Qt::DisplayRole);
    // The frame is no longer the DBC message's.
    if (text != old) {
        const QModelIndex nameIndex = model->index(index.row(), Page::ColName);
        if (!nameIndex.data(Page::MessageRole).toString().isEmpty()) {
            model->setData(nameIndex, QVariant(), Page::MessageRole);
            model->setData(nameIndex, QString(), Qt::DisplayRole);
        }
    }
}

void UcTabSendTaskDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &) const
{
    // The editor covers the whole cell rectangle.
    editor->setGeometry(option.rect);
}
