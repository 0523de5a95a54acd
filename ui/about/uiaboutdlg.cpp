/*
 * Fills the About dialog: the form supplies the layout and the button, while the rich text is put
 * together in code, at construction and again after each change of language.
 */
#include "uiaboutdlg.h"
#include "ui_uiaboutdlg.h"

#include <QPixmap>

const char *const UiAboutDlg::kWebsite = "https://trellmon.example.org";

UiAboutDlg::UiAboutDlg(QWidget *parent) : QDialog(parent), ui(new Ui::UiAboutDlg)
{
    ui->setupUi(this);
    ui->logoLabel->setScaledContents(true);
    ui->logoLabel->setPixmap(QPixmap(QStringLiteral(":/Resources/logo.png")));
    connect(ui->OkButton, &QPushButton::clicked, this, &UiAboutDlg::accept);
    retranslate();
}

UiAboutDlg::~UiAboutDlg()
{
    delete ui;
}

QString UiAboutDlg::aboutText()
{
    const QString site = QString::fromLatin1(kWebsite);
    // All eight values go in by one arg() call, so a percent sign inside a value is not replaced
    // again; %8 serves as both link target and link text.
    return QStringLiteral("<p align=\"left\">%1:%2.%3</p><p align=\"left\">%4 %5</p><p align=\"left\">%6</p>"
                          "%7: <a href=\"%8\">%8</a>")
        .arg(tr("Version"), QStringLiteral("1.0.5"), QStringLiteral("2"), tr("Copyright"),
             tr("(C) 2026 The Trellmon developers"), tr("All rights reserved."), tr("website"),
             site.toHtmlEscaped());
}

void UiAboutDlg::retranslate()
{
    ui->retranslateUi(this);
    // retranslateUi() cannot build this text, so it is set after it.
    ui->aboutLabel->setHtml(aboutText());
}

void UiAboutDlg::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDialog::changeEvent(event);
}
