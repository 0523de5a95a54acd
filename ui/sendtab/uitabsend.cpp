#include "uitabsend.h"

#include "canwritethread.h"
#include "sendtask.h"
#include "taskthread.h"
#include "uitabsendbasepage.h"
#include "uitabsendtaskpage.h"
#include "ulpipe.h"

#include <QCloseEvent>
#include <QScrollArea>

namespace {
// How long a stop waits for a thread to leave its loop (a transmit waiting for the adapter).
const int kStopWaitMs = 2000;
} // namespace

UiTabSend::UiTabSend(QWidget *parent, int channel)
    : QTabWidget(parent), m_basePage(new UiTabSendBasePage(this, channel)),
      m_taskPage(new UiTabSendTaskPage(this, channel)), m_taskThread(new taskThread(ulong(channel))),
      m_writeThread(new CanWriteThread(ulong(channel))), m_channel(channel)
{
    setObjectName(QStringLiteral("UiTabSend"));
    setTabPosition(QTabWidget::South);
    // The base page's controls need their room: in a window narrower or lower than that, the
    // page scrolls instead of laying its controls over each other.
    auto *baseScroll = new QScrollArea(this);
    baseScroll->setObjectName(QStringLiteral("baseScrollArea"));
    baseScroll->setFrameShape(QFrame::NoFrame);
    baseScroll->setWidgetResizable(true);
    baseScroll->setWidget(m_basePage);
    addTab(baseScroll, QString());
    addTab(m_taskPage, QString());
    retranslate();

    connect(m_basePage, &UiTabSendBasePage::start, this, &UiTabSend::onStart);
    connect(m_basePage, &UiTabSendBasePage::stop, this, &UiTabSend::onStop);
    connect(m_basePage, &UiTabSendPage::askTaskRunning, this, &UiTabSend::onAskTaskRunning);
    connect(m_basePage, &UiTabSendBasePage::maxIdErrorSignal, this, &UiTabSend::maxIdErrorSignal);
    connect(m_taskPage, &UiTabSendTaskPage::start, this, &UiTabSend::onStart);
    connect(m_taskPage, &UiTabSendTaskPage::stop, this, &UiTabSend::onStop);
    connect(m_taskPage, &UiTabSendPage::askTaskRunning, this, &UiTabSend::onAskTaskRunning);
    connect(m_taskPage, &UiTabSendTaskPage::maxIdErrorSignal, this, &UiTabSend::maxIdErrorSignal);
    connect(this, &QTabWidget::currentChanged, this, &UiTabSend::onChangePage);
    connect(this, &UiTabSend::idFormatChangedSignal, m_taskPage, &UiTabSendTaskPage::idFormatChangedSignal);

    connect(m_taskThread, &taskThread::startSignal, this, &UiTabSend::start);
    connect(m_taskThread, &taskThread::changeStatus, this, &UiTabSend::onTaskChangeStatus);
    connect(m_taskThread, &QThread::finished, this, &UiTabSend::onTaskChangeStatus);

    connect(m_writeThread, &CanWriteThread::usedTimeSignal, this, &UiTabSend::usedTimeSignal);
    connect(m_writeThread, &CanWriteThread::sendSignal, this, &UiTabSend::sendSignal);
    connect(m_writeThread, &CanWriteThread::errorSignal, this, &UiTabSend::sendErrorSignal);
    connect(m_writeThread, &CanWriteThread::errorSignal, this, &UiTabSend::onStop);
    connect(m_writeThread, &CanWriteThread::tailSignal, this, &UiTabSend::onStop);
}

UiTabSend::~UiTabSend()
{
    onStop();
    // A running QThread must not be destroyed; the stop wakes both threads at once.
    m_writeThread->stopAndWait();
    m_taskThread->stopAndWait();
    delete m_writeThread;
    delete m_taskThread;
}

UiTabSendPage *UiTabSend::page(int index) const
{
    if (index == 0) return m_basePage;
    if (index == 1) return m_taskPage;
    return nullptr;
}

void UiTabSend::onStart(taskQueue queue)
{
    const int pageNo = currentIndex();

    // A thread stopped a moment ago may not have left its loop yet; it can only be started
    // again once it has, or the new send would be lost with it.
    if (m_writeThread->isRunning() && !m_writeThread->isRunFlagSet()) m_writeThread->stopAndWait(kStopWaitMs);
    if (m_taskThread->isRunning() && !m_taskThread->isRunFlagSet()) m_taskThread->stopAndWait(kStopWaitMs);

    // Entries a stopped send left in the pipe must not go out ahead of the new run: the write
    // thread starts first and would send them before the task thread empties the pipe.
    if (!m_taskThread->isRunning()) UlPipe::instance(m_channel).clear();
    if (!m_writeThread->isRunning()) m_writeThread->start();

    m_taskThread->setTaskQueue(queue);
    if (!m_taskThread->isRunning()) {
        // Before the start, so the thread never sees the page of an earlier run.
        m_taskThread->setPage(pageNo);
        m_taskThread->start();
    }
}

bool UiTabSend::beginExternalSend()
{
    if (m_external || (m_taskThread->isRunning() && m_taskThread->getPage() != -1)) return false;
    if (m_writeThread->isRunning() && !m_writeThread->isRunFlagSet()) m_writeThread->stopAndWait(kStopWaitMs);
    if (!m_writeThread->isRunning()) {
        UlPipe::instance(m_channel).clear();
        m_writeThread->start();
    }
    m_external = true;
    emit start();
    onTaskChangeStatus();
    return true;
}

void UiTabSend::endExternalSend()
{
    if (!m_external) return;
    m_external = false;
    onTaskChangeStatus();
}

void UiTabSend::onStop()
{
    const int index = currentIndex();
    if (m_external) {
        m_external = false;
        emit externalSendStopped();
    }
    // Waits for both loops to leave, so no transmit of this channel is in flight when the
    // channel is reset or the device closed; the stop wakes them from every wait.
    m_writeThread->stopAndWait(kStopWaitMs);
    m_taskThread->clearAll();
    m_taskThread->stopAndWait(kStopWaitMs);
    m_taskThread->setPage(-1);
    if (UiTabSendPage *current = page(index)) current->onActive();
}

void UiTabSend::onAskTaskRunning(int asking)
{
    const bool running = m_external || (m_taskThread->isRunning() && m_taskThread->getPage() != -1);
    setTaskRunning(m_channel, running);
    if (UiTabSendPage *p = page(asking)) p->onAnswerTaskRunning(running);
    const int sending = m_taskThread->getPage();
    if (sending == 0)
        m_taskPage->disableSending();
    else if (sending == 1)
        m_basePage->disableSending();
}

void UiTabSend::onChangePage(int index)
{
    if (UiTabSendPage *p = page(index)) p->onActive();
}

void UiTabSend::onTaskChangeStatus()
{
    if (UiTabSendPage *p = page(currentIndex())) p->onActive();
}

void UiTabSend::closeEvent(QCloseEvent *event)
{
    onStop();
    QTabWidget::closeEvent(event);
}

void UiTabSend::retranslate()
{
    setTabText(0, tr("Base"));
    setTabText(1, tr("Task"));
}

void UiTabSend::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QTabWidget::changeEvent(event);
}
