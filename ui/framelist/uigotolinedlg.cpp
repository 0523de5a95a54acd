/*
 * Asks for a line number and hands back a buffer position as the dialog's result. setMaximum
 * bounds the spin box and puts the range into the label, which shows no range until then. Ok and
 * Cancel both end in done(), so its number is the whole answer.
 */
#include "uigotolinedlg.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

UiGotoLineDlg::UiGotoLineDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("UiGotoLineDlg"));
    resize(328, 138);

    auto *layoutWidget = new QWidget(this);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    layoutWidget->setGeometry(20, 10, 288, 118);
    auto *layout = new QVBoxLayout(layoutWidget);
    layout->setSpacing(12);
    layout->setContentsMargins(0, 0, 0, 0);

    m_label = new QLabel(layoutWidget);
    m_label->setObjectName(QStringLiteral("label"));
    layout->addWidget(m_label);
    m_spinBox = new QSpinBox(layoutWidget);
    m_spinBox->setObjectName(QStringLiteral("spinBox"));
    m_spinBox->setMaximumHeight(28);
    m_spinBox->setMinimum(1);
    layout->addWidget(m_spinBox);
    m_buttonBox =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, layoutWidget);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &UiGotoLineDlg::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &UiGotoLineDlg::reject);

    retranslate();
}

// A maximum of 0 also pulls the spin box's minimum of 1 down to 0, so the value becomes 0 and
// accept() returns -1.
void UiGotoLineDlg::setMaximum(int maximum)
{
    m_maximum = maximum;
    m_spinBox->setMaximum(maximum);
    retranslate();
}

void UiGotoLineDlg::accept()
{
    // Line k of the dialog is buffer position k - 1; an empty range gives -1.
    done(m_spinBox->value() - 1);
}

void UiGotoLineDlg::reject()
{
    // QDialog's own code for a rejected dialog is 0, which here means the first line.
    done(-1);
}

void UiGotoLineDlg::retranslate()
{
    setWindowTitle(tr("Goto"));
    m_label->setText(m_maximum < 0 ? tr("Line Number:") : tr("Line Number(1 - %1):").arg(m_maximum));
    m_buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Ok"));
    m_buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
}

void UiGotoLineDlg::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDialog::changeEvent(event);
}
