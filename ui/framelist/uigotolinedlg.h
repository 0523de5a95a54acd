#ifndef UIGOTOLINEDLG_H
#define UIGOTOLINEDLG_H

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QSpinBox;

// Asks for a line of the frame table. The result is the buffer position (line - 1),
// or -1 when there is nothing to go to or the user cancelled.
class UiGotoLineDlg : public QDialog
{
    Q_OBJECT

public:
    explicit UiGotoLineDlg(QWidget *parent = nullptr);

    void setMaximum(int maximum);

public slots:
    void accept() override;
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_label;
    QSpinBox *m_spinBox;
    QDialogButtonBox *m_buttonBox;
    int m_maximum = -1;
};

#endif
