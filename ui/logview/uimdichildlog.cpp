/*
 * Loads a recorded log, splits it into one frame store per channel and shows one channel at a time
 * in a frame table with a signal panel below it. openFile does the loading and hands the stores to
 * the constructor, which builds the tool bar, the picker and the fault note and then has makeTable
 * set up the first channel. pickChannel swaps the table for another channel's, while m_options,
 * m_filter and m_dbc serve the whole window. After a change of channel or filter the watch list is
 * brought up to date first and the table is refreshed last.
 */
#include "uimdichildlog.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

#include "channel/uimdichildtools.h"
#include "common/uimessagebox.h"
#include "dbc/uidbclistdialog.h"
#include "framelist/uicanobjlistwidget.h"
#include "idfilter/uiidfiltersetting.h"
#include "logfile/logloader.h"
#include "signals/uisignalpanel.h"
#include "uilogloaddlg.h"
#include "ulbuffer.h"

namespace {
// The tool bar's actions that act on a device or on frames still to come.
const char *const kDeviceActions[] = {"actStart", "actStop",          "actClear",
                                      "actSave",  "actHideSendFrame", "actShowSendFrame"};
} // namespace

UiMdiChildLog::UiMdiChildLog(QWidget *parent, const QString &path, std::vector<Channel> channels,
                             const QString &fault)
    : UiMdiChild(parent), m_path(path), m_fault(fault), m_channels(std::move(channels)),
      m_dbc(QStringLiteral("DBC/Logs"))
{
    setObjectName(QStringLiteral("UiMdiChildLog"));
    setAttribute(Qt::WA_DeleteOnClose);
    // At least one entry is needed from here on: m_current starts at 0, and without an entry
    // buffer(0) would hand makeTable a null store.
    if (m_channels.empty()) {
        // A file without frames still gets a table, over an empty store.
        Channel empty;
        empty.buffer = std::make_unique<UlBuffer>();
        m_channels.push_back(std::move(empty));
    }
    // The starting cycle comes from the shared buffer 0, not from this window's own stores;
    // makeTable passes it on to each new table.
    m_refreshCycle = UlBuffer::instance(0).getRefreshCycle();

    m_inner = new QWidget(this);
    m_inner->setObjectName(QStringLiteral("innerWidget"));
    m_layout = new QVBoxLayout(m_inner);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(1);

    m_tools = new UiMdiChildTools(m_inner);
    // Must run before the next separator is added: a separator with nothing visible after it gets
    // hidden, and the one in front of the picker would be lost.
    hideDeviceActions();
    m_tools->addSeparator();
    m_pickerLabel = new QLabel(m_tools);
    m_pickerLabel->setObjectName(QStringLiteral("m_lblChannel"));
    m_tools->addWidget(m_pickerLabel);
    m_picker = new QComboBox(m_tools);
    m_picker->setObjectName(QStringLiteral("m_comboChannel"));
    m_tools->addWidget(m_picker);
    m_layout->addWidget(m_tools);

    m_faultNote = new QLabel(m_inner);
    m_faultNote->setObjectName(QStringLiteral("m_lblFault"));
    m_faultNote->setWordWrap(true);
    m_faultNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_faultNote->setStyleSheet(QStringLiteral("QLabel { color: #a00000; font-weight: bold; padding: 2px; }"));
    // retranslate fills in the text even when there is no fault, so only this visibility keeps the
    // note away from a whole file.
    m_faultNote->setVisible(!m_fault.isEmpty());
    m_layout->addWidget(m_faultNote);

    // A log does not grow: it opens at its first frame.
    m_autoScroll = false;
    // The compared values are those the slots write: timeMode 1 in onComparativeTime, numberBase 0
    // in onShowTypeDec.
    m_tools->showSettings(m_options.timeMode.load() == 1, m_options.numberBase.load() == 0, false);

    // The lambda reads m_list when the signal arrives, so this single connection follows whichever
    // table makeTable has put in place.
    connect(m_tools, &UiMdiChildTools::gotoSignal, this, [this] { m_list->onGoto(); });
    connect(m_tools, &UiMdiChildTools::filterSignal, this, &UiMdiChildLog::onFilter);
    connect(m_tools, &UiMdiChildTools::databasesSignal, this, &UiMdiChildLog::onDatabases);
    for (Channel &channel : m_channels)
        channel.buffer->setDbcList(&m_dbc);
    connect(m_tools, &UiMdiChildTools::clockTimeSignal, this, &UiMdiChildLog::onClockTime);
    connect(m_tools, &UiMdiChildTools::comparativeTimeSignal, this, &UiMdiChildLog::onComparativeTime);
    connect(m_tools, &UiMdiChildTools::showTypeDecSignal, this, &UiMdiChildLog::onShowTypeDec);
    connect(m_tools, &UiMdiChildTools::showTypeHexSignal, this, &UiMdiChildLog::onShowTypeHex);
    // Remembers the scroll mode for makeTable, which has to apply it to a table created later.
    connect(this, &UiMdiChildLog::manualScrollSignal, this, [this] { m_autoScroll = false; });
    connect(this, &UiMdiChildLog::autoScrollSignal, this, [this] { m_autoScroll = true; });

    // Creates the picker's items, which makes row 0 current before the change signal is connected
    // further down.
    retranslate();
    makeTable();
    m_tools->addSeparator();
    // The toggle action belongs to the signal panel, which exists only once makeTable has run.
    m_tools->addAction(m_signals->toggleAction());
    connect(m_picker, qOverload<int>(&QComboBox::currentIndexChanged), this, &UiMdiChildLog::pickChannel);
    onWatchChanged();
    m_list->updateList();
}

UiMdiChildLog::~UiMdiChildLog() = default;

// Null comes back after a message for a missing or unreadable file, and silently after a cancel. A
// log that fails after 500 frames still opens, with a warning; one that fails at frame 0 does not.
// The window is created without a parent, so placing it is left to the caller.
UiMdiChildLog *UiMdiChildLog::openFile(QWidget *parent, const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        UiMessageBox::critical(parent, tr("Error"),
                               info.exists()
                                   ? tr("%1 is not a file.").arg(QDir::toNativeSeparators(path))
                                   : tr("The file %1 does not exist.").arg(QDir::toNativeSeparators(path)),
                               tr("Ok"));
        return nullptr;
    }
    LogLoader loader(path);
    {
        // The inner block destroys the dialog before a message box opens. A cancel seen by either
        // the dialog or the loader ends the opening.
        UiLogLoadDlg dialog(parent, &loader);
        dialog.exec();
        if (dialog.cancelled() || loader.wasCancelled()) return nullptr;
    }
    // A file that breaks before its first frame has nothing to show: it is as unreadable.
    if (!loader.opened() || (loader.failed() && loader.frameCount() == 0)) {
        UiMessageBox::critical(
            parent, tr("Error"),
            tr("Cannot open the log %1:\n%2").arg(QDir::toNativeSeparators(path), loader.errorString()),
            tr("Ok"));
        return nullptr;
    }
    std::vector<Channel> channels;
    // takeBuffer hands over ownership of the store, and a number without one is skipped. Picker
    // rows and channel numbers can therefore differ: with stores for channels 0 and 2, row 1 is
    // channel 2.
    for (int number : loader.channels()) {
        Channel channel;
        channel.number = number;
        channel.buffer = loader.takeBuffer(number);
        if (channel.buffer) channels.push_back(std::move(channel));
    }
    if (loader.failed()) {
        UiMessageBox::warning(parent, tr("Warning"),
                              tr("The log %1 is broken:\n%2\nThe frames before the fault are shown.")
                                  .arg(QDir::toNativeSeparators(path), loader.errorString()),
                              tr("Ok"));
    }
    // The error text doubles as the switch for the fault note: the constructor shows the note when
    // the text is not empty.
    return new UiMdiChildLog(nullptr, path, std::move(channels), loader.errorString());
}

// index is a row of the picker, not a channel number; -1 answers a row that does not exist.
int UiMdiChildLog::channelNumber(int index) const
{
    return index >= 0 && index < channelCount() ? m_channels[size_t(index)].number : -1;
}

int UiMdiChildLog::currentChannel() const
{
    return channelNumber(m_current);
}

// The store stays owned by m_channels, so the pointer must not outlive the window. Null for a row
// out of range.
UlBuffer *UiMdiChildLog::buffer(int index) const
{
    return index >= 0 && index < channelCount() ? m_channels[size_t(index)].buffer.get() : nullptr;
}

// The second loop does its work in one pass: it hides each separator and shows it again only if
// visible actions lie on both sides. With A | hidden | B, A makes the first separator pending, the
// second finds shown false and stays hidden, and B brings the first one back.
void UiMdiChildLog::hideDeviceActions()
{
    for (const char *name : kDeviceActions)
        if (auto *action = m_tools->findChild<QAction *>(QLatin1String(name))) action->setVisible(false);
    // A separator stays only between two groups that still show something.
    QAction *pending = nullptr;
    bool shown = false;
    for (QAction *action : m_tools->actions()) {
        if (action->isSeparator()) {
            action->setVisible(false);
            if (shown) pending = action;
            shown = false;
        } else if (action->isVisible()) {
            if (pending) pending->setVisible(true);
            pending = nullptr;
            shown = true;
        }
    }
}

// Builds a new table for m_current. The refresh cycle, scroll mode and connections are set up each
// time, as they belong to the table that is thrown away, while the signal panel is made once and
// then only pointed at the new table.
void UiMdiChildLog::makeTable()
{
    UlBuffer *frames = buffer(m_current);
    // Deleting the widget also takes it out of the layout and drops the connections made to it
    // below, so they do not pile up. On the first call m_list is null and this does nothing.
    delete m_list;
    m_list = new UiCanObjListWidget(m_inner, frames, &m_options);
    m_tools->attachTable(m_list);
    m_list->setRefreshCycle(m_refreshCycle);
    if (m_autoScroll)
        m_list->onAutoScroll();
    else
        m_list->onManualScroll();
    connect(this, &UiMdiChildLog::digitalTypeChangedSignal, m_list,
            &UiCanObjListWidget::digitalTypeChangedSignal);
    connect(this, &UiMdiChildLog::idFormatChangedSignal, m_list, &UiCanObjListWidget::idFormatChangedSignal);
    connect(this, &UiMdiChildLog::manualScrollSignal, m_list, &UiCanObjListWidget::onManualScroll);
    connect(this, &UiMdiChildLog::autoScrollSignal, m_list, &UiCanObjListWidget::onAutoScroll);
    m_layout->addWidget(m_list, 1);
    // The signals under the table, following the table of the channel picked.
    if (!m_signals)
        m_signals = new UiSignalPanel(&m_dbc, m_list, UiSignalPanel::Stored, m_inner);
    else
        m_signals->setTable(m_list);
    // addWidget has just appended the new table behind the panel, so the panel is taken out and
    // appended again to stay at the bottom.
    m_layout->removeWidget(m_signals);
    m_layout->addWidget(m_signals, 1);
    // Placed now, not at the next event: the rows that fit depend on the table's height.
    m_list->show();
    m_layout->activate();
    updateTitle();
}

void UiMdiChildLog::pickChannel(int index)
{
    if (index < 0 || index >= channelCount() || index == m_current) return;
    // Only the shown channel keeps a watch list.
    if (UlBuffer *old = buffer(m_current)) old->clearW();
    // Set before the picker is moved: its change signal calls this slot again, and the check for
    // an equal index ends that second call at once.
    m_current = index;
    if (m_picker->currentIndex() != index) m_picker->setCurrentIndex(index);
    makeTable();
    onWatchChanged();
    m_list->updateList();
}

void UiMdiChildLog::onDatabases()
{
    UiDbcListDialog::edit(this, &m_dbc, QFileInfo(m_path).fileName());
}

void UiMdiChildLog::onFilter()
{
    UiIdFilterSetting dialog(this, &m_filter);
    if (dialog.exec() == QDialog::Accepted) applyFilter();
}

// Gives each store a view, a list of the positions of the frames to show, in file order. The
// frames themselves stay, so switching the filter off only needs clearView.
void UiMdiChildLog::applyFilter()
{
    const bool all = m_filter.getFilterMode() == UlIdFilterMannger::Disable;
    // Channels not on screen are filtered too, because pickChannel shows a store without applying
    // the filter again.
    for (Channel &channel : m_channels) {
        UlBuffer &frames = *channel.buffer;
        if (all) {
            frames.clearView();
            continue;
        }
        // Every frame of a log is judged, sent or received: the file has no own frames to spare.
        constexpr int kSlice = 256;
        uint32_t ids[kSlice];
        bool keep[kSlice];
        std::vector<int> shown;
        // Counts the stored frames rather than those in view, so a new filter starts from the
        // whole log and is not stacked on the last one.
        const int n = frames.storedCount();
        UlCanObj obj;
        // The identifiers are judged in slices to keep the arrays small: 600 frames give slices of
        // 256, 256 and 88 at base 0, 256 and 512. An empty store skips the loop and gets an empty
        // view.
        for (int base = 0; base < n; base += kSlice) {
            const int k = qMin(kSlice, n - base);
            // A frame that cannot be read is judged as ID 0, since leaving ids[i] alone would
            // judge a stale or unset value.
            for (int i = 0; i < k; ++i)
                ids[i] = frames.getStoredObj(base + i, obj) ? obj.frame.ID : 0;
            m_filter.isValid(ids, k, keep);
            for (int i = 0; i < k; ++i)
                if (keep[i]) shown.push_back(base + i);
        }
        frames.setView(std::move(shown));
    }
    // Comes after setView because rebuildWatch reads the frames through the view.
    onWatchChanged();
    m_signals->restartWatch();
    m_list->updateList();
}

// Clears first, or repeated calls would add the same frames again. Frames that getObj cannot
// deliver are left out.
void UiMdiChildLog::rebuildWatch(UlBuffer &frames)
{
    frames.clearW();
    const int n = frames.count();
    UlCanObj obj;
    for (int i = 0; i < n; ++i)
        if (frames.getObj(i, obj)) frames.addWatchFrame(obj);
}

// Leaves a watch list on the current channel at most: the other stores are cleared, and so is the
// current one when watch mode is off.
void UiMdiChildLog::onWatchChanged()
{
    const bool watch = UlGlobalSet::instance().isWatch();
    for (int i = 0; i < channelCount(); ++i) {
        UlBuffer &frames = *buffer(i);
        if (watch && i == m_current)
            rebuildWatch(frames);
        else
            frames.clearW();
    }
}

// The table was given the address of m_options, so storing the mode is all that is done here: 2
// for clock time, 1 for comparative time.
void UiMdiChildLog::onClockTime()
{
    m_options.timeMode = 2;
}

void UiMdiChildLog::onComparativeTime()
{
    m_options.timeMode = 1;
}

void UiMdiChildLog::onShowTypeDec()
{
    // Stored before the signal goes out, so that a table reacting to it finds the new base.
    m_options.numberBase = 0;
    emit digitalTypeChangedSignal();
}

void UiMdiChildLog::onShowTypeHex()
{
    m_options.numberBase = 1;
    emit digitalTypeChangedSignal();
}

// The value is kept as well as passed on, so that the table of the next channel picked starts with
// it.
void UiMdiChildLog::setRefreshCycle(int nRefreshCycle)
{
    m_refreshCycle = nRefreshCycle;
    m_list->setRefreshCycle(nRefreshCycle);
}

void UiMdiChildLog::updateTitle()
{
    setWindowTitle(QStringLiteral("%1 \u2013 %2 %3")
                       .arg(QFileInfo(m_path).fileName(), tr("Channel"))
                       .arg(currentChannel()));
}

// Runs in the constructor before a table exists and again on a language change. Items are added
// only up to the channel count, so a later run just renames them and the picked row stays.
void UiMdiChildLog::retranslate()
{
    m_pickerLabel->setText(tr("Channel:") + QLatin1Char(' '));
    m_faultNote->setText(tr("The file is shown up to a fault in it: %1").arg(m_fault));
    while (m_picker->count() < channelCount())
        m_picker->addItem(QString());
    for (int i = 0; i < m_picker->count(); ++i)
        m_picker->setItemText(i, tr("Channel %1").arg(channelNumber(i)));
    updateTitle();
}

void UiMdiChildLog::resizeEvent(QResizeEvent *event)
{
    UiMdiChild::resizeEvent(event);
    // No layout of this window holds m_inner, so its size is made to follow by hand.
    m_inner->resize(size());
}

void UiMdiChildLog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    UiMdiChild::changeEvent(event);
}
