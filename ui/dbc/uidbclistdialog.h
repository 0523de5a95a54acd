#ifndef UIDBCLISTDIALOG_H
#define UIDBCLISTDIALOG_H

#include <QDialog>

class DbcList;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// Edits the DBC files of a channel or a log window: the order matters (the first file that
// defines an identifier wins). The files are read as the list changes, so what did not parse
// and which identifiers clash is shown before the user accepts; Ok makes the list current.
class UiDbcListDialog : public QDialog
{
    Q_OBJECT
public:
    UiDbcListDialog(QWidget *parent, DbcList *list, const QString &owner);

    QStringList files() const;
    QListWidget *fileList() const { return m_files; }
    QPlainTextEdit *problemView() const { return m_problems; }
    QLabel *summary() const { return m_summary; }

    // Opens the dialog for a list; true when the user accepted a changed list.
    static bool edit(QWidget *parent, DbcList *list, const QString &owner);

public slots:
    void addFiles();
    void removeFile();
    void moveUp();
    void moveDown();
    void accept() override;

private:
    void move(int by);
    // Reads the listed files again and shows their messages, signals and problems.
    void check();
    void updateButtons();

    DbcList *m_list;
    QListWidget *m_files;
    QPushButton *m_add;
    QPushButton *m_remove;
    QPushButton *m_up;
    QPushButton *m_down;
    QLabel *m_summary;
    QPlainTextEdit *m_problems;
    QDialogButtonBox *m_buttons;
};

#endif
