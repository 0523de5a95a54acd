/*
 * Edits the acceptance, bit-rate, filter and mode settings of one CAN channel and initialises the
 * channel with them. The state lies in m_bytes: code in bytes 0 to 3, mask in 4 to 7, bit-rate row
 * in 8, BTR0 and BTR1 in 9 and 10, filter in 11 and mode in 12. loadSettings spreads the bytes
 * over the controls, the ChangedB slots write edits back, and apply builds the driver's
 * configuration from the bytes. Derived pages choose the application the bytes are stored under.
 */
#include "uidevpagesja.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "common/fieldcheck.h"
#include "devcan.h"
#include "sja1000/sja1000.h"
#include "texthelpers.h"

const char *const UiDevPageSja::kDefaultBytes = "00000000ffffffff08031C0100";

// Row 0 of the bit-rate list is typed by the user; rows 1..15 are the controller's named rates.
static const char *const kCustomRow = QT_TRANSLATE_NOOP("UiDevPageSja", "Custom");
// fillLists, ChangedB8 and retranslate count on sixteen rows and index the rate table by row - 1,
// so a table of another size must stop the build.
static_assert(sja1000::kNamedBitRateCount == 15, "the list has sixteen rows");

UiDevPageSja::UiDevPageSja(QWidget *parent, int channel, const QString &application)
    : UiDevPage(parent, channel), m_application(application)
{
    auto *grid = new QGridLayout(this);
    auto label = [this] { return new QLabel(this); };
    auto edit = [this](const char *name, int width) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // Eight digits cover the four-byte code and mask, two digits a one-byte timing register.
        FieldCheck::hexField(e, width, width == 8 ? 0xFFFFFFFFu : 0xFFu);
        return e;
    };
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    m_lblAccCode = label();
    m_ctrlAccCode = edit("m_ctrlAccCode", 8);
    m_lblMaskCode = label();
    m_ctrlMaskCode = edit("m_ctrlMaskCode", 8);
    m_lblBaudrate = label();
    m_ctrlBaudrate = combo("m_ctrlBaudrate");
    m_lblBtr0 = label();
    m_ctrlBtr0 = edit("m_ctrlBTR0", 2);
    m_lblBtr1 = label();
    m_ctrlBtr1 = edit("m_ctrlBTR1", 2);
    m_lblFilter = label();
    m_ctrlFilter = combo("m_ctrlFilter");
    m_lblMode = label();
    m_ctrlMode = combo("m_ctrlMode");

    grid->addWidget(m_lblAccCode, 0, 0);
    grid->addWidget(m_ctrlAccCode, 0, 1);
    grid->addWidget(m_lblMaskCode, 0, 2);
    grid->addWidget(m_ctrlMaskCode, 0, 3);
    grid->addWidget(m_lblBaudrate, 1, 0);
    grid->addWidget(m_ctrlBaudrate, 1, 1);
    grid->addWidget(m_lblFilter, 1, 2);
    grid->addWidget(m_ctrlFilter, 1, 3);
    grid->addWidget(m_lblBtr0, 2, 0);
    grid->addWidget(m_ctrlBtr0, 2, 1);
    grid->addWidget(m_lblBtr1, 2, 2);
    grid->addWidget(m_ctrlBtr1, 2, 3);
    grid->addWidget(m_lblMode, 3, 0);
    grid->addWidget(m_ctrlMode, 3, 1);
    grid->setRowStretch(4, 1);

    m_bytes = readStored(m_application, channel);
    // An entry of twelve bytes lacks only the mode byte, so it is kept and padded with 0, which is
    // Normal. Anything shorter gives way to the defaults.
    if (m_bytes.size() < 12) m_bytes = QByteArray::fromHex(kDefaultBytes);
    if (m_bytes.size() < 13) m_bytes.resize(13, '\0');

    // The lists are still empty here, so retranslate sets labels and tool tips only. The signals
    // are connected last for a reason: fillLists writes 00000000 into the code field, and a
    // connected ChangedB0B3 would put that over the stored bytes before loadSettings has read
    // them.
    retranslate();
    fillLists();
    loadSettings();
    updateTimingEdits();

    connect(m_ctrlAccCode, &QLineEdit::textChanged, this, &UiDevPageSja::ChangedB0B3);
    connect(m_ctrlMaskCode, &QLineEdit::textChanged, this, &UiDevPageSja::ChangedB4B7);
    connect(m_ctrlBaudrate, &QComboBox::currentIndexChanged, this, &UiDevPageSja::ChangedB8);
    connect(m_ctrlBtr0, &QLineEdit::textChanged, this, &UiDevPageSja::ChangedB9);
    connect(m_ctrlBtr1, &QLineEdit::textChanged, this, &UiDevPageSja::ChangedB10);
    connect(m_ctrlFilter, &QComboBox::currentIndexChanged, this, &UiDevPageSja::ChangedB11);
    connect(m_ctrlMode, &QComboBox::currentIndexChanged, this, &UiDevPageSja::ChangedB12);
}

// The item data equals the row number in each list, so loadSettings can look up a stored byte with
// findData while the slots store the row itself.
void UiDevPageSja::fillLists()
{
    m_ctrlBaudrate->clear();
    for (int row = 0; row < 16; ++row)
        m_ctrlBaudrate->addItem(
            row == 0 ? tr(kCustomRow) : QString::fromLatin1(sja1000::kNamedBitRates[row - 1].text), row);
    m_ctrlFilter->clear();
    m_ctrlFilter->addItem(tr("DualFilter"), 0);
    m_ctrlFilter->addItem(tr("SingleFilter"), 1);
    m_ctrlMode->clear();
    m_ctrlMode->addItem(tr("Normal"), 0);
    m_ctrlMode->addItem(tr("ReadOnly"), 1);
    m_ctrlAccCode->setText(QStringLiteral("00000000"));
    m_ctrlMaskCode->setText(QStringLiteral("FFFFFFFF"));
}

void UiDevPageSja::loadSettings()
{
    auto u8 = [this](int i) { return quint8(m_bytes.at(i)); };
    // The top byte is widened before the shift, so FF FF FF FF reads as 4294967295 and not as a
    // negative number.
    auto u32 = [&](int first) {
        return (qint64(u8(first)) << 24) | (u8(first + 1) << 16) | (u8(first + 2) << 8) | u8(first + 3);
    };
    m_ctrlAccCode->setText(getCanCodeFromLL(u32(0)));
    m_ctrlMaskCode->setText(getCanCodeFromLL(u32(4)));
    // findData gives -1 for a byte without a row, such as 16 here, and the list then shows no
    // selection.
    m_ctrlBaudrate->setCurrentIndex(m_ctrlBaudrate->findData(int(u8(8))));
    m_ctrlBtr0->setText(QString::asprintf("%02X", u8(9)));
    m_ctrlBtr1->setText(QString::asprintf("%02X", u8(10)));
    m_ctrlFilter->setCurrentIndex(m_ctrlFilter->findData(int(u8(11))));
    m_ctrlMode->setCurrentIndex(m_ctrlMode->findData(int(u8(12))));
}

// BTR0 and BTR1 can be typed only in row 0; with a named rate, or with no row selected, they are
// locked.
void UiDevPageSja::updateTimingEdits()
{
    const bool custom = m_ctrlBaudrate->currentIndex() == 0;
    m_ctrlBtr0->setEnabled(custom);
    m_ctrlBtr1->setEnabled(custom);
}

// Keeps the last 2 * count digits and pads on the left: "1F" over four bytes is stored as 00 00 00
// 1F, and an empty field as zeros.
void UiDevPageSja::setHexBytes(int first, int count, const QString &text)
{
    // Characters that are no hex digits are ignored.
    QString digits;
    for (QChar c : text) {
        if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) digits += c;
    }
    digits = digits.right(2 * count).rightJustified(2 * count, QLatin1Char('0'));
    const QByteArray bytes = QByteArray::fromHex(digits.toLatin1());
    for (int i = 0; i < count; ++i)
        m_bytes[first + i] = bytes.at(i);
}

void UiDevPageSja::ChangedB0B3()
{
    setHexBytes(0, 4, m_ctrlAccCode->text());
}

void UiDevPageSja::ChangedB4B7()
{
    setHexBytes(4, 4, m_ctrlMaskCode->text());
}

// A named rate fills both timing fields from entry row - 1, so row 1 uses entry 0. Row 0 leaves
// the values in place as a start for typing.
void UiDevPageSja::ChangedB8()
{
    const int row = m_ctrlBaudrate->currentIndex();
    if (row < 0) return;
    if (row != 0) {
        m_ctrlBtr0->setText(QString::asprintf("%02X", sja1000::kNamedBitRates[row - 1].btr0));
        m_ctrlBtr1->setText(QString::asprintf("%02X", sja1000::kNamedBitRates[row - 1].btr1));
    }
    updateTimingEdits();
    // Called directly because setText sends no signal when the text stays the same; the timing
    // bytes are thus written along with the row in any case.
    ChangedB9();
    ChangedB10();
    m_bytes[8] = char(row);
}

void UiDevPageSja::ChangedB9()
{
    setHexBytes(9, 1, m_ctrlBtr0->text());
}

void UiDevPageSja::ChangedB10()
{
    setHexBytes(10, 1, m_ctrlBtr1->text());
}

void UiDevPageSja::ChangedB11()
{
    const int row = m_ctrlFilter->currentIndex();
    // Without a selection the row is -1, which would be stored as 255, so the last valid byte is
    // kept.
    if (row == 0 || row == 1) m_bytes[11] = char(row);
}

void UiDevPageSja::ChangedB12()
{
    const int row = m_ctrlMode->currentIndex();
    if (row == 0 || row == 1) m_bytes[12] = char(row);
}

// Works from the bytes alone, so they must be in step with the controls, which the ChangedB slots
// see to.
bool UiDevPageSja::apply()
{
    auto u8 = [this](int i) { return quint8(m_bytes.at(i)); };
    auto u32 = [&](int first) {
        return (quint32(u8(first)) << 24) | (quint32(u8(first + 1)) << 16) | (quint32(u8(first + 2)) << 8) |
               quint32(u8(first + 3));
    };
    VCI_INIT_CONFIG config{};
    config.AccCode = u32(0);
    config.MaskCode = u32(4);
    config.Reserved = 0;
    config.Filter = u8(11);
    config.BTR0 = u8(9);
    config.BTR1 = u8(10);
    config.Mode = u8(12);

    DevCan &dev = DevCan::instance();
    // The dialog closes the device after it has read why the channel failed.
    if (dev.initCAN(m_channel, &config) != 1) return false;
    // Reached only when initCAN returned 1, so a set-up the device refused does not replace the
    // stored one.
    writeStored(m_application, m_channel, m_bytes);
    return true;
}

void UiDevPageSja::retranslate()
{
    m_lblAccCode->setText(tr("AccCode:0x"));
    m_lblMaskCode->setText(tr("MaskCode:0x"));
    m_lblBaudrate->setText(tr("Baudrate:"));
    m_lblBtr0->setText(tr("BTR0:0x"));
    m_lblBtr1->setText(tr("BTR1:0x"));
    m_lblFilter->setText(tr("Filter:"));
    m_lblMode->setText(tr("Mode:"));
    m_ctrlAccCode->setToolTip(FieldCheck::hexTakes(8, 0xFFFFFFFFu));
    m_ctrlMaskCode->setToolTip(FieldCheck::hexTakes(8, 0xFFFFFFFFu));
    m_ctrlBtr0->setToolTip(FieldCheck::hexTakes(2, 0xFFu));
    m_ctrlBtr1->setToolTip(FieldCheck::hexTakes(2, 0xFFu));
    // Sixteen rows mean that fillLists has run. The texts are changed in place, because refilling
    // the lists would lose the selections and reset the code and mask fields; the named rates are
    // not translated.
    if (m_ctrlBaudrate->count() == 16) {
        m_ctrlBaudrate->setItemText(0, tr(kCustomRow));
        m_ctrlFilter->setItemText(0, tr("DualFilter"));
        m_ctrlFilter->setItemText(1, tr("SingleFilter"));
        m_ctrlMode->setItemText(0, tr("Normal"));
        m_ctrlMode->setItemText(1, tr("ReadOnly"));
    }
}

void UiDevPageSja::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    UiDevPage::changeEvent(event);
}
