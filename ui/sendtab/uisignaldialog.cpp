/*
 * Puts a signal editor above Ok and Cancel buttons. The caller fills it through setFrame before
 * running the dialog and, after Ok, reads the edited frame from the editor, which the dialog owns
 * as its parent. Whether Ok can be pressed is decided by updateOk, after the frame is set and
 * again when a message is picked.
 */
#include "uisignaldialog.h"

#include "ucsignaleditor.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

UiSignalDialog::UiSignalDialog(DbcList *list, QWidget *parent)
    : QDialog(parent), m_editor(new UcSignalEditor(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName(QStringLiteral("UiSignalDialog"));
    m_buttons->setObjectName(QStringLiteral("signalButtonBox"));
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("signalOkButton"));
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("signalCancelButton"));
    m_editor->setFrameFieldsVisible(true);
    m_editor->setDbcList(list);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_buttons);
    resize(560, 360);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_editor, &UcSignalEditor::messagePicked, this, &UiSignalDialog::updateOk);
    retranslate();
}

void UiSignalDialog::setFrame(const QString &message, quint32 id, bool extended, const QByteArray &data)
{
    // A row linked to a message that is no longer there falls back to its identifier.
    if (message.isEmpty() || !m_editor->showMessage(message, data)) m_editor->showFrame(id, extended, data);
    // Called directly, so the button is right even if filling the editor emits no messagePicked.
    updateOk();
}

void UiSignalDialog::updateOk()
{
    // A message too long for a classic frame cannot be written to the row; raw bytes can.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_editor->message() || m_editor->isSendable());
}

void UiSignalDialog::retranslate()
{
    setWindowTitle(tr("Signals"));
    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("Ok"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
}

void UiSignalDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDialog::changeEvent(event);
}
