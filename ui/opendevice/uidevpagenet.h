#ifndef UIDEVPAGENET_H
#define UIDEVPAGENET_H

#include "uidevpage.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The channel of a network adapter. Settings bytes (numbers as decimal digits, two per
// byte): B0 work mode, B1..B3 local port, B4..B8 device address as a 32-bit number,
// B9 unused, B10..B12 work port. Stored under "REDIVI".
class UiDevPageNet : public UiDevPage
{
    Q_OBJECT

public:
    static const char *const kDefaultBytes;
    enum WorkMode { TcpServer = 0, TcpClient = 1, Udp = 2 };

    UiDevPageNet(QWidget *parent, int channel);

    void fillLists() override;
    void loadSettings() override;
    bool apply() override;
    int openReserved() override;

    // Decimal number held in bytes [first, first + count) as two digits per byte.
    static quint64 readDecimal(const QByteArray &bytes, int first, int count);
    static void writeDecimal(QByteArray &bytes, int first, int count, quint64 value);

signals:
    void devTypeChanged(int nType);

public slots:
    void ChangedB0();
    void ChangedB1();
    void ChangedB2B3();
    void ChangedB4();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_lblWorkMode;
    QLabel *m_lblLocalPort;
    QLabel *m_lblIpAddress;
    QLabel *m_lblWorkPort;
    QComboBox *m_ctrlWorkMode;
    QSpinBox *m_ctrlLocalPort;
    QLineEdit *m_ctrlIpAddress;
    QSpinBox *m_ctrlWorkPort;
};

#endif
