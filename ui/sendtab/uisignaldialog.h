// Edits one task row's frame by signal values: the row's message (or the one its identifier
// belongs to), its bytes decoded, and on Ok the identifier, format and bytes to write back.
#ifndef UISIGNALDIALOG_H
#define UISIGNALDIALOG_H

#include <QDialog>

class DbcList;
class QDialogButtonBox;
class UcSignalEditor;

class UiSignalDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UiSignalDialog(DbcList *list, QWidget *parent = nullptr);

    // The row as it stands: its linked message (may be empty), identifier and bytes.
    void setFrame(const QString &message, quint32 id, bool extended, const QByteArray &data);

    UcSignalEditor *editor() const { return m_editor; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateOk();
    void retranslate();

    UcSignalEditor *m_editor;
    QDialogButtonBox *m_buttons;
};

#endif
