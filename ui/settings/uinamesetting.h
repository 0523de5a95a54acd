#ifndef UINAMESETTING_H
#define UINAMESETTING_H

#include <QDialog>

class QTableWidgetItem;

namespace Ui {
class UiNameSetting;
}

// The table of names for identifiers; Ok replaces the whole name table with its rows.
class UiNameSetting : public QDialog
{
    Q_OBJECT
public:
    explicit UiNameSetting(QWidget *parent = nullptr);
    ~UiNameSetting() override;

public slots:
    void OnAdd();
    void OnDelete();
    void accept() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void setHeader();
    void appendRow(const QString &id, const QString &name);
    void markIdCell(QTableWidgetItem *item, bool refused);

    Ui::UiNameSetting *ui;
};

#endif
