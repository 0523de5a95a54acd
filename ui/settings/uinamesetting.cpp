/*
 * Edits the identifier names in a table that is a working copy of the name mapping. The
 * constructor fills it from the mapping, and adding or deleting rows touches the table alone. Ok
 * checks the rows and then rebuilds the mapping from them; a refused identifier is marked and
 * keeps the dialog open.
 */
#include "uinamesetting.h"
#include "ui_uinamesetting.h"

#include "common/fieldcheck.h"
#include "common/uchexvalidator.h"
#include "settings/ucnamesettingdelegate.h"
#include "ulnamemapping.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QToolTip>

UiNameSetting::UiNameSetting(QWidget *parent) : QDialog(parent), ui(new Ui::UiNameSetting)
{
    ui->setupUi(this);
    QTableWidget *table = ui->tableWidget;
    table->setColumnCount(2);
    table->setColumnWidth(0, 190);
    table->setColumnWidth(1, 190);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // setItemDelegate() does not take ownership, so the table is made the delegate's parent to
    // have it deleted.
    table->setItemDelegate(new UcNameSettingDelegate(table));
    setHeader();

    // A refused identifier cell loses its mark once edited.
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Only a marked cell has a valid background, so ordinary edits pass through here without
        // effect.
        if (item->column() == 0 && item->data(Qt::BackgroundRole).isValid()) markIdCell(item, false);
    });
    connect(ui->m_btnAdd, &QPushButton::clicked, this, &UiNameSetting::OnAdd);
    connect(ui->m_btnDelete, &QPushButton::clicked, this, &UiNameSetting::OnDelete);
    connect(ui->m_btnOk, &QPushButton::clicked, this, &UiNameSetting::accept);
    connect(ui->m_btnCancel, &QPushButton::clicked, this, &UiNameSetting::reject);

    const auto names = UlNameMapping::getSingleton()->getList();
    // Identifiers are shown as bare hex without prefix or padding, 26 as "1a", which accept()
    // reads back in base 16.
    for (const auto &entry : names)
        appendRow(QString::number(entry.first, 16), entry.second);
}

UiNameSetting::~UiNameSetting()
{
    delete ui;
}

void UiNameSetting::setHeader()
{
    ui->tableWidget->setHorizontalHeaderLabels({tr("Id(HEX)"), tr("Name")});
}

void UiNameSetting::appendRow(const QString &id, const QString &name)
{
    QTableWidget *table = ui->tableWidget;
    const int row = table->rowCount();
    table->insertRow(row);
    auto *idItem = new QTableWidgetItem(id);
    idItem->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, 0, idItem);
    auto *nameItem = new QTableWidgetItem(name);
    nameItem->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, 1, nameItem);
}

void UiNameSetting::OnAdd()
{
    appendRow(QString(), QString());
}

void UiNameSetting::OnDelete()
{
    QTableWidget *table = ui->tableWidget;
    const int row = table->currentRow();
    // currentRow() is -1 when no cell is current, as in an empty table.
    if (row < 0) return;
    table->removeRow(row);
    // clearSelection() leaves the current cell in place, so another Delete removes that row even
    // though nothing looks selected.
    if (QTableWidgetItem *current = table->currentItem()) table->scrollToItem(current);
    table->clearSelection();
}

// Works in two passes: all rows are checked and collected before the mapping is touched. The first
// refused row returns early, leaving the mapping as it was and the dialog open.
void UiNameSetting::accept()
{
    // A name without a valid identifier would otherwise land on identifier 0: refuse the row
    // and say what the cell takes. Rows left wholly empty are dropped.
    QTableWidget *table = ui->tableWidget;
    QList<QPair<unsigned int, QString>> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QTableWidgetItem *idItem = table->item(r, 0);
        const QTableWidgetItem *nameItem = table->item(r, 1);
        const QString idText = idItem ? idItem->text().trimmed() : QString();
        const QString name = nameItem ? nameItem->text() : QString();
        if (idText.isEmpty() && name.isEmpty()) continue;
        // Uses the same limits as the cell editor, because a row that was loaded or added but
        // never edited has not been through that editor.
        UcHexValidator check(UcNameSettingDelegate::kIdWidth, UcNameSettingDelegate::kMaxId);
        // validate() takes its arguments by reference and may change them, so it gets a copy.
        QString probe = idText;
        int pos = 0;
        if (check.validate(probe, pos) != QValidator::Acceptable) {
            if (!idItem) {
                idItem = new QTableWidgetItem;
                idItem->setTextAlignment(Qt::AlignCenter);
                table->setItem(r, 0, idItem);
            }
            markIdCell(idItem, true);
            table->setCurrentItem(idItem);
            table->scrollToItem(idItem);
            // The cell's rectangle is read after scrolling, so the tip appears where the cell now
            // is; its text is the tooltip markIdCell() has just set.
            QToolTip::showText(table->viewport()->mapToGlobal(table->visualItemRect(idItem).bottomLeft()),
                               idItem->toolTip(), table->viewport());
            return;
        }
        // An identifier with an empty name is kept, and duplicates are passed on in table order.
        // "7FF" becomes 2047.
        rows.append({idText.toUInt(nullptr, 16), name});
    }
    UlNameMapping *names = UlNameMapping::getSingleton();
    // Clearing first is what makes deleted rows and changed identifiers disappear from the
    // mapping.
    names->clear();
    for (const auto &row : rows)
        names->add(row.first, row.second);
    QDialog::accept();
}

void UiNameSetting::markIdCell(QTableWidgetItem *item, bool refused)
{
    // Marking is no edit: it must not clear itself.
    const QSignalBlocker quiet(ui->tableWidget);
    // An invalid QVariant removes the background, which the itemChanged handler takes as "not
    // marked".
    item->setData(Qt::BackgroundRole, refused ? QVariant(QColor(0xff, 0xd0, 0xd0)) : QVariant());
    item->setToolTip(
        refused ? FieldCheck::hexTakes(UcNameSettingDelegate::kIdWidth, UcNameSettingDelegate::kMaxId)
                : QString());
}

void UiNameSetting::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The column labels are set in code, so they have to be translated again separately.
        setHeader();
    }
    QDialog::changeEvent(event);
}
