/*
 * Lets the user pick a filter mode and edit the identifier ranges of that mode. Each edit goes
 * into the working copy m_filter first, and refresh() then rebuilds the combo box, the rows and
 * the hint from it, except for a cell edit, which corrects its own row in place. Control runs the
 * other way in applyMode(), which takes the mode from the combo box. The filter passed in is
 * written in accept() alone, so it has to outlive the dialog. Save and Load work on the copy too.
 */
#include "uiidfiltersetting.h"
#include "ui_uiidfiltersetting.h"

#include "common/uifiledialog.h"
#include "common/uimessagebox.h"
#include "xmlfilterreader.h"
#include "xmlfilterwriter.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>

namespace {
// Text that is no hexadecimal number counts as 0.
uint32_t hexOf(const QString &text)
{
    bool ok = false;
    // Base 16 also takes a 0x prefix: " 1F " and "0x1f" both give 31. Text above 32 bits, such as
    // "100000000", fails the conversion and gives 0 like any other bad text.
    const uint32_t v = text.trimmed().toUInt(&ok, 16);
    return ok ? v : 0;
}

QString hexText(uint32_t v)
{
    // Pads to eight digits, so 0x1f shows as 0000001f, which hexOf() reads back to the same value.
    return QString::asprintf("%08x", v);
}
} // namespace

// Only looks up the channel's filter; the other constructor does all the work on its address.
UiIdFilterSetting::UiIdFilterSetting(QWidget *parent, int channel)
    : UiIdFilterSetting(parent, &UlIdFilterMannger::instance(channel))
{
}

UiIdFilterSetting::UiIdFilterSetting(QWidget *parent, UlIdFilterMannger *target)
    : QDialog(parent), ui(new Ui::UiIdFilterSetting), m_target(target), m_filter(*target)
{
    ui->setupUi(this);

    // A child of the viewport, so that the hint lies over the empty row area. No layout manages it
    // there, which is why eventFilter() has to follow the viewport's size.
    m_hint = new QLabel(ui->tableWidget->viewport());
    m_hint->setObjectName(QStringLiteral("m_labelHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->hide();
    ui->tableWidget->viewport()->installEventFilter(this);

    ui->tableWidget->setColumnCount(ColumnCount);
    const int widths[ColumnCount] = {70, 90, 90, 145, 20};
    for (int c = 0; c < ColumnCount; ++c)
        ui->tableWidget->setColumnWidth(c, widths[c]);
    ui->tableWidget->verticalHeader()->setDefaultSectionSize(21);

    fillCombo();
    setTableHeader();

    connect(ui->m_comboxFilter, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &UiIdFilterSetting::OnFilterModeChanged);
    connect(ui->m_btnAdd, &QPushButton::clicked, this, &UiIdFilterSetting::OnAdd);
    connect(ui->m_btnClear, &QPushButton::clicked, this, &UiIdFilterSetting::OnClear);
    connect(ui->m_btnSave, &QPushButton::clicked, this, &UiIdFilterSetting::OnSave);
    connect(ui->m_btnLoad, &QPushButton::clicked, this, &UiIdFilterSetting::OnLoad);
    connect(ui->m_btnOk, &QPushButton::clicked, this, &UiIdFilterSetting::accept);
    connect(ui->m_btnCancel, &QPushButton::clicked, this, &UiIdFilterSetting::reject);
    connect(ui->tableWidget, &QTableWidget::cellChanged, this, &UiIdFilterSetting::OnCellChanged);
    connect(ui->tableWidget, &QTableWidget::cellClicked, this, &UiIdFilterSetting::OnCellClicked);

    // The order matters: applyMode() copies the combo box's index into the filter, so refresh()
    // must first set that index from the filter, or the mode would be overwritten. The explicit
    // applyMode() is still needed when the index does not change, as no signal then comes to
    // enable or disable the controls.
    refresh();
    applyMode();
}

UiIdFilterSetting::~UiIdFilterSetting()
{
    delete ui;
}

// The position of an item is its mode: refresh() passes the mode as an index and applyMode() takes
// the index as the mode. Keep the items in the order of the mode values.
void UiIdFilterSetting::fillCombo()
{
    // Clearing and refilling moves the current index. Unblocked, that would run applyMode() and
    // replace the filter's mode in the middle of a language change.
    QSignalBlocker block(ui->m_comboxFilter);
    const int current = ui->m_comboxFilter->currentIndex();
    ui->m_comboxFilter->clear();
    ui->m_comboxFilter->addItem(tr("Disable"), 0);
    ui->m_comboxFilter->addItem(tr("Not receive IDs"), 1);
    ui->m_comboxFilter->addItem(tr("Only receive IDs"), 2);
    if (current >= 0) ui->m_comboxFilter->setCurrentIndex(current);
}

// The labels follow the order of the Column enum; the delete column has an empty one.
void UiIdFilterSetting::setTableHeader()
{
    ui->tableWidget->setHorizontalHeaderLabels(
        {tr("No."), tr("Low(Hex)"), tr("High(Hex)"), tr("Comment"), QString()});
}

// With filtering disabled this is 0, so refresh() shows no rows and OnCellChanged() ignores every
// row.
int UiIdFilterSetting::listCount() const
{
    switch (m_filter.getFilterMode()) {
    case UlIdFilterMannger::NotReceive:
        return m_filter.NotReceiveCount();
    case UlIdFilterMannger::OnlyReceive:
        return m_filter.OnlyReceiveCount();
    default:
        return 0;
    }
}

// Adds to the list of the current mode; when filtering is disabled neither branch applies and the
// range is dropped.
void UiIdFilterSetting::appendRange(const UlIdFilter &range)
{
    if (m_filter.getFilterMode() == UlIdFilterMannger::NotReceive)
        m_filter.addNotReceive(range);
    else if (m_filter.getFilterMode() == UlIdFilterMannger::OnlyReceive)
        m_filter.addOnlyReceive(range);
}

void UiIdFilterSetting::replaceRange(int index, const UlIdFilter &range)
{
    if (m_filter.getFilterMode() == UlIdFilterMannger::NotReceive)
        m_filter.replaceNotReceive(index, range);
    else if (m_filter.getFilterMode() == UlIdFilterMannger::OnlyReceive)
        m_filter.replaceOnlyReceive(index, range);
}

void UiIdFilterSetting::removeRange(int index)
{
    if (m_filter.getFilterMode() == UlIdFilterMannger::NotReceive)
        m_filter.removeAtNotReceive(index);
    else if (m_filter.getFilterMode() == UlIdFilterMannger::OnlyReceive)
        m_filter.removeAtOnlyReceive(index);
}

void UiIdFilterSetting::refresh()
{
    // A mode the dialog cannot show (from a hand-made file) filters nothing: show it as such.
    int mode = m_filter.getFilterMode();
    if (mode < UlIdFilterMannger::Disable || mode > UlIdFilterMannger::OnlyReceive) {
        mode = UlIdFilterMannger::Disable;
        m_filter.setFilterMode(mode);
    }
    // If this changes the index, the signal runs applyMode() and through it a nested refresh()
    // before the lines below. The nesting ends there, because the inner call finds the index
    // already set.
    ui->m_comboxFilter->setCurrentIndex(mode);

    QTableWidget *table = ui->tableWidget;
    {
        // Filling the rows must not echo back into the list.
        QSignalBlocker block(table);
        table->setRowCount(0);
        const int n = listCount();
        table->setRowCount(n);
        // Row r shows list entry r. The cell handlers pass the row straight on as the list index,
        // so sorting or hiding entries here would make them edit the wrong range.
        for (int r = 0; r < n; ++r) {
            const UlIdFilter range = mode == UlIdFilterMannger::NotReceive ? m_filter.getNotReceive(r)
                                                                           : m_filter.getOnlyReceive(r);
            auto *no = new QTableWidgetItem(QString::number(r + 1));
            no->setTextAlignment(Qt::AlignCenter);
            no->setData(Qt::UserRole, r);
            // Without the editable flag the number stays fixed, while the low, high and comment
            // cells keep the default flags and can be edited.
            no->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            table->setItem(r, ColNo, no);

            auto *low = new QTableWidgetItem(hexText(range.low));
            low->setTextAlignment(Qt::AlignCenter);
            table->setItem(r, ColLow, low);
            auto *high = new QTableWidgetItem(hexText(range.high));
            high->setTextAlignment(Qt::AlignCenter);
            table->setItem(r, ColHigh, high);
            table->setItem(r, ColComment, new QTableWidgetItem(range.comment));

            auto *del = new QTableWidgetItem(QIcon(QStringLiteral(":/Resources/del.png")), QString());
            del->setTextAlignment(Qt::AlignCenter);
            del->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            table->setItem(r, ColDelete, del);
        }
    }

    // An empty list means opposite things in the two modes, so each gets its own text.
    if (mode == UlIdFilterMannger::NotReceive && m_filter.NotReceiveCount() == 0) {
        m_hint->setText(tr("When the list is empty, that receives all ID."));
        m_hint->show();
    } else if (mode == UlIdFilterMannger::OnlyReceive && m_filter.OnlyReceiveCount() == 0) {
        m_hint->setText(tr("When the list is empty, that it would not receive any ID."));
        m_hint->show();
    } else {
        m_hint->hide();
    }
    placeHint();
}

void UiIdFilterSetting::placeHint()
{
    // Leaves 8 pixels free on each side: a viewport of 300 x 200 gives a hint of 284 x 184 at (8,
    // 8).
    m_hint->setGeometry(ui->tableWidget->viewport()->rect().adjusted(8, 8, -8, -8));
}

bool UiIdFilterSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->tableWidget->viewport() && event->type() == QEvent::Resize) placeHint();
    // Passes the event on, so the viewport still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

// Carries the combo box's choice into the working copy, then rebuilds the table, since each mode
// has a list of its own.
void UiIdFilterSetting::applyMode()
{
    const int index = ui->m_comboxFilter->currentIndex();
    m_filter.setFilterMode(index);
    const bool editing = index != UlIdFilterMannger::Disable;
    for (QWidget *w : {static_cast<QWidget *>(ui->m_editLow), static_cast<QWidget *>(ui->m_editHigh),
                       static_cast<QWidget *>(ui->tableWidget), static_cast<QWidget *>(ui->m_btnAdd),
                       static_cast<QWidget *>(ui->m_btnClear), static_cast<QWidget *>(ui->m_btnSave),
                       static_cast<QWidget *>(ui->m_btnLoad)})
        w->setEnabled(editing);
    refresh();
}

void UiIdFilterSetting::OnFilterModeChanged(int index)
{
    Q_UNUSED(index);
    // The combo box already holds the new index when it signals, so applyMode() reads it from
    // there.
    applyMode();
}

void UiIdFilterSetting::OnCellChanged(int row, int column)
{
    Q_UNUSED(column);
    QTableWidget *table = ui->tableWidget;
    if (row < 0 || row >= listCount()) return;
    // setItem() and setText() below emit cellChanged themselves; unblocked, they would call this
    // slot again.
    QSignalBlocker block(table);
    for (int c = ColNo; c <= ColComment; ++c) {
        // item() returns null for a cell never filled, and the texts of the row are read right
        // below.
        if (!table->item(row, c)) table->setItem(row, c, new QTableWidgetItem);
    }
    const UlIdFilter range(hexOf(table->item(row, ColLow)->text()), hexOf(table->item(row, ColHigh)->text()),
                           table->item(row, ColComment)->text());
    replaceRange(row, range);
    // Show what was stored, so that text that is no number does not pass for one.
    table->item(row, ColLow)->setText(hexText(range.low));
    table->item(row, ColHigh)->setText(hexText(range.high));
}

void UiIdFilterSetting::OnCellClicked(int row, int column)
{
    if (column != ColDelete) return;
    removeRange(row);
    // Rebuilds all rows, because those after the removed one move up: with three ranges, removing
    // row 0 turns 2 and 3 into 1 and 2. The clicked item is deleted here as well.
    refresh();
}

// An edit left empty reads as 0, through hexOf().
void UiIdFilterSetting::OnAdd()
{
    appendRange(UlIdFilter(hexOf(ui->m_editLow->text()), hexOf(ui->m_editHigh->text())));
    refresh();
}

// Clears the list of the current mode only.
void UiIdFilterSetting::OnClear()
{
    if (m_filter.getFilterMode() == UlIdFilterMannger::NotReceive)
        m_filter.clearNotReceive();
    else if (m_filter.getFilterMode() == UlIdFilterMannger::OnlyReceive)
        m_filter.clearOnlyReceive();
    refresh();
}

void UiIdFilterSetting::warn(const QString &text)
{
    UiMessageBox::warning(this, tr("Warning"), text, tr("Ok"));
}

// Saves the working copy, so the file also holds edits not yet confirmed with Ok.
void UiIdFilterSetting::OnSave()
{
    const QString fileName = UiFileDialog::getSaveFileName(this, tr("Save"), m_lastSavePath,
                                                           tr("Filter(*.filter)"), QStringLiteral("filter"));
    if (fileName.isEmpty()) return;

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        // The arg() overload with several strings replaces all markers in one pass, so a "%1"
        // inside a file name stays as it is.
        warn(tr("%1 %2:\n%3.").arg(tr("Cannot write file"), fileName, file.errorString()));
        return;
    }
    xmlFilterWriter writer(m_filter);
    bool written = writer.writeFile(&file);
    // Closing flushes the buffered data, so it has to come before the error check.
    file.close();
    // A full disk shows up only when the data reaches the file.
    if (!written || file.error() != QFileDevice::NoError) {
        warn(tr("%1 %2:\n%3.").arg(tr("Cannot write file"), fileName, file.errorString()));
        return;
    }
    // Remembered only after a complete write, as the starting path of the next save.
    m_lastSavePath = fileName;
}

void UiIdFilterSetting::OnLoad()
{
    const QString fileName =
        UiFileDialog::getOpenFileName(this, tr("Load"), QString(), tr("Filter(*.filter)"));
    if (fileName.isEmpty()) return;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        warn(tr("%1 %2:\n%3.").arg(tr("Cannot read file"), fileName, file.errorString()));
        return;
    }
    xmlFilterReader reader;
    if (!reader.readFile(&file)) {
        // Half a file is no filter: the working copy stays as it was.
        warn(tr("%1 %2:\n\n%3").arg(tr("Parse error in file"), fileName, reader.errorString()));
        return;
    }
    m_filter = reader.getIdFilterMannger();
    // refresh() must come first: it moves the combo box to the loaded mode. applyMode() in its
    // place would write the old mode from the combo box into the loaded filter.
    refresh();
    applyMode();
}

void UiIdFilterSetting::accept()
{
    *m_target = m_filter;
    QDialog::accept();
}

void UiIdFilterSetting::reject()
{
    QDialog::reject();
}

void UiIdFilterSetting::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // This resets only the texts of the form; the combo items, headers and hint are set in
        // code and follow below.
        ui->retranslateUi(this);
        fillCombo();
        setTableHeader();
        refresh();
    }
    QDialog::changeEvent(event);
}
