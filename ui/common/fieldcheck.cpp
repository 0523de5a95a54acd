/*
 * Marks an input field in red and pops up its tooltip when Qt rejects typed or pasted text, then
 * clears the mark at the next accepted edit; the marked state lives in the widget itself.
 */
#include "fieldcheck.h"

#include <QLineEdit>
#include <QPalette>
#include <QToolTip>

#include "uchexvalidator.h"

namespace {
const char *const kRefused = "inputRefused";
const QColor kRefusedBase(0xff, 0xd0, 0xd0);
} // namespace

// The limit is shown in hex: width 3 and maximum 2047 give "at most 3 of them, up to 7FF".
QString FieldCheck::hexTakes(int width, quint32 maximum)
{
    const QString max = QString::number(maximum, 16).toUpper();
    return tr("Hexadecimal digits only (0-9, A-F), at most %1 of them, up to %2.").arg(width).arg(max);
}

void FieldCheck::hexField(QLineEdit *edit, int width, quint32 maximum)
{
    edit->setMaxLength(width);
    edit->setValidator(new UcHexValidator(width, maximum, edit));
    watch(edit, edit, hexTakes(width, maximum));
}

// Using field as context ends both connections when it is destroyed. textEdited ignores setText(),
// so filling the field from code leaves the mark.
void FieldCheck::watch(QLineEdit *edit, QWidget *field, const QString &takes)
{
    field->setToolTip(takes);
    QObject::connect(edit, &QLineEdit::inputRejected, field, [field] { refuse(field); });
    QObject::connect(edit, &QLineEdit::textEdited, field, [field] { mark(field, false); });
}

// Unmarking assigns an empty palette, so the field inherits its colours again; a custom palette
// would be lost.
void FieldCheck::mark(QWidget *field, bool refused)
{
    if (isMarked(field) == refused) return;
    field->setProperty(kRefused, refused);
    QPalette palette = field->palette();
    if (refused)
        palette.setColor(QPalette::Base, kRefusedBase);
    else
        palette = QPalette();
    field->setPalette(palette);
}

// A field never marked lacks the property, which reads as false.
bool FieldCheck::isMarked(const QWidget *field)
{
    return field->property(kRefused).toBool();
}

void FieldCheck::refuse(QWidget *field)
{
    mark(field, true);
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), field->toolTip(), field);
}
