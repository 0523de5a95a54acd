/*
 * Offers the two identifier alignments as radio buttons, preset from the global setting, and
 * passes the chosen one to writeIdFormat() on Ok, while Cancel writes nothing.
 */
#include "uiidformatsetting.h"
#include "ui_uiidformatsetting.h"

#include "ulglobalset.h"

UiIdFormatSetting::UiIdFormatSetting(QWidget *parent) : QDialog(parent), ui(new Ui::UiIdFormatSetting)
{
    ui->setupUi(this);
    connect(ui->m_btnOk, &QPushButton::clicked, this, &UiIdFormatSetting::accept);
    connect(ui->m_btnCancel, &QPushButton::clicked, this, &UiIdFormatSetting::reject);
    // Any stored value other than IdAlignRight is shown as left, and Ok then writes IdAlignLeft
    // unless the user switches.
    if (UlGlobalSet::instance().idFormat.load() == UlGlobalSet::IdAlignRight)
        ui->m_radioRight->setChecked(true);
    else
        ui->m_radioLeft->setChecked(true);
}

UiIdFormatSetting::~UiIdFormatSetting()
{
    delete ui;
}

void UiIdFormatSetting::accept()
{
    QDialog::accept();
    UlGlobalSet::instance().writeIdFormat(ui->m_radioLeft->isChecked() ? UlGlobalSet::IdAlignLeft
                                                                       : UlGlobalSet::IdAlignRight);
}

void UiIdFormatSetting::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QDialog::changeEvent(event);
}
