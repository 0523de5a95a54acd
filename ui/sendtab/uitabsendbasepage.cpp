#include "uitabsendbasepage.h"

#include "devcan.h"
#include "frametext.h"
#include "sendtask.h"
#include "sendtext.h"
#include "ui_uitabsendbasepage.h"

#include <QEvent>
#include <QRegularExpressionValidator>

namespace {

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

template <size_t N> void retranslate(QComboBox *box, const ComboText (&items)[N])
{
    for (size_t i = 0; i < N; ++i)
        box->setItemText(int(i), UiTabSendBasePage::tr(items[i].text));
}

} // namespace

UiTabSendBasePage::UiTabSendBasePage(QWidget *parent, int channel)
    : UiTabSendPage(parent, channel), ui(new Ui::UiTabSendBasePage)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("UiTabSendBasePage"));
    fillCombos();

    // Hex digits only: a mistyped letter must not become identifier 0 and go out on the bus.
    ui->m_ctrlId->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9a-fA-F]{0,8}")), this));

    connect(ui->SendButton, &QPushButton::clicked, this, &UiTabSendBasePage::startSendNowData);
    connect(ui->StopButton, &QPushButton::clicked, this, &UiTabSendBasePage::stopSendNowData);
    connect(ui->m_ctrlFormat, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &UiTabSendBasePage::curFormatChanged);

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
    if (isNetworkDevice()) ui->m_ctrlSendMode->setEnabled(false);
}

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
    if (idFormatLeftAligned()) {
        // The task thread shifts the aligned value into the real identifier.
        t.id = frametext::maskLeftAligned(t.id, extended);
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
        int value = id->text().toInt(&ok, 16);
        if (!ok || value < 0) value = 0;
        id->setMaxLength(8);
        id->setText(sendIdToText(quint32(value), true));
    }
}

void UiTabSendBasePage::onActive()
{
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
        ui->retranslateUi(this);
        retranslate(ui->m_ctrlIdFlag, kRules);
        retranslate(ui->m_ctrlDataFlag, kRules);
        retranslate(ui->m_ctrlType, kTypes);
        retranslate(ui->m_ctrlFormat, kFormats);
        retranslate(ui->m_ctrlSendMode, kModes);
    }
    UiTabSendPage::changeEvent(event);
}
