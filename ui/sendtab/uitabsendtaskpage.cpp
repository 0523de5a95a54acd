/*
 * Keeps send tasks as table rows and turns them into a queue for the send tab. A cell holds its
 * displayed text and, under Qt::UserRole, the value behind it; the name cell can also carry a
 * linked message under MessageRole. Rows are edited through the delegate or the signal dialog and
 * read back by startSendData. The strategy is kept per channel outside the page. Unsaved work is
 * found by comparing a fresh file image with m_savedImage. onActive asks the tab whether a send
 * runs, and the answer sets the buttons.
 */
#include "uitabsendtaskpage.h"

#include <QBuffer>

#include "dbclist.h"
#include "devcan.h"
#include "frametext.h"
#include "sendtask.h"
#include "sendtext.h"
#include "taskfile/xmltaskreader.h"
#include "taskfile/xmltaskwriter.h"
#include "ucsignaleditor.h"
#include "uctabsendtaskdelegate.h"
#include "ui_uitabsendtaskpage.h"
#include "uisignaldialog.h"
#include "ulnamemapping.h"

#include "common/uifiledialog.h"
#include "common/uimessagebox.h"

#include <QActionGroup>
#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>

namespace {

// Entry i is the label of column i, so the order must match the column constants. The texts are
// only marked for translation here; setHeaders translates them.
const char *const kHeaders[UiTabSendTaskPage::ColumnCount] = {
    QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Name"),
    QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Send Mode"),
    QT_TRANSLATE_NOOP("UiTabSendTaskPage", "ID(Hex)"),
    QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Format"),
    QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Type"),
    QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Data(Hex)"),
    QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Frames"),
    QT_TRANSLATE_NOOP("UiTabSendTaskPage", "ID Rule"),
    QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Data Rule"),
    QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Send Times"),
    QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Interval(ms)")};

// The position in this table is the number kept in the cell and copied to the task's sendType, so
// reordering entries would change what existing rows mean.
const char *const kModes[] = {QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Normal Send"),
                              QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Single Send"),
                              QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Send & Receive"),
                              QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Single Send&Rec")};
const char *const kFormats[] = {QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Standard Frame"),
                                QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Extend Frame")};
const char *const kTypes[] = {QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Data Frame"),
                              QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Remote Frame")};
// Shared by the identifier rule and data rule columns.
const char *const kRules[] = {QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Fixed"),
                              QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Increase")};

const char *const kOrderIcon = ":/Resources/order.png";
const char *const kRecycleIcon = ":/Resources/recycle.png";
const char *const kConcurrentIcon = ":/Resources/time_show.png";
// Names and icons are both indexed by strategy number, so the two tables must have the same order
// and StrategyCount entries.
const char *const kStrategyNames[] = {QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Orderly Send"),
                                      QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Recyclable Send"),
                                      QT_TRANSLATE_NOOP("UiTabSendTaskPage", "Concurrent Send")};
const char *const kStrategyIcons[] = {kOrderIcon, kRecycleIcon, kConcurrentIcon};

const int kRowHeight = 20;

} // namespace

// Number of fixed choices in a column, 0 where the cell is free text or a number. choiceSource
// indexes the text tables on the strength of these counts, so a new table entry needs its count
// raised here too.
int UiTabSendTaskPage::choiceCount(int column)
{
    switch (column) {
    case ColSendMode:
        return 4;
    case ColFormat:
    case ColType:
    case ColIdRule:
    case ColDataRule:
        return 2;
    default:
        return 0;
    }
}

const char *UiTabSendTaskPage::choiceSource(int column, int value)
{
    // This check also rejects columns without choices, because their count is 0, which leaves just
    // the two rule columns for the default branch below. For ColFormat, value 1 passes and value 2
    // gives an empty text.
    if (value < 0 || value >= choiceCount(column)) return "";
    switch (column) {
    case ColSendMode:
        return kModes[value];
    case ColFormat:
        return kFormats[value];
    case ColType:
        return kTypes[value];
    default:
        return kRules[value];
    }
}

QString UiTabSendTaskPage::choiceText(int column, int value)
{
    return tr(choiceSource(column, value));
}

// Frames and times start at 1 because startSendData drops a row with less; an interval of 0 is
// accepted.
int UiTabSendTaskPage::valueMinimum(int column)
{
    switch (column) {
    case ColFrames:
    case ColTimes:
        return 1;
    default:
        return 0;
    }
}

int UiTabSendTaskPage::valueMaximum(int column)
{
    switch (column) {
    case ColFrames:
        return 9999;
    case ColTimes:
    case ColInterval:
        return 99999999;
    default:
        // The highest choice index: 4 - 1 = 3 for the send mode, 1 for the format. A column that
        // has neither choices nor a limit above gets -1, which is below its minimum of 0, so no
        // value fits.
        return choiceCount(column) - 1;
    }
}

UiTabSendTaskPage::UiTabSendTaskPage(QWidget *parent, int channel)
    : UiTabSendPage(parent, channel), ui(new Ui::UiTabSendTaskPage), m_delegate(nullptr),
      m_rowsLeftAligned(idFormatLeftAligned())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("UiTabSendTaskPage"));
    // Must come before the connections: it creates m_delegate, which is the sender of the first
    // one.
    setupTable();

    connect(m_delegate, &UcTabSendTaskDelegate::maxIdErrorSignal, this, &UiTabSendTaskPage::maxIdErrorSignal);
    connect(this, &UiTabSendTaskPage::idFormatChangedSignal, this, &UiTabSendTaskPage::onIdFormatChanged);
    connect(ui->addButton, &QPushButton::clicked, this, &UiTabSendTaskPage::onAddTask);
    connect(ui->delButton, &QPushButton::clicked, this, &UiTabSendTaskPage::onDelTask);
    connect(ui->upButton, &QPushButton::clicked, this, &UiTabSendTaskPage::upTask);
    connect(ui->downButton, &QPushButton::clicked, this, &UiTabSendTaskPage::downTask);
    connect(ui->saveButton, &QPushButton::clicked, this, &UiTabSendTaskPage::saveTasks);
    connect(ui->loadButton, &QPushButton::clicked, this, &UiTabSendTaskPage::loadTasks);
    connect(ui->SendButton, &QPushButton::clicked, this, &UiTabSendTaskPage::startSendData);
    connect(ui->StopButton, &QPushButton::clicked, this, &UiTabSendTaskPage::stopSendData);
    connect(ui->strategicButton, &QPushButton::clicked, this, &UiTabSendTaskPage::onStrategicChanged);
    connect(ui->signalsButton, &QPushButton::clicked, this, &UiTabSendTaskPage::onEditSignals);
    ui->tableWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->tableWidget, &QWidget::customContextMenuRequested, this, &UiTabSendTaskPage::onTableMenu);

    // A new page sets its channel to the recyclable strategy. This precedes the file image below,
    // which includes the strategy.
    onStrategicRecycle();
    if (!DevCan::instance().isStarted(m_channel)) disableSending();
    m_savedImage = fileImage();
}

UiTabSendTaskPage::~UiTabSendTaskPage()
{
    delete ui;
}

QTableWidget *UiTabSendTaskPage::table() const
{
    return ui->tableWidget;
}

void UiTabSendTaskPage::setupTable()
{
    QTableWidget *table = ui->tableWidget;
    table->setColumnCount(ColumnCount);
    setHeaders();
    // The page is the parent because a Qt view does not take ownership of its delegate.
    m_delegate = new UcTabSendTaskDelegate(this);
    table->setItemDelegate(m_delegate);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    for (int column : {ColName, ColSendMode, ColData, ColInterval})
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

void UiTabSendTaskPage::setHeaders()
{
    QStringList labels;
    for (const char *header : kHeaders)
        labels << tr(header);
    ui->tableWidget->setHorizontalHeaderLabels(labels);
}

// Puts a new item in the cell; the table owns it and deletes the one it replaces. Other roles on
// the old item are lost with it, so using this on a name cell would drop the row's linked message.
void UiTabSendTaskPage::setCell(int row, int column, const QString &text, const QVariant &value)
{
    auto *item = new QTableWidgetItem(text);
    item->setData(Qt::UserRole, value);
    item->setTextAlignment(column == ColData ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                             : Qt::Alignment(Qt::AlignCenter));
    if (column == ColName) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    ui->tableWidget->setItem(row, column, item);
}

void UiTabSendTaskPage::addTask(const taskObj &obj)
{
    const SendTask t = fromTaskObj(obj);
    QTableWidget *table = ui->tableWidget;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setRowHeight(row, kRowHeight);

    QString data;
    // Two hex digits and a space for each byte, so bytes 0, 1 and 255 become "00 01 ff " with a
    // trailing space.
    for (int i = 0; i < t.dataLen; ++i)
        data += QStringLiteral("%1 ").arg(t.data[i], 2, 16, QLatin1Char('0'));
    // Four is a minimum width: 7f is shown as 007f, while an eight-digit extended identifier keeps
    // its full length.
    const QString id = QStringLiteral("%1").arg(t.id, 4, 16, QLatin1Char('0'));

    setCell(row, ColName, QString(), QVariant());
    setCell(row, ColSendMode, choiceText(ColSendMode, t.sendType), t.sendType);
    // The identifier and data cells keep text under Qt::UserRole too, unlike the choice and number
    // columns, so code that changes one must change both.
    setCell(row, ColId, id, id);
    setCell(row, ColFormat, choiceText(ColFormat, t.extended), t.extended);
    setCell(row, ColType, choiceText(ColType, t.remote), t.remote);
    setCell(row, ColData, data, data);
    setCell(row, ColFrames, QString::number(t.frames), t.frames);
    setCell(row, ColIdRule, choiceText(ColIdRule, t.idRule), t.idRule);
    setCell(row, ColDataRule, choiceText(ColDataRule, t.dataRule), t.dataRule);
    setCell(row, ColTimes, QString::number(t.times), t.times);
    setCell(row, ColInterval, QString::number(t.interval), t.interval);
}

// Appends a row with the bytes 00 to 07; the remaining fields keep SendTask's defaults.
void UiTabSendTaskPage::onAddTask()
{
    SendTask t;
    t.dataLen = 8;
    for (int i = 0; i < 8; ++i)
        t.data[i] = quint8(i);
    addTask(toTaskObj(t));
}

void UiTabSendTaskPage::selectRow(int row)
{
    QTableWidget *table = ui->tableWidget;
    // Lets callers pass currentRow() unchecked: after the last row is deleted it is -1 and nothing
    // happens.
    if (row < 0 || row >= table->rowCount()) return;
    table->scrollToItem(table->item(row, ColSendMode));
    table->clearSelection();
    table->selectRow(row);
}

void UiTabSendTaskPage::onDelTask()
{
    QTableWidget *table = ui->tableWidget;
    const int row = table->currentRow();
    if (row < 0) return;
    table->removeRow(row);
    selectRow(table->currentRow());
}

// Exchanges the items themselves, so the values, the linked message and other roles move with the
// text. Both are taken out before either is put back, because setItem deletes an item it finds in
// the cell. A missing item leaves the opposite cell empty.
void UiTabSendTaskPage::swapRows(int a, int b)
{
    QTableWidget *table = ui->tableWidget;
    for (int column = 0; column < ColumnCount; ++column) {
        QTableWidgetItem *itemA = table->takeItem(a, column);
        QTableWidgetItem *itemB = table->takeItem(b, column);
        if (itemB) table->setItem(a, column, itemB);
        if (itemA) table->setItem(b, column, itemA);
    }
}

void UiTabSendTaskPage::upTask()
{
    const QModelIndexList selected = ui->tableWidget->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return;
    // With several rows selected, just the row of the first index reported is moved.
    const int row = selected.first().row();
    if (row <= 0) return;
    swapRows(row, row - 1);
    // The selection follows the moved row, so repeated clicks carry it further up.
    selectRow(row - 1);
}

void UiTabSendTaskPage::downTask()
{
    const QModelIndexList selected = ui->tableWidget->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return;
    const int row = selected.first().row();
    // The last row has nothing below it: with 3 rows, row 2 stops here. An empty selection has
    // already returned above.
    if (row >= ui->tableWidget->rowCount() - 1) return;
    swapRows(row, row + 1);
    selectRow(row + 1);
}

// Builds the queue from the rows in table order. A row that fails a check is left out and the
// others are still sent, so the queue can be shorter than the table.
void UiTabSendTaskPage::startSendData()
{
    QTableWidget *table = ui->tableWidget;
    const bool leftAligned = idFormatLeftAligned();
    taskQueue queue;
    for (int row = 0; row < table->rowCount(); ++row) {
        auto value = [&](int column) {
            QTableWidgetItem *item = table->item(row, column);
            // A missing cell reads as 0; for the frame or repetition count that makes the row be
            // skipped below.
            return item ? item->data(Qt::UserRole).toInt() : 0;
        };
        auto text = [&](int column) {
            QTableWidgetItem *item = table->item(row, column);
            return item ? item->text() : QString();
        };
        SendTask t;
        t.frames = value(ColFrames);
        t.interval = value(ColInterval);
        t.times = value(ColTimes);
        t.idRule = value(ColIdRule);
        t.dataRule = value(ColDataRule);
        t.sendType = quint8(value(ColSendMode));
        t.remote = quint8(value(ColType));
        t.extended = quint8(value(ColFormat));
        t.dataLen = quint8(sendDataFromText(text(ColData), t.data));
        t.id = sendIdFromText(text(ColId));
        // Left-aligned identifiers pass without this check, since the limits apply to plain ones.
        // A refused row is reported by the signal and the loop goes on.
        if (!leftAligned && !sendIdInRange(t.id, t.extended != 0)) {
            emit maxIdErrorSignal();
            continue;
        }
        // A row with no frames or no repetitions (a hand-made task file) sends nothing, and
        // queued it would hold back the end of the run: an orderly send would never finish.
        if (t.frames < 1 || t.times < 1) continue;
        queue.enqueue(toTaskObj(t));
    }
    // Returning before the strategy button is disabled matters: no run would start whose end
    // enables it again.
    if (queue.isEmpty()) return;
    // The strategy is read by the task thread for every frame: it stays fixed while this runs.
    ui->strategicButton->setEnabled(false);
    emit start(queue);
}

void UiTabSendTaskPage::stopSendData()
{
    emit stop();
}

// Rewrites the identifiers when the display format changes. A standard identifier moves by 5 bits
// and an extended one by 3: standard 123 becomes 2460, and extended 12345678 becomes 91a2b3c0;
// switching back shifts right by the same amount.
void UiTabSendTaskPage::onIdFormatChanged()
{
    const bool left = idFormatLeftAligned();
    // m_rowsLeftAligned records the form the rows are in now. Without this test a repeated signal
    // would shift them a second time.
    if (left == bool(m_rowsLeftAligned)) return;
    m_rowsLeftAligned = left;
    QTableWidget *table = ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *idItem = table->item(row, ColId);
        QTableWidgetItem *formatItem = table->item(row, ColFormat);
        if (!idItem) continue;
        const bool extended = formatItem && formatItem->data(Qt::UserRole).toInt() == 1;
        const quint32 id = sendIdFromText(idItem->text());
        const quint32 converted = left ? id << (extended ? 3 : 5) : id >> (extended ? 3 : 5);
        const QString text = sendIdToText(converted, extended);
        idItem->setText(text);
        idItem->setData(Qt::UserRole, text);
    }
}

// Builds the menu on first use and keeps it as a child of the page; later clicks just show it
// again at the button's right edge.
void UiTabSendTaskPage::onStrategicChanged()
{
    if (!m_strategyMenu) {
        m_strategyMenu = new QMenu(this);
        auto *group = new QActionGroup(m_strategyMenu);
        group->setExclusive(true);
        for (int strategy = 0; strategy < StrategyCount; ++strategy) {
            QAction *action =
                m_strategyMenu->addAction(QIcon(QString::fromLatin1(kStrategyIcons[strategy])), QString());
            action->setObjectName(QStringLiteral("strategyAction%1").arg(strategy));
            action->setCheckable(true);
            // The strategy may have been set before the menu existed, so the check mark is taken
            // from the channel's current value.
            action->setChecked(sendStrategy(m_channel) == strategy);
            group->addAction(action);
            m_strategyActions[strategy] = action;
            connect(action, &QAction::triggered, this, [this, strategy] { setStrategy(strategy); });
        }
        // The actions were created without text; this gives them their names.
        retranslateStrategy();
    }
    QPushButton *button = ui->strategicButton;
    m_strategyMenu->popup(button->mapToGlobal(QPoint(button->width(), 0)));
}

// Stores the strategy for the channel and brings the button and menu into line with it. The range
// test keeps a number read from a task file from indexing past the icon and name tables.
void UiTabSendTaskPage::setStrategy(int strategy)
{
    if (strategy < 0 || strategy >= StrategyCount) return;
    setSendStrategy(m_channel, strategy);
    ui->strategicButton->setIcon(QIcon(QString::fromLatin1(kStrategyIcons[strategy])));
    ui->strategicButton->setToolTip(tr(kStrategyNames[strategy]));
    // The action is null until the menu has been opened once. setChecked does not emit triggered,
    // so this does not call back into setStrategy, and the exclusive group clears the previous
    // mark.
    if (m_strategyActions[strategy]) m_strategyActions[strategy]->setChecked(true);
}

int UiTabSendTaskPage::strategy() const
{
    return sendStrategy(m_channel);
}

void UiTabSendTaskPage::onStrategicOrder()
{
    setStrategy(StrategyOrderly);
}

void UiTabSendTaskPage::onStrategicRecycle()
{
    setStrategy(StrategyRecyclable);
}

void UiTabSendTaskPage::onStrategicConcurrent()
{
    setStrategy(StrategyConcurrent);
}

void UiTabSendTaskPage::retranslateStrategy()
{
    for (int strategy = 0; strategy < StrategyCount; ++strategy)
        if (m_strategyActions[strategy]) m_strategyActions[strategy]->setText(tr(kStrategyNames[strategy]));
    const int current = sendStrategy(m_channel);
    if (current >= 0 && current < StrategyCount) ui->strategicButton->setToolTip(tr(kStrategyNames[current]));
}

void UiTabSendTaskPage::disableSending()
{
    ui->SendButton->setEnabled(false);
    ui->StopButton->setEnabled(false);
}

void UiTabSendTaskPage::onActive()
{
    // The tab replies through onAnswerTaskRunning, then calls disableSending on this page if the
    // base page is sending, which leaves both buttons off.
    if (DevCan::instance().isStarted(m_channel))
        emit askTaskRunning(1);
    else
        disableSending();
}

void UiTabSendTaskPage::onAnswerTaskRunning(bool running)
{
    ui->SendButton->setEnabled(!running);
    ui->StopButton->setEnabled(running);
    // startSendData disabled this button; it comes back once the tab reports that nothing is
    // running.
    if (!running) ui->strategicButton->setEnabled(true);
}

// Writes the table and strategy to memory just as saveTasks writes them to disk. Comparing two
// such images finds changes without tracking edits, and a changed strategy counts as one.
QByteArray UiTabSendTaskPage::fileImage() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    xmlTaskWriter writer(ui->tableWidget, sendStrategy(m_channel));
    writer.writeFile(&buffer);
    return buffer.data();
}

bool UiTabSendTaskPage::hasUnsavedTasks() const
{
    // An empty table has nothing to save, even if rows were deleted since the last save. The cheap
    // row count is tested before the image is built.
    return ui->tableWidget->rowCount() > 0 && fileImage() != m_savedImage;
}

QString UiTabSendTaskPage::fileFilter() const
{
    return tr("Task File(*.%1);;All Files(*)").arg(QLatin1String(kFileSuffix));
}

void UiTabSendTaskPage::saveTasks()
{
    QTableWidget *table = ui->tableWidget;
    if (table->rowCount() == 0) return;
    const QString name = UiFileDialog::getSaveFileName(this, tr("Save As"), m_lastSaveName, fileFilter(),
                                                       QLatin1String(kFileSuffix));
    if (name.isEmpty()) return;
    QFile file(name);
    if (!file.open(QFile::WriteOnly | QFile::Text)) {
        UiMessageBox::warning(this, tr("Warning"),
                              tr("Cannot write file %1:\n%2.").arg(name, file.errorString()), tr("Ok"));
        return;
    }
    xmlTaskWriter writer(table, sendStrategy(m_channel));
    const bool written = writer.writeFile(&file);
    // Closing flushes the buffered bytes, so the error state has to be read after this.
    file.close();
    // The writer cannot tell; a full disk shows up only when the data reaches the file.
    if (!written || file.error() != QFileDevice::NoError) {
        UiMessageBox::warning(this, tr("Warning"),
                              tr("Cannot write file %1:\n%2.").arg(name, file.errorString()), tr("Ok"));
        return;
    }
    // Reached after a successful write; a failed one keeps the old image, so the tasks still count
    // as unsaved.
    m_lastSaveName = name;
    m_savedImage = fileImage();
}

// Replaces the rows. The table is emptied first and addTask appends, so task i lands in row i and
// messages pair up by index. The message list may be shorter: with 3 tasks and 1 message, rows 1
// and 2 stay unlinked.
void UiTabSendTaskPage::setTasks(const QList<taskObj> &tasks, const QStringList &messages)
{
    ui->tableWidget->setRowCount(0);
    for (int i = 0; i < tasks.size(); ++i) {
        addTask(tasks.at(i));
        if (i < messages.size() && !messages.at(i).isEmpty()) setRowMessage(i, messages.at(i));
    }
}

QString UiTabSendTaskPage::rowMessage(int row) const
{
    const QTableWidgetItem *item = ui->tableWidget->item(row, ColName);
    return item ? item->data(MessageRole).toString() : QString();
}

// Links a row to a message, or unlinks it when the name is empty. The link is kept under
// MessageRole, apart from the visible text.
void UiTabSendTaskPage::setRowMessage(int row, const QString &message)
{
    QTableWidget *table = ui->tableWidget;
    if (row < 0 || row >= table->rowCount()) return;
    QTableWidgetItem *item = table->item(row, ColName);
    if (!item) {
        setCell(row, ColName, QString(), QVariant());
        item = table->item(row, ColName);
    }
    // Read before the role is overwritten: on unlinking, the name is reset only if the cell still
    // shows this old message, so a different text there is kept.
    const QString old = item->data(MessageRole).toString();
    item->setData(MessageRole, message.isEmpty() ? QVariant() : QVariant(message));
    // The name column shows the message; unlinked, the identifier's own name as before.
    if (!message.isEmpty()) {
        item->setText(message);
    } else if (!old.isEmpty() && item->text() == old) {
        QTableWidgetItem *idItem = table->item(row, ColId);
        QTableWidgetItem *formatItem = table->item(row, ColFormat);
        const bool extended = formatItem && formatItem->data(Qt::UserRole).toInt() == 1;
        quint32 id = idItem ? sendIdFromText(idItem->text()) : 0;
        // The name lookup is made with the real identifier, so the alignment shift is undone
        // first.
        if (m_rowsLeftAligned) id = frametext::fromLeftAligned(id, extended);
        item->setText(UlNameMapping::getSingleton()->find(id));
    }
}

void UiTabSendTaskPage::onTableMenu(const QPoint &pos)
{
    QTableWidget *table = ui->tableWidget;
    // The position is relative to the table's viewport, which is also why the viewport does the
    // mapping to the screen below.
    const int row = table->rowAt(pos.y());
    if (row < 0) return;
    selectRow(row);
    QMenu menu(this);
    QAction *action = menu.addAction(tr("Signals…"));
    action->setObjectName(QStringLiteral("signalsAction"));
    // exec returns null when the menu is dismissed, which does not match the action, so nothing is
    // opened.
    if (menu.exec(table->viewport()->mapToGlobal(pos)) == action) editRowSignals(row);
}

void UiTabSendTaskPage::onEditSignals()
{
    // With no current row this passes -1, which editRowSignals rejects.
    editRowSignals(ui->tableWidget->currentRow());
}

// Opens the signal dialog on one row and writes the result back on Ok. The row is read into real
// identifier, format and bytes first, and the identifier returns to the table in the alignment the
// rows use.
void UiTabSendTaskPage::editRowSignals(int row)
{
    QTableWidget *table = ui->tableWidget;
    if (row < 0 || row >= table->rowCount()) return;
    auto text = [&](int column) {
        QTableWidgetItem *item = table->item(row, column);
        return item ? item->text() : QString();
    };
    auto value = [&](int column) {
        QTableWidgetItem *item = table->item(row, column);
        return item ? item->data(Qt::UserRole).toInt() : 0;
    };
    const bool extended = value(ColFormat) == 1;
    quint32 id = sendIdFromText(text(ColId));
    if (m_rowsLeftAligned) id = frametext::fromLeftAligned(id, extended);
    quint8 bytes[8] = {};
    const int n = sendDataFromText(text(ColData), bytes);

    UiSignalDialog dialog(DbcList::channel(m_channel), this);
    dialog.setFrame(rowMessage(row), id, extended, QByteArray(reinterpret_cast<const char *>(bytes), n));
    // exec runs its own event loop, so the table may have shrunk meanwhile; the row is checked
    // again before it is written.
    if (dialog.exec() != QDialog::Accepted || row >= table->rowCount()) return;

    const UcSignalEditor *editor = dialog.editor();
    // Identifier, format and type are replaced only for a message that can be sent. With raw bytes
    // the row keeps its own, and just the data and the link change.
    if (editor->isSendable()) {
        const bool ext = editor->extended();
        const QString idText =
            sendIdToText(m_rowsLeftAligned ? frametext::toLeftAligned(editor->id(), ext) : editor->id(), ext);
        setCell(row, ColId, idText, idText);
        setCell(row, ColFormat, choiceText(ColFormat, ext), int(ext));
        setCell(row, ColType, choiceText(ColType, 0), 0);
    }
    const QByteArray data = editor->data();
    QString dataText;
    // Stops at 8 bytes, the size of a row's data, and writes the same digits and spaces as
    // addTask.
    for (int i = 0; i < data.size() && i < 8; ++i)
        dataText += QStringLiteral("%1 ").arg(quint8(data[i]), 2, 16, QLatin1Char('0'));
    setCell(row, ColData, dataText, dataText);
    // An empty name unlinks the row, and setRowMessage then restores the identifier's own name if
    // the old message was showing.
    setRowMessage(row, editor->isSendable() ? editor->messageName() : QString());
}

// Reads a task file through a reader that is given this page. The strategy button's enabled state
// serves as the sign of a running send: startSendData disables it, and the answer that no send
// runs enables it.
void UiTabSendTaskPage::loadTasks()
{
    const QString name = UiFileDialog::getOpenFileName(this, QString(), QString(), fileFilter());
    if (name.isEmpty()) return;
    // The rows are replaced only by a file that loads whole.
    QFile file(name);
    if (!file.open(QFile::ReadOnly | QFile::Text)) {
        UiMessageBox::warning(this, tr("Warning"),
                              tr("Cannot read file %1:\n%2.").arg(name, file.errorString()), tr("Ok"));
        return;
    }
    xmlTaskReader reader(this);
    if (!reader.readFile(&file)) {
        UiMessageBox::warning(this, tr("Warning"),
                              tr("Parse error in file %1:\n\n%2").arg(name, reader.errorString()), tr("Ok"));
        return;
    }
    // A file without a strategy (an older one) keeps the page's; a running send keeps its own.
    if (reader.strategy() >= 0 && ui->strategicButton->isEnabled()) setStrategy(reader.strategy());
    // Taken after the strategy is applied, because the image contains it; otherwise a freshly
    // loaded file could count as unsaved.
    m_savedImage = fileImage();
}

void UiTabSendTaskPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        setHeaders();
        retranslateStrategy();
        QTableWidget *table = ui->tableWidget;
        for (int row = 0; row < table->rowCount(); ++row) {
            // Choice cells are rebuilt from the numbers under Qt::UserRole, not from the old text,
            // so switching languages leaves the values alone. The other columns hold names, digits
            // or numbers and need no translation.
            for (int column : {ColSendMode, ColFormat, ColType, ColIdRule, ColDataRule}) {
                if (QTableWidgetItem *item = table->item(row, column))
                    item->setText(choiceText(column, item->data(Qt::UserRole).toInt()));
            }
        }
    }
    UiTabSendPage::changeEvent(event);
}
