#ifndef UIBUFFERSETTING_H
#define UIBUFFERSETTING_H

#include <QDialog>

namespace Ui {
class UiBufferSetting;
}

// Size of the received-frame buffers and refresh cycle of the frame tables. The one value
// shown applies to the buffers of all four channels.
class UiBufferSetting : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kChannels = 4;

    explicit UiBufferSetting(QWidget *parent = nullptr);
    ~UiBufferSetting() override;

public slots:
    void accept() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::UiBufferSetting *ui;
};

#endif
