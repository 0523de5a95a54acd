/*
 * Builds a status bar with a stretching note on the left and, on the right, three caption and
 * value pairs and a clear button. New values pass from the setters to setCounter, which calls
 * fitCounters only when a text outgrows its label. The constructor makes every widget before it
 * calls retranslate and clear, because both write to them. Later language changes refresh the
 * captions, and font or style changes refit the value labels.
 */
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
    // A click leaves the keyboard focus where it was.
    m_btnClear->setFocusPolicy(Qt::NoFocus);
    addPermanentWidget(m_btnClear);
    connect(m_btnClear, &QToolButton::clicked, this, &UiStatusBar::clear);

    retranslate();
    // Also gives the value labels their first fixed size. The signal it emits reaches no outside
    // receiver, as none can be connected yet.
    clear();
}

void UiStatusBar::setSendTime(double seconds)
{
    // Exactly -1.0 stands for no time and blanks the field; 1.5 shows as 1.500.
    setCounter(m_valSendTime, seconds == -1.0 ? QString() : QString::asprintf("%.03f", seconds));
}

void UiStatusBar::setSendFrames(ulong frames)
{
    setCounter(m_valSendFrames, QString::number(frames));
}

void UiStatusBar::setRecvFrames(ulong frames)
{
    setCounter(m_valRecvFrames, QString::number(frames));
}

// The counters change several times a second while frames flow. A label of fixed size repaints
// itself alone when its text changes; any other makes the whole bar lay out again each time.
void UiStatusBar::setCounter(QLabel *label, const QString &text)
{
    label->setText(text);
    // Grows once per extra digit.
    if (label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width()) fitCounters();
}

void UiStatusBar::fitCounters()
{
    for (QLabel *l : {m_valSendTime, m_valSendFrames, m_valRecvFrames}) {
        l->setMinimumSize(0, 0);
        l->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // An empty text is measured as "0", so a blank send time keeps the height of one line.
        const QSize hint =
            l->fontMetrics().size(Qt::TextSingleLine, l->text().isEmpty() ? QStringLiteral("0") : l->text());
        const QMargins m = l->contentsMargins();
        // 80 is the least width: without margins, a text 40 wide gets 80 and one 95 wide gets 95.
        l->setFixedSize(qMax(80, hint.width() + m.left() + m.right() + 2 * l->margin()),
                        hint.height() + m.top() + m.bottom() + 2 * l->margin());
    }
}

void UiStatusBar::clear()
{
    // Written directly because setCounter only refits when a text is too wide, so it would not
    // shrink the labels.
    m_valSendTime->setText(QString());
    m_valSendFrames->setText(QStringLiteral("0"));
    m_valRecvFrames->setText(QStringLiteral("0"));
    fitCounters(); // gives back the room of long counts
    emit clearSignal();
}

void UiStatusBar::setDeviceNote(const QString &text)
{
    // The tooltip repeats the note for when the bar is too narrow to show it whole.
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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitCounters();
    QStatusBar::changeEvent(event);
}
