#include "uccheckedspinbox.h"

#include <QEvent>
#include <QLineEdit>

#include "fieldcheck.h"

UcCheckedSpinBox::UcCheckedSpinBox(QWidget *parent) : QSpinBox(parent)
{
    // The range is set after construction (forms set it later): the tooltip follows it.
    connect(lineEdit(), &QLineEdit::inputRejected, this, [this] {
        setToolTip(takes());
        FieldCheck::refuse(this);
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { FieldCheck::mark(this, false); });
}

QValidator::State UcCheckedSpinBox::validate(QString &input, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Intermediate || minimum() < 1) return state;
    // With a positive minimum, a leading zero can never grow into a number in range.
    const QString digits = input.trimmed();
    return digits.startsWith(QLatin1Char('0')) ? QValidator::Invalid : state;
}

QString UcCheckedSpinBox::takes() const
{
    return FieldCheck::tr("A whole number from %1 to %2.").arg(minimum()).arg(maximum());
}

void UcCheckedSpinBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) setToolTip(takes());
    QSpinBox::changeEvent(event);
}

void UcCheckedSpinBox::showEvent(QShowEvent *event)
{
    setToolTip(takes());
    QSpinBox::showEvent(event);
}
