#include "uinamesetting.h"
#include "ui_uinamesetting.h"

#include "settings/ucnamesettingdelegate.h"
#include "ulnamemapping.h"

#include <QHeaderView>

UiNameSetting::UiNameSetting(QWidget *parent) : QDialog(parent), ui(new Ui::UiNameSetting)
{
    ui->setupUi(this);
    QTableWidget *table = ui->tableWidget;
    table->setColumnCount(2);
    table->setColumnWidth(0, 190);
    table->setColumnWidth(1, 190);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table->setItemDelegate(new UcNameSettingDelegate(table));
    setHeader();

    connect(ui->m_btnAdd, &QPushButton::clicked, this, &UiNameSetting::OnAdd);
    connect(ui->m_btnDelete, &QPushButton::clicked, this, &UiNameSetting::OnDelete);
    connect(ui->m_btnOk, &QPushButton::clicked, this, &UiNameSetting::accept);
    connect(ui->m_btnCancel, &QPushButton::clicked, this, &UiNameSetting::reject);

    const auto names = UlNameMapping::getSingleton()->getList();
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
    if (row < 0) return;
    table->removeRow(row);
    if (QTableWidgetItem *current = table->currentItem()) table->scrollToItem(current);
    table->clearSelection();
}

void UiNameSetting::accept()
{
    UlNameMapping *names = UlNameMapping::getSingleton();
    names->clear();
    QTableWidget *table = ui->tableWidget;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem *idItem = table->item(r, 0);
        const QTableWidgetItem *nameItem = table->item(r, 1);
        // An identifier that is no hexadecimal number is stored under 0.
        bool ok = false;
        unsigned int id = idItem ? idItem->text().trimmed().toUInt(&ok, 16) : 0;
        if (!ok) id = 0;
        names->add(id, nameItem ? nameItem->text() : QString());
    }
    QDialog::accept();
}

void UiNameSetting::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        setHeader();
    }
    QDialog::changeEvent(event);
}
