#ifndef UIDEVPAGESJA_H
#define UIDEVPAGESJA_H

#include "uidevpage.h"

class QComboBox;
class QLineEdit;
class QLabel;

// A channel of an adapter with an SJA1000-style controller (USB and PCI adapters):
// acceptance code and mask, bit timing, filter and mode. Settings bytes B0..B12:
// code (4, MSB first), mask (4), bit-rate row, BTR0, BTR1, filter, mode.
class UiDevPageSja : public UiDevPage
{
    Q_OBJECT

public:
    static const char *const kDefaultBytes;

    void fillLists() override;
    void loadSettings() override;
    void updateTimingEdits() override;
    bool apply() override;

    QString settingsApplication() const { return m_application; }

public slots:
    void ChangedB0B3();
    void ChangedB4B7();
    void ChangedB8();
    void ChangedB9();
    void ChangedB10();
    void ChangedB11();
    void ChangedB12();

protected:
    UiDevPageSja(QWidget *parent, int channel, const QString &application);
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void setHexBytes(int first, int count, const QString &text);

    QString m_application;
    QLabel *m_lblAccCode;
    QLabel *m_lblMaskCode;
    QLabel *m_lblBaudrate;
    QLabel *m_lblBtr0;
    QLabel *m_lblBtr1;
    QLabel *m_lblFilter;
    QLabel *m_lblMode;
    QLineEdit *m_ctrlAccCode;
    QLineEdit *m_ctrlMaskCode;
    QComboBox *m_ctrlBaudrate;
    QLineEdit *m_ctrlBtr0;
    QLineEdit *m_ctrlBtr1;
    QComboBox *m_ctrlFilter;
    QComboBox *m_ctrlMode;
};

#endif
