/*
 * Edits the settings of a network adapter's channel and passes them to the driver. The controls
 * mirror the bytes in m_bytes: loadSettings fills the controls from them, the ChangedB slots write
 * edits back, and apply works from the bytes alone. The work mode also decides the device type and
 * which fields are enabled, and devTypeChanged announces it to the outside.
 */
#include "uidevpagenet.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "devcan.h"

const char *const UiDevPageNet::kDefaultBytes = "01040001323223561700040001";

namespace {
const char *const kApplication = "REDIVI";

// Dotted text as the address edit's mask shows it.
QString dottedAddress(quint32 value)
{
    return QString::asprintf("%03u.%03u.%03u.%03u", value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF,
                             value & 0xFF);
}

// 0 for anything that is not a complete IPv4 address.
quint32 parseAddress(QString text)
{
    // Spaces go first, so "10 .0 .0 .1" reads as 10.0.0.1. A part with no digits fails in toUInt
    // and makes the whole address 0.
    text.remove(QLatin1Char(' '));
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return 0;
    quint32 value = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint octet = part.toUInt(&ok, 10);
        if (!ok || octet > 255) return 0;
        value = (value << 8) | octet;
    }
    return value;
}
} // namespace

UiDevPageNet::UiDevPageNet(QWidget *parent, int channel) : UiDevPage(parent, channel)
{
    auto *grid = new QGridLayout(this);
    m_lblWorkMode = new QLabel(this);
    m_lblLocalPort = new QLabel(this);
    m_lblIpAddress = new QLabel(this);
    m_lblWorkPort = new QLabel(this);
    m_ctrlWorkMode = new QComboBox(this);
    m_ctrlWorkMode->setObjectName(QStringLiteral("m_ctrlWorkMode"));
    m_ctrlLocalPort = new QSpinBox(this);
    m_ctrlLocalPort->setObjectName(QStringLiteral("m_ctrlLocalPort"));
    m_ctrlIpAddress = new QLineEdit(this);
    m_ctrlIpAddress->setObjectName(QStringLiteral("m_ctrlIpAddress"));
    m_ctrlIpAddress->setInputMask(QStringLiteral("000.000.000.000; "));
    m_ctrlWorkPort = new QSpinBox(this);
    m_ctrlWorkPort->setObjectName(QStringLiteral("m_ctrlWorkPort"));
    for (QSpinBox *box : {m_ctrlLocalPort, m_ctrlWorkPort}) {
        box->setRange(0, 65535);
        box->setValue(40001);
    }
    grid->addWidget(m_lblWorkMode, 0, 0);
    grid->addWidget(m_ctrlWorkMode, 0, 1);
    grid->addWidget(m_lblLocalPort, 1, 0);
    grid->addWidget(m_ctrlLocalPort, 1, 1);
    grid->addWidget(m_lblIpAddress, 2, 0);
    grid->addWidget(m_ctrlIpAddress, 2, 1);
    grid->addWidget(m_lblWorkPort, 3, 0);
    grid->addWidget(m_ctrlWorkPort, 3, 1);
    grid->setRowStretch(4, 1);

    m_bytes = readStored(QString::fromLatin1(kApplication), channel);
    // loadSettings reads byte 0 with at() and the slots write up to byte 12, so those bytes must
    // exist. A missing or short entry is replaced as a whole, not padded.
    if (m_bytes.size() < 13) m_bytes = QByteArray::fromHex(kDefaultBytes);

    retranslate();
    // The mode rows must exist before loadSettings can select one. The signals are connected only
    // afterwards, so ChangedB0 is called by hand to set the device type and the enabled fields.
    fillLists();
    loadSettings();
    ChangedB0();

    connect(m_ctrlWorkMode, &QComboBox::currentIndexChanged, this, &UiDevPageNet::ChangedB0);
    connect(m_ctrlLocalPort, &QSpinBox::valueChanged, this, &UiDevPageNet::ChangedB1);
    connect(m_ctrlIpAddress, &QLineEdit::textChanged, this, &UiDevPageNet::ChangedB2B3);
    connect(m_ctrlWorkPort, &QSpinBox::valueChanged, this, &UiDevPageNet::ChangedB4);
}

// Bytes 04 00 01 become the text "040001" and so 40001. A byte with a hex digit from a to f makes
// the conversion fail, which gives 0.
quint64 UiDevPageNet::readDecimal(const QByteArray &bytes, int first, int count)
{
    // Each byte written as two hex digits gives two decimal digits.
    return bytes.mid(first, count).toHex().toULongLong(nullptr, 10);
}

// Pads with zeros and keeps the last 2 * count digits: 502 in three bytes is "000502", stored as
// 00 05 02. Five bytes hold ten digits, enough for the largest 32-bit address, 4294967295. The
// array must already reach to first + count.
void UiDevPageNet::writeDecimal(QByteArray &bytes, int first, int count, quint64 value)
{
    const QByteArray digits = QByteArray::number(value).rightJustified(2 * count, '0').right(2 * count);
    const QByteArray packed = QByteArray::fromHex(digits);
    for (int i = 0; i < count; ++i)
        bytes[first + i] = packed.at(i);
}

// The row number is what byte 0 stores and what ChangedB0 compares with WorkMode, so the order of
// the rows must match that enum.
void UiDevPageNet::fillLists()
{
    m_ctrlWorkMode->clear();
    m_ctrlWorkMode->addItem(QStringLiteral("TCP SERVER"), 1);
    m_ctrlWorkMode->addItem(QStringLiteral("TCP CLIENT"), 2);
    m_ctrlWorkMode->addItem(QStringLiteral("UDP"), 3);
}

void UiDevPageNet::loadSettings()
{
    // A mode byte of 3 or more selects no row, and ChangedB0 then leaves the device type as it
    // was.
    m_ctrlWorkMode->setCurrentIndex(quint8(m_bytes.at(0)) < 3 ? quint8(m_bytes.at(0)) : -1);
    m_ctrlLocalPort->setValue(int(readDecimal(m_bytes, 1, 3)));
    m_ctrlIpAddress->setText(dottedAddress(quint32(readDecimal(m_bytes, 4, 5))));
    m_ctrlWorkPort->setValue(int(readDecimal(m_bytes, 10, 3)));
}

// Both TCP modes share one device type; apply tells them apart by a flag. A server needs only its
// local port, a client the address and port of the device, and UDP all three. The signal is sent
// on each valid row, even if the type stays the same, as from server to client.
void UiDevPageNet::ChangedB0()
{
    const int row = m_ctrlWorkMode->currentIndex();
    switch (row) {
    case TcpServer:
        m_devType = VCI_DEV_NET_TCP;
        m_ctrlLocalPort->setEnabled(true);
        m_ctrlIpAddress->setEnabled(false);
        m_ctrlWorkPort->setEnabled(false);
        break;
    case TcpClient:
        m_devType = VCI_DEV_NET_TCP;
        m_ctrlLocalPort->setEnabled(false);
        m_ctrlIpAddress->setEnabled(true);
        m_ctrlWorkPort->setEnabled(true);
        break;
    case Udp:
        m_devType = VCI_DEV_NET_UDP;
        m_ctrlLocalPort->setEnabled(true);
        m_ctrlIpAddress->setEnabled(true);
        m_ctrlWorkPort->setEnabled(true);
        break;
    // Without a selected row the stored mode and the device type are kept, and no signal is sent.
    default:
        return;
    }
    m_bytes[0] = char(row);
    emit devTypeChanged(m_devType);
}

void UiDevPageNet::ChangedB1()
{
    writeDecimal(m_bytes, 1, 3, quint64(m_ctrlLocalPort->value()));
}

// Runs on each change of the text, so the stored address is 0 while the typed one is incomplete.
void UiDevPageNet::ChangedB2B3()
{
    writeDecimal(m_bytes, 4, 5, parseAddress(m_ctrlIpAddress->text()));
}

void UiDevPageNet::ChangedB4()
{
    writeDecimal(m_bytes, 10, 3, quint64(m_ctrlWorkPort->value()));
}

// Only UDP passes its local port along when the device is opened; for the TCP modes the value is
// 0. It depends on the m_devType that ChangedB0 has set.
int UiDevPageNet::openReserved()
{
    m_reserved = m_devType == VCI_DEV_NET_UDP ? int(readDecimal(m_bytes, 1, 3)) : 0;
    return m_reserved;
}

bool UiDevPageNet::apply()
{
    // Stored before the device is touched, unlike in UiDevPageSja, which stores only after a
    // successful init.
    writeStored(QString::fromLatin1(kApplication), m_channel, m_bytes);

    const int mode = quint8(m_bytes.at(0));
    quint32 localPort = quint32(readDecimal(m_bytes, 1, 3));
    const quint32 ip = quint32(readDecimal(m_bytes, 4, 5));
    // Written without the leading zeros of dottedAddress. The array is a named local because
    // setReference receives a pointer into it.
    QByteArray address = QStringLiteral("%1.%2.%3.%4")
                             .arg(ip >> 24)
                             .arg((ip >> 16) & 0xFF)
                             .arg((ip >> 8) & 0xFF)
                             .arg(ip & 0xFF)
                             .toLatin1();
    quint32 workPort = quint32(readDecimal(m_bytes, 10, 3));

    // The network module takes its settings through references; the init only marks the
    // channel ready. Accept everything; the byte-rate ceiling of 1 Mbit/s.
    VCI_INIT_CONFIG config{};
    config.MaskCode = 0xFFFFFFFF;
    config.Filter = 1;
    config.BTR0 = 0x00;
    config.BTR1 = 0x14;
    DevCan &dev = DevCan::instance();
    dev.initCAN(m_channel, &config);

    quint32 flag = 0;
    // Each mode sends just the references it uses, matching the fields ChangedB0 enables. The TCP
    // mode flag is 1 for a server and 0 for a client; UDP sends no flag.
    switch (mode) {
    case TcpServer:
        flag = 1;
        dev.setReference(0, VCI_REF_NET_TCP_MODE, &flag);
        dev.setReference(0, VCI_REF_NET_LOCAL_PORT, &localPort);
        break;
    case TcpClient:
        flag = 0;
        dev.setReference(0, VCI_REF_NET_TCP_MODE, &flag);
        dev.setReference(0, VCI_REF_NET_IP, address.data());
        dev.setReference(0, VCI_REF_NET_WORK_PORT, &workPort);
        break;
    case Udp:
        dev.setReference(0, VCI_REF_NET_LOCAL_PORT, &localPort);
        dev.setReference(0, VCI_REF_NET_IP, address.data());
        dev.setReference(0, VCI_REF_NET_WORK_PORT, &workPort);
        break;
    default:
        break;
    }
    return true;
}

void UiDevPageNet::retranslate()
{
    m_lblWorkMode->setText(tr("Work Mode:"));
    m_lblLocalPort->setText(tr("Local Port:"));
    m_lblIpAddress->setText(tr("Device IP Address:"));
    m_lblWorkPort->setText(tr("Work Port:"));
}

void UiDevPageNet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    UiDevPage::changeEvent(event);
}
