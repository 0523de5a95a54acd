#include "uistatusbar.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>

UiStatusBar::UiStatusBar(QWidget *parent) : QStatusBar(parent)
{
    auto label = [this](const char *name, int minWidth) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumWidth(minWidth);
        return l;
    };
    // A normal widget, not a temporary message: status tips passing over do not erase it.
    m_deviceNote = new QLabel(this);
    m_deviceNote->setObjectName(QStringLiteral("statusBarDeviceNote"));
    m_deviceNote->setStyleSheet(QStringLiteral("QLabel { color: #a00000; }"));
    addWidget(m_deviceNote, 1);
    addPermanentWidget(new QLabel(this));
    m_lblSendTime = label("statusBarLblSendTime", 50);
    m_valSendTime = label("statusBarSendTime", 80);
    m_lblSendFrames = label("statusBarLblSendFrames", 50);
    m_valSendFrames = label("statusBarSendFrames", 80);
    m_lblRecvFrames = label("statusBarLblRecvFrames", 50);
    m_valRecvFrames = label("statusBarRecvFrames", 80);
    for (QLabel *l :
         {m_lblSendTime, m_valSendTime, m_lblSendFrames, m_valSendFrames, m_lblRecvFrames, m_valRecvFrames})
        addPermanentWidget(l);

    m_btnClear = new QToolButton(this);
    m_btnClear->setObjectName(QStringLiteral("statusBarBtnClear"));
    m_btnClear->setFixedWidth(80);
    m_btnClear->setAutoRaise(true);
    m_btnClear->setFocusPolicy(Qt::NoFocus);
    addPermanentWidget(m_btnClear);
    connect(m_btnClear, &QToolButton::clicked, this, &UiStatusBar::clear);

    retranslate();
    clear();
}

void UiStatusBar::setSendTime(double seconds)
{
    m_valSendTime->setText(seconds == -1.0 ? QString() : QString::asprintf("%.03f", seconds));
}

void UiStatusBar::setSendFrames(ulong frames)
{
    m_valSendFrames->setText(QString::number(frames));
}

void UiStatusBar::setRecvFrames(ulong frames)
{
    m_valRecvFrames->setText(QString::number(frames));
}

void UiStatusBar::clear()
{
    m_valSendTime->setText(QString());
    m_valSendFrames->setText(QStringLiteral("0"));
    m_valRecvFrames->setText(QStringLiteral("0"));
    emit clearSignal();
}

void UiStatusBar::setDeviceNote(const QString &text)
{
    m_deviceNote->setText(text);
    m_deviceNote->setToolTip(text);
}

void UiStatusBar::retranslate()
{
    m_lblSendTime->setText(tr("Send Time(s)"));
    m_lblSendFrames->setText(tr("Send Frames"));
    m_lblRecvFrames->setText(tr("Receive Frames"));
    m_btnClear->setText(tr("Clear"));
}

void UiStatusBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QStatusBar::changeEvent(event);
}
