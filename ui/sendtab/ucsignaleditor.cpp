/*
 * Keeps a picked DBC message, a frame's bytes and a table of signal values in step. Changes arrive
 * from the message box, the table, the hex field, a reloaded list or a caller; they alter
 * m_message or m_data first, and the widgets are then redrawn from those two. setMessage rebuilds
 * the table, while refresh does so only when the set of carried signals has changed. Message
 * pointers point into m_set, so they live no longer than that set and must be looked up again
 * after a reload. m_filling and m_typing stop the redraw from being taken for user input or from
 * disturbing it.
 */
#include "ucsignaleditor.h"

#include "dbclist.h"
#include "sendtext.h"
#include "signalvalues.h"
#include "ucsignalvaluedelegate.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

namespace {

// Kept as untranslated sources in the order of the Column enum; retranslate() passes them through
// tr() so the headers can follow a language change.
const char *const kHeaders[UcSignalEditor::ColumnCount] = {
    QT_TRANSLATE_NOOP("UcSignalEditor", "Signal"), QT_TRANSLATE_NOOP("UcSignalEditor", "Value"),
    QT_TRANSLATE_NOOP("UcSignalEditor", "Unit"), QT_TRANSLATE_NOOP("UcSignalEditor", "Raw")};

const int kRowHeight = 20;

// The prefix is added after toUpper(), so its x stays lower case: 427 gives 0x1AB.
QString hexId(quint32 id)
{
    return QStringLiteral("0x") + QString::number(id, 16).toUpper();
}

// A range with equal ends is written as one number: the ranges 1 to 1 and 4 to 7 give "1, 4-7".
QString rangesText(const std::vector<dbc::MuxRange> &ranges)
{
    QStringList parts;
    for (const dbc::MuxRange &r : ranges)
        parts << (r.low == r.high ? QString::number(r.low) : QStringLiteral("%1-%2").arg(r.low).arg(r.high));
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Ends with reloadList(), which without a list leaves just the raw entry in the box. No message is
// picked at that point, so messagePicked is not emitted during construction.
UcSignalEditor::UcSignalEditor(QWidget *parent)
    : QWidget(parent), m_messageBox(new QComboBox(this)), m_table(new QTableWidget(this)),
      m_status(new QLabel(this)), m_frameLabel(new QLabel(this)), m_dataLabel(new QLabel(this)),
      m_dataEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("UcSignalEditor"));
    m_messageBox->setObjectName(QStringLiteral("signalMessageBox"));
    m_table->setObjectName(QStringLiteral("signalTable"));
    m_status->setObjectName(QStringLiteral("signalStatusLabel"));
    m_frameLabel->setObjectName(QStringLiteral("signalFrameLabel"));
    m_dataLabel->setObjectName(QStringLiteral("signalDataLabel"));
    m_dataEdit->setObjectName(QStringLiteral("signalDataEdit"));

    m_messageBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Narrow by default: the send page is wide already; the list opens as wide as it needs.
    m_messageBox->setMinimumContentsLength(10);
    m_messageBox->setMaxVisibleItems(20);

    m_table->setColumnCount(ColumnCount);
    // The table does not take ownership of a delegate, so the editor is its parent. The delegate
    // also calls signalAt() on the editor to learn which signal a row shows.
    m_table->setItemDelegateForColumn(ColValue, new UcSignalValueDelegate(this));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(ColSignal, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColValue, QHeaderView::Stretch);
    header->setSectionResizeMode(ColUnit, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColRaw, QHeaderView::ResizeToContents);

    m_status->setWordWrap(true);
    m_status->hide();

    // Up to eight hex bytes separated by blanks, as the send pages take them.
    m_dataEdit->setMaxLength(23);
    // Eight bytes of two digits and seven blanks make the 23 characters. The pattern limits the
    // characters but not their grouping, which is left to sendDataFromText().
    m_dataEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9a-fA-F ]{0,23}")), m_dataEdit));

    auto *frameRow = new QHBoxLayout;
    frameRow->setContentsMargins(0, 0, 0, 0);
    frameRow->addWidget(m_frameLabel);
    frameRow->addStretch(1);
    frameRow->addWidget(m_dataLabel);
    frameRow->addWidget(m_dataEdit, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_messageBox);
    layout->addLayout(frameRow);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_status);
    setFrameFieldsVisible(false);

    // activated and textEdited report only what the user does, so setCurrentIndex() and setText()
    // calls made here do not come back as input. itemChanged also fires for writes by the program,
    // which is why onItemChanged needs m_filling.
    connect(m_messageBox, qOverload<int>(&QComboBox::activated), this, &UcSignalEditor::onMessageActivated);
    connect(m_table, &QTableWidget::itemChanged, this, &UcSignalEditor::onItemChanged);
    connect(m_dataEdit, &QLineEdit::textEdited, this, &UcSignalEditor::onDataEdited);

    retranslate();
    reloadList();
}

// The old list is disconnected first, so its later changes no longer reload this editor. The
// reload then looks for the picked message by name in the new list.
void UcSignalEditor::setDbcList(DbcList *list)
{
    if (m_list == list) return;
    if (m_list) disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    if (m_list) connect(m_list, &DbcList::changed, this, &UcSignalEditor::reloadList);
    reloadList();
}

// Hidden fields are still kept current by updateFrameFields(), so they can be shown at any moment
// without a refresh.
void UcSignalEditor::setFrameFieldsVisible(bool visible)
{
    m_frameLabel->setVisible(visible);
    m_dataLabel->setVisible(visible);
    m_dataEdit->setVisible(visible);
}

// Replaces the message set and carries the selection across by name, since pointers into the old
// set cannot be kept. Name and bytes are copied first because the steps below overwrite both
// members. If a message was picked, messagePicked is emitted whether or not it was found again, so
// that listeners take over the new definition.
void UcSignalEditor::reloadList()
{
    const QString current = messageName();
    const QByteArray data = m_data;
    // The old set stays alive until the message pointers are replaced.
    std::shared_ptr<const dbc::DatabaseSet> old = std::move(m_set);
    m_set = m_list ? m_list->set() : nullptr;

    // First definition of an identifier wins, as in the set's own look-up.
    m_messages.clear();
    if (m_set) {
        // The key includes the frame format, so standard 0x100 and extended 0x100 are two messages
        // and both stay in the list.
        std::set<std::pair<quint32, bool>> seen;
        for (const auto &database : m_set->databases())
            for (const dbc::Message &message : database->messages)
                if (seen.insert({message.id, message.extended}).second) m_messages.push_back(&message);
    }
    // The sort is stable: names that are equal apart from case keep the database order, and a
    // look-up by name then meets the earlier definition first.
    std::stable_sort(m_messages.begin(), m_messages.end(), [](const dbc::Message *a, const dbc::Message *b) {
        return QString::fromStdString(a->name).compare(QString::fromStdString(b->name), Qt::CaseInsensitive) <
               0;
    });
    fillMessageBox();

    // Cleared before anything is redrawn, because it still points into the old set. Without a
    // picked message the raw bytes stay as they are and nobody is notified.
    m_message = nullptr;
    if (current.isEmpty()) {
        refresh();
        return;
    }
    // The bytes are handed over, so edited values survive the reload instead of falling back to
    // start values.
    if (showMessage(current, data)) {
        // The definition may have changed: the bytes take the message's length now.
        if (isSendable() && m_data.size() != m_message->length) {
            // A message grown from 6 to 8 bytes gets two zero bytes at the end; one cut from 8 to
            // 4 loses its last four.
            if (m_data.size() > m_message->length)
                m_data.truncate(m_message->length);
            else
                m_data.append(QByteArray(m_message->length - m_data.size(), '\0'));
            // showMessage() drew the table from the bytes at their old length, so signals and
            // values are worked out again.
            refresh();
        }
    } else {
        m_data = data;
        // Must follow showMessage(), whose setMessage() call clears the status line.
        showStatus(tr("%1 is no longer in this channel's DBC files.").arg(current), true);
    }
    emit messagePicked();
}

// Entry 0 is the raw choice, so message i sits at entry i + 1. onMessageActivated() and
// setMessage() rely on this offset.
void UcSignalEditor::fillMessageBox()
{
    m_messageBox->clear();
    m_messageBox->addItem(tr("(no message: raw bytes)"));
    for (const dbc::Message *message : m_messages)
        m_messageBox->addItem(
            QStringLiteral("%1 (%2)").arg(QString::fromStdString(message->name), hexId(message->id)));
    m_messageBox->setEnabled(!m_messages.empty());
    updateMessageBoxTip();
}

// The text depends on both the list and the language, so it is set after filling the box and again
// by retranslate().
void UcSignalEditor::updateMessageBoxTip()
{
    m_messageBox->setToolTip(!m_messages.empty()
                                 ? tr("The message whose signals are edited: its identifier, format "
                                      "and bytes are what is sent")
                                 : tr("No DBC file for this channel: add one with Databases…"));
}

// Entry 3 picks m_messages[2] and starts it at its start values. Entry 0, or an index out of
// range, drops the message but keeps the present bytes for raw entry.
void UcSignalEditor::onMessageActivated(int index)
{
    if (index <= 0 || std::size_t(index) > m_messages.size())
        setMessage(nullptr, &m_data);
    else
        setMessage(m_messages[std::size_t(index) - 1], nullptr);
    emit messagePicked();
}

// Emits messagePicked on failure too, because the selection has then changed to "no message". The
// comparison is case-sensitive, and the first of several equal names is taken.
bool UcSignalEditor::selectMessage(const QString &name)
{
    for (const dbc::Message *message : m_messages) {
        if (QString::fromStdString(message->name) == name) {
            setMessage(message, nullptr);
            emit messagePicked();
            return true;
        }
    }
    setMessage(nullptr, &m_data);
    emit messagePicked();
    return false;
}

// Unlike selectMessage() this emits nothing, so a caller can load a stored frame without being
// called back. On failure the bytes are still taken over, as raw data.
bool UcSignalEditor::showMessage(const QString &name, const QByteArray &data)
{
    for (const dbc::Message *message : m_messages) {
        if (QString::fromStdString(message->name) == name) {
            setMessage(message, &data);
            return true;
        }
    }
    setMessage(nullptr, &data);
    return false;
}

// A message found in the set but absent from the box's entries counts as none, since the box could
// not show it as selected. The check compares pointers, not names.
const dbc::Message *UcSignalEditor::messageFor(quint32 id, bool extended) const
{
    const dbc::Message *found = m_set ? m_set->find(id, extended) : nullptr;
    if (found && std::find(m_messages.begin(), m_messages.end(), found) == m_messages.end()) return nullptr;
    return found;
}

// An identifier without a listed message leaves "no message" selected with the given bytes.
// Nothing is emitted.
void UcSignalEditor::showFrame(quint32 id, bool extended, const QByteArray &data)
{
    setMessage(messageFor(id, extended), &data);
}

// Comparing pointers tells whether the frame still belongs to the picked message. A new identifier
// drops the message even if another listed message owns it; picking that one takes showFrame().
void UcSignalEditor::followFrame(quint32 id, bool extended, const QByteArray &data)
{
    if (!m_message) return;
    if (messageFor(id, extended) == m_message)
        setData(data);
    else
        setMessage(nullptr, &data);
}

// The bytes stay and nothing is emitted, so the caller has to update its own view.
void UcSignalEditor::clearMessage()
{
    setMessage(nullptr, &m_data);
}

QString UcSignalEditor::messageName() const
{
    return m_message ? QString::fromStdString(m_message->name) : QString();
}

// Guards the table, value entry and frame line: a message of 8 bytes passes, one of 9 stays
// selected but shows no signals.
bool UcSignalEditor::isSendable() const
{
    return m_message && m_message->length <= kMaxLength;
}

// Returns 0 without a message, which is also a valid identifier; message() tells the two cases
// apart.
quint32 UcSignalEditor::id() const
{
    return m_message ? m_message->id : 0;
}

bool UcSignalEditor::extended() const
{
    return m_message && m_message->extended;
}

// Selection, bytes, carried signals and rows are set in this order because each step reads the
// ones before it. A message that is too long leaves m_data untouched and shows a notice. data may
// point to m_data itself, which makes the assignment a no-op. Nothing is emitted here; callers
// decide whether to report the pick.
void UcSignalEditor::setMessage(const dbc::Message *message, const QByteArray *data)
{
    m_message = message;
    showStatus(QString(), false);
    if (message && message->length > kMaxLength) {
        showStatus(tr("%1 is %2 bytes long: only classic frames of up to %3 bytes can be sent.")
                       .arg(QString::fromStdString(message->name))
                       .arg(message->length)
                       .arg(kMaxLength),
                   true);
    } else if (message) {
        m_data = data ? *data : signalvalues::startFrame(*message);
    } else if (data) {
        m_data = *data;
    }
    // Entry 0 stands for no message, hence the + 1 for a message that was found.
    const auto at = std::find(m_messages.begin(), m_messages.end(), message);
    m_messageBox->setCurrentIndex(message && at != m_messages.end() ? int(at - m_messages.begin()) + 1 : 0);
    m_shown.clear();
    if (isSendable()) m_shown = signalvalues::presence(*m_message, m_data);
    // Not left to refresh(): two messages can have equal presence lists, and the rows would then
    // keep the signals of the previous one.
    rebuildRows();
    updateFrameFields();
}

// Bytes are stored at the length given. Signals reaching beyond them show a dash until more bytes
// arrive. No signal is emitted, as the caller already has the data.
void UcSignalEditor::setData(const QByteArray &data)
{
    m_data = data;
    showStatus(QString(), false);
    refresh();
}

// Rows skip signals the frame does not carry, so the row number goes through m_rows first. The
// pointer is valid only until the message set is replaced.
const dbc::Signal *UcSignalEditor::signalAt(int row) const
{
    if (!m_message || row < 0 || std::size_t(row) >= m_rows.size()) return nullptr;
    return &m_message->signalList()[std::size_t(m_rows[std::size_t(row)])];
}

// Searches the whole message rather than the rows, so a signal that is currently not carried can
// be set as well.
bool UcSignalEditor::setSignalValue(const QString &signal, const QString &text)
{
    if (!isSendable()) return false;
    for (std::size_t i = 0; i < m_message->signalList().size(); ++i)
        if (QString::fromStdString(m_message->signalList()[i].name) == signal) return applyText(int(i), text);
    return false;
}

void UcSignalEditor::onItemChanged(QTableWidgetItem *item)
{
    // Writes made while the table is being filled also arrive here; without the check a redraw
    // would be parsed as input and start another one.
    if (m_filling || item->column() != ColValue) return;
    const int row = item->row();
    if (row < 0 || std::size_t(row) >= m_rows.size()) return;
    applyText(m_rows[std::size_t(row)], item->text());
}

// Common path for typed cells and setSignalValue(): parse, bring the frame to length, insert,
// settle the multiplexing, redraw, then notify. A refusal leaves its reason in the status line,
// redraws the cells from the bytes and emits nothing.
bool UcSignalEditor::applyText(int signalIndex, const QString &text)
{
    if (!isSendable() || signalIndex < 0 || std::size_t(signalIndex) >= m_message->signalList().size())
        return false;
    const dbc::Signal &signal = m_message->signalList()[std::size_t(signalIndex)];
    double raw = 0;
    QString error;
    if (!signalvalues::parse(signal, text, &raw, &error)) {
        showStatus(tr("%1 The value is kept.").arg(error), true);
        // Puts the value the bytes hold back in the cell.
        updateValues();
        return false;
    }
    // Values are written into a frame of the message's length, whatever was typed before.
    const int length = m_message->length;
    if (m_data.size() > length) m_data.truncate(length);
    if (m_data.size() < length) m_data.append(QByteArray(length - m_data.size(), '\0'));

    // Has to be read before the insert, because writing a multiplexer changes which signals are
    // present and settle() is given the earlier state.
    const std::vector<bool> before = signalvalues::presence(*m_message, m_data);
    // Taken after the resizing above, which may move the buffer. data() also detaches, so copies
    // handed out earlier do not change with this write.
    auto *bytes = reinterpret_cast<std::uint8_t *>(m_data.data());
    if (!dbc::insert(signal, raw, bytes, length)) {
        showStatus(tr("%1 does not fit in a frame of %2 bytes. The value is kept.")
                       .arg(QString::fromStdString(signal.name))
                       .arg(length),
                   true);
        updateValues();
        return false;
    }
    if (signal.isMultiplexer) signalvalues::settle(*m_message, before, m_data);
    showStatus(QString(), false);
    // The table is redrawn before listeners are told, so they find view and bytes already in
    // agreement.
    refresh();
    emit dataChanged();
    return true;
}

// m_data takes exactly the number of bytes parsed, so a half-typed frame is decoded as a short one
// and signals beyond its end show a dash.
void UcSignalEditor::onDataEdited(const QString &text)
{
    quint8 bytes[8] = {};
    const int n = sendDataFromText(text, bytes);
    m_data = QByteArray(reinterpret_cast<const char *>(bytes), n);
    showStatus(QString(), false);
    // The field keeps what is being typed; only the table follows.
    m_typing = true;
    refresh();
    m_typing = false;
    emit dataChanged();
}

void UcSignalEditor::refresh()
{
    std::vector<bool> shown;
    if (isSendable()) shown = signalvalues::presence(*m_message, m_data);
    // Changing a multiplexer may turn the list {1, 1, 0} into {1, 0, 1}, which needs other rows.
    // With an equal list just the texts are rewritten, and selection and items survive.
    if (shown != m_shown) {
        m_shown = shown;
        rebuildRows();
    } else {
        updateValues();
    }
    updateFrameFields();
}

// Creates rows for the carried signals, leaving value and raw cells empty for updateValues(). The
// former m_filling is restored rather than set to false, so a call made during another fill does
// not lift its guard.
void UcSignalEditor::rebuildRows()
{
    const bool filling = m_filling;
    m_filling = true;
    m_table->setRowCount(0);
    m_rows.clear();
    if (isSendable()) {
        const auto &signalList = m_message->signalList();
        for (std::size_t i = 0; i < signalList.size() && i < m_shown.size(); ++i) {
            if (!m_shown[i]) continue;
            const dbc::Signal &signal = signalList[i];
            const int row = m_table->rowCount();
            m_table->insertRow(row);
            // Kept parallel to the table: with presence {1, 0, 1} m_rows becomes {0, 2}, and row 1
            // shows signal 2.
            m_rows.push_back(int(i));

            auto *name = new QTableWidgetItem(QString::fromStdString(signal.name));
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            QString tip;
            if (signal.isMultiplexer) {
                QFont font = name->font();
                font.setBold(true);
                name->setFont(font);
                tip = tr("Multiplexer: its value selects the signals the frame carries.");
            }
            // muxParent is an index into the same signal list; a negative one means the signal
            // does not depend on a multiplexer.
            if (signal.muxParent >= 0 && std::size_t(signal.muxParent) < signalList.size()) {
                if (!tip.isEmpty()) tip += QLatin1Char('\n');
                tip += tr("Carried when %1 is %2.")
                           .arg(QString::fromStdString(signalList[std::size_t(signal.muxParent)].name),
                                rangesText(signal.muxRanges));
            }
            if (!signal.comment.empty()) {
                if (!tip.isEmpty()) tip += QLatin1Char('\n');
                tip += QString::fromStdString(signal.comment);
            }
            name->setToolTip(tip);
            m_table->setItem(row, ColSignal, name);

            auto *value = new QTableWidgetItem;
            // The one editable cell of a row; name, unit and raw value can be selected but not
            // changed.
            value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            m_table->setItem(row, ColValue, value);
            auto *unit = new QTableWidgetItem(QString::fromStdString(signal.unit));
            unit->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_table->setItem(row, ColUnit, unit);
            auto *raw = new QTableWidgetItem;
            raw->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            raw->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row, ColRaw, raw);
        }
    }
    m_filling = filling;
    updateValues();
}

// Decodes the bytes into the existing rows without adding or removing any, so m_rows must already
// match the table.
void UcSignalEditor::updateValues()
{
    const bool filling = m_filling;
    m_filling = true;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(m_data.constData());
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const dbc::Signal *signal = signalAt(row);
        QTableWidgetItem *value = m_table->item(row, ColValue);
        QTableWidgetItem *raw = m_table->item(row, ColRaw);
        if (!signal || !value || !raw) continue;
        dbc::Decoded decoded;
        if (dbc::decodeSignal(*signal, bytes, int(m_data.size()), &decoded)) {
            value->setText(signalvalues::valueText(decoded));
            raw->setText(signalvalues::rawText(decoded));
            QString tip = signalvalues::rangeText(*signal);
            if (!tip.isEmpty()) tip = tr("Range: %1").arg(tip);
            // When the value has a text, the tip adds the number behind it.
            if (decoded.text) {
                if (!tip.isEmpty()) tip += QLatin1Char('\n');
                tip += tr("Value: %1").arg(signalvalues::numberText(*signal, decoded.value));
            }
            value->setToolTip(tip);
        } else {
            value->setText(QStringLiteral("\u2014"));
            raw->setText(QStringLiteral("\u2014"));
            value->setToolTip(tr("The data is too short for this signal."));
        }
    }
    m_filling = filling;
}

void UcSignalEditor::updateFrameFields()
{
    if (isSendable()) {
        m_frameLabel->setText(
            tr("ID %1, %2 frame, %3 bytes")
                .arg(hexId(m_message->id), m_message->extended ? tr("extended") : tr("standard"))
                .arg(m_message->length));
    } else {
        m_frameLabel->setText(tr("No message: the bytes are sent as typed."));
    }
    if (!m_typing) {
        // m_data may be longer than a classic frame, as setData() takes any length. A 12-byte
        // array shows its first eight bytes and does not overrun the buffer.
        const int n = int(std::min<qsizetype>(m_data.size(), kMaxLength));
        quint8 bytes[8] = {};
        std::copy_n(m_data.constData(), n, reinterpret_cast<char *>(bytes));
        const QString text = sendDataToText(bytes, n);
        // setText() moves the cursor to the end, so it is skipped when the text would stay the
        // same.
        if (m_dataEdit->text() != text) m_dataEdit->setText(text);
    }
}

QString UcSignalEditor::statusText() const
{
    return m_status->text();
}

// An empty text clears the notice and hides the label, giving its space back to the table.
void UcSignalEditor::showStatus(const QString &text, bool error)
{
    m_status->setText(text);
    m_status->setStyleSheet(error ? QStringLiteral("color: #c00000;") : QString());
    m_status->setVisible(!text.isEmpty());
}

void UcSignalEditor::retranslate()
{
    QStringList labels;
    for (const char *header : kHeaders)
        labels << tr(header);
    m_table->setHorizontalHeaderLabels(labels);
    m_dataLabel->setText(tr("Data(Hex):"));
    // The constructor calls this before the box is filled, when entry 0 does not exist yet. The
    // other entries are names and identifiers and need no translation.
    if (m_messageBox->count() > 0) m_messageBox->setItemText(0, tr("(no message: raw bytes)"));
    updateMessageBoxTip();
    updateFrameFields();
}

void UcSignalEditor::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}
