/*
 * Shows the size and refresh cycle of buffer 0 and, on Ok, writes both to the buffers of all
 * channels, so any that differed before end up equal.
 */
#include "uibuffersetting.h"
#include "ui_uibuffersetting.h"

#include "ulbuffer.h"

UiBufferSetting::UiBufferSetting(QWidget *parent) : QDialog(parent), ui(new Ui::UiBufferSetting)
{
    ui->setupUi(this);
    connect(ui->m_btnOk, &QPushButton::clicked, this, &UiBufferSetting::accept);
    connect(ui->m_btnCancel, &QPushButton::clicked, this, &UiBufferSetting::reject);
    ui->m_ctrlBufferSize->setValue(UlBuffer::instance(0).getMaxCount());
    ui->m_ctrlRefreshCycle->setValue(UlBuffer::instance(0).getRefreshCycle());
}

UiBufferSetting::~UiBufferSetting()
{
    delete ui;
}

void UiBufferSetting::accept()
{
    // The base call emits accepted() before the loop runs, so a directly connected slot still sees
    // the old values; exec() returns only after the loop.
    QDialog::accept();
    for (int c = 0; c < kChannels; ++c) {
        // A changed size empties that buffer; an unchanged one keeps its frames.
        UlBuffer::instance(c).setMaxCount(ui->m_ctrlBufferSize->value());
        UlBuffer::instance(c).setRefreshCycle(ui->m_ctrlRefreshCycle->value());
    }
}

void UiBufferSetting::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    QDialog::changeEvent(event);
}
