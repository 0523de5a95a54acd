#ifndef UCCHECKEDSPINBOX_H
#define UCCHECKEDSPINBOX_H

#include <QSpinBox>

// A spin box that refuses, where it is typed, a number it could never take (below its
// minimum whatever digits follow, or above its maximum) instead of quietly putting the old
// value back when the field is left; the field is then marked and its tooltip says the range.
class UcCheckedSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit UcCheckedSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;

    QString takes() const;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

#endif
