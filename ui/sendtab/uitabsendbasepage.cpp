/*
 * Turns the form's fields into one send task and keeps those fields and the signal view in step.
 * Picking a message or changing a signal writes the fields; typing in the fields makes the view
 * decode them, and m_syncing stops the first from setting off the second. Send builds the task and
 * emits it in a queue of one. The buttons follow the send tab: onActive asks whether a send runs,
 * and onAnswerTaskRunning or disableSending sets them.
 */
#include "uitabsendbasepage.h"

#include "dbclist.h"
#include "devcan.h"
#include "frametext.h"
#include "sendtask.h"
#include "sendtext.h"
#include "ucsignaleditor.h"
#include "ui_uitabsendbasepage.h"

#include <QEvent>
#include <QGroupBox>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// One combo entry: the untranslated text and the number stored as item data. The task is built
// from the number, so the display language has no effect on it.
struct ComboText
{
    const char *text;
    int value;
};

const ComboText kRules[] = {{QT_TRANSLATE_NOOP("UiTabSendBasePage", "Fixed"), 0},
                            {QT_TRANSLATE_NOOP("UiTabSendBasePage", "Increase"), 1}};
const ComboText kTypes[] = {{QT_TRANSLATE_NOOP("UiTabSendBasePage", "Data Frame"), 0},
                            {QT_TRANSLATE_NOOP("UiTabSendBasePage", "Remote Frame"), 1}};
const ComboText kFormats[] = {{QT_TRANSLATE_NOOP("UiTabSendBasePage", "Standard Frame"), 0},
                              {QT_TRANSLATE_NOOP("UiTabSendBasePage", "Extend Frame"), 1}};
const ComboText kModes[] = {{QT_TRANSLATE_NOOP("UiTabSendBasePage", "Normal Send"), 0},
                            {QT_TRANSLATE_NOOP("UiTabSendBasePage", "Single Send"), 1},
                            {QT_TRANSLATE_NOOP("UiTabSendBasePage", "Send & Receive"), 2},
                            {QT_TRANSLATE_NOOP("UiTabSendBasePage", "Single Send&Rec"), 3}};

template <size_t N> void fill(QComboBox *box, const ComboText (&items)[N])
{
    for (const ComboText &item : items)
        box->addItem(UiTabSendBasePage::tr(item.text), item.value);
}

// Rewrites the texts in place, by position, so the selection and item data survive a language
// change. It relies on the box still having the entries in the order fill added them.
template <size_t N> void retranslate(QComboBox *box, const ComboText (&items)[N])
{
    for (size_t i = 0; i < N; ++i)
        box->setItemText(int(i), UiTabSendBasePage::tr(items[i].text));
}

} // namespace

UiTabSendBasePage::UiTabSendBasePage(QWidget *parent, int channel)
    : UiTabSendPage(parent, channel), ui(new Ui::UiTabSendBasePage), m_signals(nullptr)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("UiTabSendBasePage"));
    // Done before the connections below: adding the first entry changes the current index, and
    // curFormatChanged and onFieldsTyped should not run on a half-built page.
    fillCombos();

    // Beside the fields it fills: the fields stay what is sent.
    auto *signalGroup = new QGroupBox(this);
    signalGroup->setObjectName(QStringLiteral("signalGroup"));
    auto *signalLayout = new QVBoxLayout(signalGroup);
    signalLayout->setContentsMargins(4, 4, 4, 4);
    m_signals = new UcSignalEditor(signalGroup);
    signalLayout->addWidget(m_signals);
    ui->horizontalLayout->insertWidget(ui->horizontalLayout->indexOf(ui->kindGroup) + 1, signalGroup, 1);
    m_signals->setDbcList(DbcList::channel(m_channel));

    // Hex digits only: a mistyped letter must not become identifier 0 and go out on the bus.
    ui->m_ctrlId->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9a-fA-F]{0,8}")), this));

    connect(ui->SendButton, &QPushButton::clicked, this, &UiTabSendBasePage::startSendNowData);
    connect(ui->StopButton, &QPushButton::clicked, this, &UiTabSendBasePage::stopSendNowData);
    connect(ui->m_ctrlFormat, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &UiTabSendBasePage::curFormatChanged);
    connect(m_signals, &UcSignalEditor::messagePicked, this, &UiTabSendBasePage::onMessagePicked);
    connect(m_signals, &UcSignalEditor::dataChanged, this, &UiTabSendBasePage::onSignalData);
    connect(ui->m_ctrlId, &QLineEdit::textChanged, this, &UiTabSendBasePage::onFieldsTyped);
    connect(ui->m_ctrlData, &QLineEdit::textChanged, this, &UiTabSendBasePage::onFieldsTyped);
    // Connected after curFormatChanged, and Qt calls slots in order of connection, so the
    // identifier has been cut or rewritten by the time this one reads it.
    connect(ui->m_ctrlFormat, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &UiTabSendBasePage::onFieldsTyped);

    if (!DevCan::instance().isStarted(m_channel)) disableSending();
}

UiTabSendBasePage::~UiTabSendBasePage()
{
    delete ui;
}

void UiTabSendBasePage::fillCombos()
{
    fill(ui->m_ctrlIdFlag, kRules);
    fill(ui->m_ctrlDataFlag, kRules);
    fill(ui->m_ctrlType, kTypes);
    fill(ui->m_ctrlFormat, kFormats);
    fill(ui->m_ctrlSendMode, kModes);
}

void UiTabSendBasePage::disableSending()
{
    ui->SendButton->setEnabled(false);
    ui->StopButton->setEnabled(false);
    // The mode box is locked as well, because a network device keeps the send mode it was opened
    // with.
    if (isNetworkDevice()) ui->m_ctrlSendMode->setEnabled(false);
}

// Reads the form into a local SendTask and assigns the caller's task near the end, so a refused
// identifier leaves that task untouched.
bool UiTabSendBasePage::buildTask(taskObj &task)
{
    SendTask t;
    t.frames = ui->m_ctrlFrames->value();
    t.interval = ui->m_ctrlInterval->value();
    t.times = ui->m_ctrlSendTimes->value();
    t.idRule = ui->m_ctrlIdFlag->currentData().toInt();
    t.dataRule = ui->m_ctrlDataFlag->currentData().toInt();
    t.sendType = quint8(ui->m_ctrlSendMode->currentData().toInt());
    t.remote = quint8(ui->m_ctrlType->currentData().toInt());
    t.extended = quint8(ui->m_ctrlFormat->currentData().toInt());
    t.dataLen = quint8(sendDataFromText(ui->m_ctrlData->text(), t.data));

    const bool extended = t.extended != 0;
    t.id = sendIdFromText(ui->m_ctrlId->text());
    // A left-aligned identifier is masked to fit and is not refused; the range check applies to
    // plain identifiers.
    if (idFormatLeftAligned()) {
        // The task thread shifts the aligned value into the real identifier.
        t.id = frametext::maskLeftAligned(t.id, extended);
        // Shows the masked value, so the field agrees with the identifier being queued.
        ui->m_ctrlId->setText(sendIdToText(t.id, extended));
    } else if (!sendIdInRange(t.id, extended)) {
        emit maxIdErrorSignal();
        return false;
    }

    task = toTaskObj(t);
    // The field shows exactly the bytes that go out.
    ui->m_ctrlData->setText(sendDataToText(t.data, t.dataLen));
    return true;
}

void UiTabSendBasePage::onMessagePicked()
{
    // "No message" (or one too long to send) leaves the fields as they are: raw entry.
    if (!m_signals->isSendable()) return;
    m_syncing = true;
    const bool extended = m_signals->extended();
    ui->m_ctrlType->setCurrentIndex(ui->m_ctrlType->findData(0)); // a message carries data
    // The format goes in before the identifier because changing it runs curFormatChanged, which
    // sets the length limit. With the limit still at 4, an identifier written as 18ff1234 would be
    // cut to 18ff.
    ui->m_ctrlFormat->setCurrentIndex(ui->m_ctrlFormat->findData(extended ? 1 : 0));
    ui->m_ctrlId->setText(
        sendIdToText(frametext::shownId(m_signals->id(), extended, idFormatLeftAligned()), extended));
    m_syncing = false;
    // Called after the flag is cleared, since onSignalData raises and clears the flag itself.
    onSignalData();
}

void UiTabSendBasePage::onSignalData()
{
    const QByteArray data = m_signals->data();
    quint8 bytes[8] = {};
    // Longer data is cut to the buffer's size: 64 bytes give n = 8, 3 bytes give n = 3.
    const int n = int(qMin<qsizetype>(data.size(), 8));
    for (int i = 0; i < n; ++i)
        bytes[i] = quint8(data[i]);
    // setText emits textChanged, which leads to onFieldsTyped; without the flag the view would be
    // told to follow the bytes it has just produced.
    m_syncing = true;
    ui->m_ctrlData->setText(sendDataToText(bytes, n));
    m_syncing = false;
}

void UiTabSendBasePage::onFieldsTyped()
{
    // With no message picked the fields are raw entry and there is nothing to decode them against.
    if (m_syncing || !m_signals->message()) return;
    quint8 bytes[8] = {};
    const int n = sendDataFromText(ui->m_ctrlData->text(), bytes);
    const bool extended = ui->m_ctrlFormat->currentData().toInt() == 1;
    quint32 id = sendIdFromText(ui->m_ctrlId->text());
    // The view works with real identifiers, so a left-aligned entry is shifted back first;
    // onMessagePicked converts the other way through shownId.
    if (idFormatLeftAligned()) id = frametext::fromLeftAligned(id, extended);
    m_signals->followFrame(id, extended, QByteArray(reinterpret_cast<const char *>(bytes), n));
}

void UiTabSendBasePage::startSendNowData()
{
    taskObj task;
    if (!buildTask(task)) return;
    taskQueue queue;
    queue.enqueue(task);
    emit start(queue);
}

void UiTabSendBasePage::stopSendNowData()
{
    emit stop();
}

// Fits the identifier field to the new format. Going to standard, 18ff1234 becomes 1234, which can
// still be too large for a standard frame; buildTask masks or checks it when sending.
void UiTabSendBasePage::curFormatChanged(int index)
{
    QLineEdit *id = ui->m_ctrlId;
    if (ui->m_ctrlFormat->itemData(index).toInt() == 0) {
        // setMaxLength would keep the first four characters; the low digits are wanted.
        const QString text = id->text().right(4);
        id->setMaxLength(4);
        id->setText(text);
    } else {
        bool ok = false;
        // Empty text fails to parse and is written back as identifier 0.
        int value = id->text().toInt(&ok, 16);
        if (!ok || value < 0) value = 0;
        id->setMaxLength(8);
        id->setText(sendIdToText(quint32(value), true));
    }
}

void UiTabSendBasePage::onActive()
{
    // The tab answers the question through onAnswerTaskRunning and afterwards calls disableSending
    // here if the task page is the one sending. That order leaves both buttons off during the
    // other page's run.
    if (DevCan::instance().isStarted(m_channel))
        emit askTaskRunning(0);
    else
        disableSending();
}

void UiTabSendBasePage::onAnswerTaskRunning(bool running)
{
    ui->SendButton->setEnabled(!running);
    ui->StopButton->setEnabled(running);
}

void UiTabSendBasePage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // This covers the form's own texts; the combo entries were added in code and are rewritten
        // one box at a time below.
        ui->retranslateUi(this);
        retranslate(ui->m_ctrlIdFlag, kRules);
        retranslate(ui->m_ctrlDataFlag, kRules);
        retranslate(ui->m_ctrlType, kTypes);
        retranslate(ui->m_ctrlFormat, kFormats);
        retranslate(ui->m_ctrlSendMode, kModes);
    }
    UiTabSendPage::changeEvent(event);
}
