#ifndef UIABOUTDLG_H
#define UIABOUTDLG_H

#include <QDialog>

namespace Ui {
class UiAboutDlg;
}

// Version and notice of rights, with a link to the project's site.
class UiAboutDlg : public QDialog
{
    Q_OBJECT
public:
    // The project's own address, shown and opened by the dialog.
    static const char *const kWebsite;

    explicit UiAboutDlg(QWidget *parent = nullptr);
    ~UiAboutDlg() override;

    // The rich text the dialog shows, in the current language.
    static QString aboutText();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Ui::UiAboutDlg *ui;
};

#endif
