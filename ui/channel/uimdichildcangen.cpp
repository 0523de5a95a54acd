/*
 * Runs the window of one CAN channel: tools on top, then the frame table, signal panel and send
 * tab, with lines that appear for trouble. A read thread reports counts, losses and an unplugged
 * adapter by signals; the tools' signals change the device, the channel's shared options or the
 * table. A timer follows the controller's state once a second. Stopping keeps a fixed order: the
 * thread has to end and sending has to stop before the channel is reset, and closing the window
 * takes the same path.
 */
#include "uimdichildcangen.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include "bushealth.h"
#include "busstatus/uibusstatus.h"
#include "canreadthread.h"
#include "common/uimessagebox.h"
#include "dbc/uidbclistdialog.h"
#include "devcan.h"
#include "framelist/uicanobjlistwidget.h"
#include "idfilter/uiidfiltersetting.h"
#include "record/uirecordcontrol.h"
#include "savecsv/uisaveprogressdlg.h"
#include "sendtab/uitabsend.h"
#include "signals/uisignalpanel.h"
#include "uimdichildtools.h"
#include "ulbuffer.h"
#include "ulglobalset.h"
#include "vci.h"

// Builds the widgets, connects them and only then starts the channel, so a window is capturing as
// soon as it exists. The order matters: the thread's signals need their slots in place before
// onStart() runs, or the first counts would be lost.
UiMdiChildCanGen::UiMdiChildCanGen(QWidget *parent, int channel) : UiMdiChild(parent), m_channel(channel)
{
    setObjectName(QStringLiteral("UiMdiChildCanGen%1").arg(channel));

    m_inner = new QWidget(this);
    m_inner->setObjectName(QStringLiteral("innerWidget"));
    m_layout = new QVBoxLayout;
    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_tools = new UiMdiChildTools(m_inner);
    m_list = new UiCanObjListWidget(m_inner, channel);
    // The send area goes below the frame table.
    m_splitter->addWidget(m_list);
    // The signals of the selected frame, or of the watched messages, under the table.
    m_signals = new UiSignalPanel(dbcList(), m_list, UiSignalPanel::Live, m_splitter);
    m_splitter->addWidget(m_signals);
    m_sendTab = new UiTabSend(m_inner, channel);
    m_splitter->addWidget(m_sendTab);
    m_deviceGoneNote = new QLabel(m_inner);
    m_deviceGoneNote->setObjectName(QStringLiteral("m_lblDeviceGone"));
    m_deviceGoneNote->setWordWrap(true);
    m_deviceGoneNote->setStyleSheet(
        QStringLiteral("QLabel { color: #a00000; font-weight: bold; padding: 2px; }"));
    m_deviceGoneNote->hide();
    m_layout->addWidget(m_tools);
    m_layout->addWidget(m_deviceGoneNote);
    m_layout->addWidget(m_splitter);
    m_busStateLine = new QLabel(m_inner);
    m_busStateLine->setObjectName(QStringLiteral("m_lblBusState"));
    m_busStateLine->hide(); // only while the controller is in trouble
    m_layout->addWidget(m_busStateLine);
    // Frames the device dropped before they were read: shown under the table once any were.
    m_lostLabel = new QLabel(m_inner);
    m_lostLabel->setObjectName(QStringLiteral("m_lblLost"));
    m_lostLabel->setStyleSheet(
        QStringLiteral("QLabel { color: #a00000; font-weight: bold; padding: 0 4px; }"));
    m_lostLabel->hide();
    m_layout->addWidget(m_lostLabel);
    m_startClearedLine = new QLabel(m_inner);
    m_startClearedLine->setObjectName(QStringLiteral("m_lblStartCleared"));
    m_startClearedLine->hide(); // only after a Start cleared waiting frames
    m_layout->addWidget(m_startClearedLine);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(1);
    m_inner->setLayout(m_layout);
    // A starting size only; m_inner is in no layout of this window, and resizeEvent() fits it to
    // the real size.
    m_inner->setGeometry(0, 0, 100, 200);

    m_record = new UiRecordControl(this, channel, m_tools);

    // Given no parent, because the object must not be destroyed while its thread runs; the
    // destructor disposes of it after the thread has ended.
    m_readThread = new CanReadThread(channel);
    // These signals come from the read thread and are queued to this window, so their slots can
    // touch widgets.
    connect(m_readThread, &CanReadThread::recvSignal, this, &UiMdiChildCanGen::incRecvNum);
    connect(m_readThread, &CanReadThread::deviceGoneSignal, this, &UiMdiChildCanGen::onDeviceGone);
    connect(m_readThread, &CanReadThread::lostSignal, this, &UiMdiChildCanGen::showLost);

    connect(m_tools, &UiMdiChildTools::channelStartSignal, this, &UiMdiChildCanGen::onStart);
    connect(m_tools, &UiMdiChildTools::channelStopSignal, this, &UiMdiChildCanGen::onStop);
    connect(m_tools, &UiMdiChildTools::gotoSignal, m_list, &UiCanObjListWidget::onGoto);
    connect(m_tools, &UiMdiChildTools::clearSignal, this, &UiMdiChildCanGen::onClear);
    connect(m_tools, &UiMdiChildTools::saveSignal, this, &UiMdiChildCanGen::onSave);
    connect(m_tools, &UiMdiChildTools::filterSignal, this, &UiMdiChildCanGen::onFilter);
    connect(m_tools, &UiMdiChildTools::databasesSignal, this, &UiMdiChildCanGen::onDatabases);
    // The buffer gets the same dbcList() that the signal panel shows and onDatabases() edits.
    UlBuffer::instance(channel).setDbcList(dbcList());
    connect(m_tools, &UiMdiChildTools::hideSendFrameSignal, this, &UiMdiChildCanGen::onHideSendFrame);
    connect(m_tools, &UiMdiChildTools::showSendFrameSignal, this, &UiMdiChildCanGen::onShowSendFrame);
    connect(m_tools, &UiMdiChildTools::clockTimeSignal, this, &UiMdiChildCanGen::onClockTime);
    connect(m_tools, &UiMdiChildTools::comparativeTimeSignal, this, &UiMdiChildCanGen::onComparativeTime);
    connect(m_tools, &UiMdiChildTools::showTypeDecSignal, this, &UiMdiChildCanGen::onShowTypeDec);
    connect(m_tools, &UiMdiChildTools::showTypeHexSignal, this, &UiMdiChildCanGen::onShowTypeHex);
    connect(this, &UiMdiChildCanGen::digitalTypeChangedSignal, m_list,
            &UiCanObjListWidget::digitalTypeChangedSignal);
    connect(this, &UiMdiChildCanGen::idFormatChangedSignal, m_list,
            &UiCanObjListWidget::idFormatChangedSignal);
    connect(this, &UiMdiChildCanGen::manualScrollSignal, m_list, &UiCanObjListWidget::onManualScroll);
    connect(this, &UiMdiChildCanGen::autoScrollSignal, m_list, &UiCanObjListWidget::onAutoScroll);
    // Slots run in the order they were connected: onStart() and onStop() were connected first, so
    // the send tab is told after the channel has changed.
    connect(m_tools, &UiMdiChildTools::channelStartSignal, m_sendTab, &UiTabSend::onTaskChangeStatus);
    connect(m_tools, &UiMdiChildTools::channelStopSignal, m_sendTab, &UiTabSend::onTaskChangeStatus);
    connect(m_sendTab, &UiTabSend::start, this, &UiMdiChildCanGen::onInitUsedTime);
    connect(m_sendTab, &UiTabSend::usedTimeSignal, this, &UiMdiChildCanGen::incUsedTime);
    connect(m_sendTab, &UiTabSend::sendSignal, this, &UiMdiChildCanGen::incSendNum);
    connect(m_sendTab, &UiTabSend::sendErrorSignal, this, &UiMdiChildCanGen::onSendError);
    connect(m_sendTab, &UiTabSend::maxIdErrorSignal, this, &UiMdiChildCanGen::onMaxIdErrorSignal);
    connect(this, &UiMdiChildCanGen::idFormatChangedSignal, m_sendTab, &UiTabSend::idFormatChangedSignal);

    // The channel's display settings outlive its window (close and open again): show them.
    const UlChannelOptions &options = UlGlobalSet::instance().channel[channel];
    // The values match what the slots below store: timeMode 1 is comparative time and 2 clock
    // time, numberBase 0 is decimal and 1 hexadecimal.
    m_tools->showSettings(options.timeMode.load() == 1, options.numberBase.load() == 0,
                          UlBuffer::instance(channel).getHideSendFrame());
    m_tools->attachTable(m_list);
    m_tools->addSeparator();
    m_tools->addAction(m_signals->toggleAction());

    // No button was clicked, so the two steps of a click on Start are called by hand, in the same
    // order.
    onStart();
    m_sendTab->onTaskChangeStatus();
    updateTitle();
    connect(&m_healthTimer, &QTimer::timeout, this, &UiMdiChildCanGen::checkBusState);
    m_healthTimer.start(1000);
}

void UiMdiChildCanGen::checkBusState()
{
    // A channel the user stopped is stopped, whatever the controller last reported.
    showBusState(DevCan::instance().isStarted(m_channel) ? BusHealth::read(m_channel, false).state
                                                         : BusHealth::Stopped);
}

void UiMdiChildCanGen::showBusState(int state)
{
    // The timer calls this each second through checkBusState(); an unchanged state returns here,
    // so the title is rebuilt only on a change.
    if (state == m_busState) return;
    m_busState = state;
    updateTitle();
}

UiMdiChildCanGen::~UiMdiChildCanGen()
{
    // The thread was stopped and waited for by onStop(); a running one is never deleted.
    stopReceiving();
    // Deleted from the event loop, not here, after stopReceiving() has made sure that the thread
    // is over.
    m_readThread->deleteLater();
    // The device's queue and then the shared buffer are emptied, as both outlive the window and a
    // new one for this channel would otherwise begin with old frames.
    DevCan::instance().clearBuffer(m_channel);
    UlBuffer &buffer = UlBuffer::instance(m_channel);
    // The present maximum is handed back to init(), so the capacity chosen for the channel is
    // kept.
    buffer.init(buffer.getMaxCount());
    buffer.reset();
}

void UiMdiChildCanGen::updateTitle()
{
    DevCan &dev = DevCan::instance();
    // Zeroed first, so that a read that fills nothing in yields an empty name and not stray bytes.
    VCI_BOARD_INFO info{};
    dev.readBoardInfo(&info);
    // The length is bounded by the array, since a name that fills it completely has no terminating
    // zero.
    QString name =
        QString::fromLatin1(info.HardwareType, int(qstrnlen(info.HardwareType, sizeof info.HardwareType)));
    // For network devices a fixed name replaces the one from the board information.
    if (dev.getType() == VCI_DEV_NET_UDP)
        name = QStringLiteral("NETBOX-UDP");
    else if (dev.getType() == VCI_DEV_NET_TCP)
        name = QStringLiteral("NETBOX-TCP");
    // For device 0, channel 1 over TCP and bus-off this gives "NETBOX-TCP Device:0 Channel 1 –
    // Bus-off" in English.
    QString title = QStringLiteral("%1 %2:%3 %4 %5")
                        .arg(name, tr("Device"))
                        .arg(dev.getIndex())
                        .arg(tr("Channel"))
                        .arg(m_channel);
    // Only error passive and bus-off are worth a notice; in the active and stopped states the
    // title stays plain and the line under the table is hidden.
    const bool trouble = m_busState == BusHealth::Passive || m_busState == BusHealth::BusOff;
    const QString state = trouble ? UiBusStatus::stateText(m_busState) : QString();
    if (trouble) title += QStringLiteral(" \u2013 ") + state;
    setWindowTitle(title);
    m_busStateLine->setText(state);
    m_busStateLine->setVisible(trouble);
}

void UiMdiChildCanGen::showError(const QString &text)
{
    UiMessageBox::critical(this, tr("Error"), text, tr("Ok"));
}

void UiMdiChildCanGen::onStart()
{
    // When the reader is already running, the frames waiting in the device belong to the present
    // capture: they are left for it, and only StartCAN() is repeated.
    DevCan &dev = DevCan::instance();
    // Start begins a fresh capture: frames that waited in the device since the Stop were seen
    // on the bus back then and are no news now. Counted, so that nothing goes unsaid.
    if (!m_readThread->isRunning()) {
        const unsigned long waiting = dev.getReceiveNum(m_channel);
        // Zero shows no line, and 0xFFFFFFFF is not added as a count; the device's queue is
        // cleared in either case.
        if (waiting != 0 && waiting != 0xFFFFFFFFul) {
            // Adds up over several starts until onClear() resets it: 12 frames at one Start and 5
            // at the next show 17.
            m_clearedAtStart += waiting;
            m_startClearedLine->setText(
                tr("Frames cleared at Start, waiting from before it: %1").arg(m_clearedAtStart));
            m_startClearedLine->show();
        }
        // Has to come before the thread starts, which would otherwise read the old frames as new
        // ones.
        dev.clearBuffer(m_channel);
    }
    if (dev.StartCAN(m_channel) == 1) {
        // The reader starts only once the channel has, and a reader that is still running is left
        // alone.
        if (!m_readThread->isRunning()) m_readThread->start(QThread::InheritPriority);
    } else {
        showError(tr("Start device failed."));
    }
    // The device is asked instead of assuming success, so after a failed start the buttons show
    // the channel as it really is.
    m_tools->setChannelRunning(dev.isStarted(m_channel));
}

// Blocks the calling thread until the reader has ended. The queued calls delivered at the end are
// not only counts: a waiting deviceGoneSignal is handled there too, so onDeviceGone() can run
// inside a call to onStop(). Code after this call must not assume that the window's state is as it
// was before.
void UiMdiChildCanGen::stopReceiving()
{
    // Waits for a receive cycle in progress, so that no VCI call of this channel is
    // still running when the channel is reset or the device closed.
    // A stop that lands before the thread has begun its loop can be overtaken by the
    // thread's own start-up, so ask again until it has ended.
    while (!m_readThread->stopAndWait(200)) {
    }
    // The thread's last counts are queued to this window; take them now, so that a window told
    // of an unplug through another channel does not count on once it has said so.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void UiMdiChildCanGen::onStop()
{
    stopReceiving();
    // Sending stops before the reset, so that the send tab is not still using the channel while it
    // is being reset.
    m_sendTab->onStop();
    DevCan &dev = DevCan::instance();
    dev.ResetCAN(m_channel);
    m_tools->setChannelRunning(dev.isStarted(m_channel));
    // Shown at once; the timer would take up to a second to notice.
    showBusState(BusHealth::Stopped);
}

void UiMdiChildCanGen::onClear()
{
    m_list->resetContents();
    // The number of lost frames is not touched here: showLost() replaces it with the total from
    // the read thread.
    m_recvNum = 0;
    m_sendNum = 0;
    // Differs from the 0.0 that onInitUsedTime() sets when a send starts, so a cleared time can be
    // told from a run that has just begun.
    m_usedTime = -1.0;
    m_clearedAtStart = 0;
    m_startClearedLine->hide();
    // Sent last, so that a receiver that reads the counters finds them already cleared.
    emit clearSignal();
}

void UiMdiChildCanGen::onSave()
{
    UiSaveProgressDlg::saveChannel(this, m_channel);
}

void UiMdiChildCanGen::onDatabases()
{
    UiDbcListDialog::edit(this, dbcList(), tr("Channel %1").arg(m_channel));
}

void UiMdiChildCanGen::onFilter()
{
    UiIdFilterSetting dialog(this, m_channel);
    // Blocks this slot until the dialog is closed, while its event loop keeps the timer and the
    // thread's signals being served.
    dialog.exec();
}

void UiMdiChildCanGen::onHideSendFrame()
{
    m_list->hideSendFrame();
}

void UiMdiChildCanGen::onShowSendFrame()
{
    m_list->showSendFrame();
}

void UiMdiChildCanGen::onClockTime()
{
    // Only the option is stored; unlike a change of number base, no signal tells the table.
    UlGlobalSet::instance().channel[m_channel].timeMode = 2;
}

void UiMdiChildCanGen::onComparativeTime()
{
    UlGlobalSet::instance().channel[m_channel].timeMode = 1;
}

void UiMdiChildCanGen::onShowTypeDec()
{
    // Stored before the signal, so that a table redrawing in response already finds the new base.
    UlGlobalSet::instance().channel[m_channel].numberBase = 0;
    emit digitalTypeChangedSignal();
}

void UiMdiChildCanGen::onShowTypeHex()
{
    UlGlobalSet::instance().channel[m_channel].numberBase = 1;
    emit digitalTypeChangedSignal();
}

void UiMdiChildCanGen::onInitUsedTime()
{
    m_usedTime = 0.0;
}

void UiMdiChildCanGen::incRecvNum(ulong n)
{
    // n is the number of frames since the last report, while the signal passes on the sum.
    m_recvNum += n;
    emit recvNumSignal(m_recvNum);
}

void UiMdiChildCanGen::incSendNum(ulong n)
{
    m_sendNum += n;
    emit sendNumSignal(m_sendNum);
}

void UiMdiChildCanGen::incUsedTime(double t)
{
    // Despite the method's name, t replaces the stored time and is not added to it.
    m_usedTime = t;
    emit usedTimeSignal(t);
}

void UiMdiChildCanGen::showLost(quint64 total)
{
    // Takes a total, not an increment, so calling it again with the same value is harmless;
    // changeEvent() does so to renew the texts.
    m_lost = total;
    m_lostLabel->setText(lostText(total));
    m_lostLabel->setToolTip(tr("Frames the device dropped before they could be read: its receive queue "
                               "overflowed."));
    m_lostLabel->setVisible(total > 0);
}

QString UiMdiChildCanGen::lostText(quint64 n)
{
    // One frame has its own text to keep the grammar right; 3 gives "3 frames lost".
    return n == 1 ? tr("1 frame lost") : tr("%1 frames lost").arg(n);
}

void UiMdiChildCanGen::onSendError()
{
    showError(tr("Send failed."));
}

void UiMdiChildCanGen::onMaxIdErrorSignal()
{
    showError(tr("Frame ID exceeded. Standard Frame ID's valid value is 0 - 0x7ff, Extend Frame ID's "
                 "valid value is 0 - 0x1fffffff."));
}

QString UiMdiChildCanGen::deviceGoneText()
{
    return tr("The adapter is no longer connected. Close the device, and open it again once the "
              "adapter is back.");
}

void UiMdiChildCanGen::onDeviceGone()
{
    // The note doubles as the mark that the loss was handled, so a further report does nothing.
    // isVisibleTo() asks whether the note would show within m_inner, which holds even while the
    // window itself is hidden or minimised.
    if (m_deviceGoneNote->isVisibleTo(m_inner)) return;
    stopReceiving();
    m_sendTab->onStop();
    DevCan &dev = DevCan::instance();
    // Comes after reading and sending have stopped, so that neither is still at work on the
    // device. Unlike in onStop(), the channel is not reset, as the adapter is gone.
    dev.markGone();
    m_tools->setChannelRunning(dev.isStarted(m_channel));
    // No click on Stop led here, so the send tab has to be told directly, after the device's state
    // has changed.
    m_sendTab->onTaskChangeStatus();
    m_deviceGoneNote->setText(deviceGoneText());
    m_deviceGoneNote->show();
    // Sent when this window is already stopped and shows its note, so a report coming back to it
    // ends at the check above.
    emit deviceGoneSignal();
}

void UiMdiChildCanGen::clsNum()
{
    // Resets the counters alone: unlike onClear(), it leaves the table and the lines under it as
    // they are and sends no signal.
    m_recvNum = 0;
    m_sendNum = 0;
    m_usedTime = -1.0;
}

void UiMdiChildCanGen::setRefreshCycle(int nRefreshCycle)
{
    m_list->setRefreshCycle(nRefreshCycle);
}

void UiMdiChildCanGen::closeEvent(QCloseEvent *event)
{
    // The reader has ended and the channel is reset before closeSignal goes out, so its receivers
    // may go on to close the device.
    onStop();
    event->accept();
    emit closeSignal(m_channel);
}

void UiMdiChildCanGen::resizeEvent(QResizeEvent *event)
{
    UiMdiChild::resizeEvent(event);
    // Done by hand because no layout ties m_inner to the window; without it the contents would
    // keep their starting size.
    m_inner->resize(size());
}

void UiMdiChildCanGen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Also renews the bus state line, which takes its text from the same place as the title.
        updateTitle();
        // Set even while the note is hidden, which does no harm, as onDeviceGone() sets the text
        // again before showing it.
        m_deviceGoneNote->setText(deviceGoneText());
        // Without losses the label is hidden and has no text to renew.
        if (m_lost > 0) showLost(m_lost);
    }
    UiMdiChild::changeEvent(event);
}
