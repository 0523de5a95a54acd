#ifndef UIIDFORMATSETTING_H
#define UIIDFORMATSETTING_H

#include <QDialog>

namespace Ui {
class UiIdFormatSetting;
}

// How identifiers are aligned when shown and typed; the choice is kept between runs.
class UiIdFormatSetting : public QDialog
{
    Q_OBJECT
public:
    explicit UiIdFormatSetting(QWidget *parent = nullptr);
    ~UiIdFormatSetting() override;

public slots:
    void accept() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::UiIdFormatSetting *ui;
};

#endif
