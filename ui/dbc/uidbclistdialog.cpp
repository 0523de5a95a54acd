/*
 * Lets the user edit an ordered list of DBC files on a working copy held in the list widget. Each
 * item keeps its path under Qt::UserRole, and files() reads the paths back in row order. Adding,
 * removing or moving an entry ends in check(), which reads the working list again and refreshes
 * the summary and the problems. The DbcList itself is written in accept(), so a cancelled dialog
 * leaves it as it was.
 */
#include "uidbclistdialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/uifiledialog.h"
#include "dbclist.h"

UiDbcListDialog::UiDbcListDialog(QWidget *parent, DbcList *list, const QString &owner)
    : QDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("UiDbcListDialog"));
    setWindowTitle(tr("Databases of %1").arg(owner));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *intro = new QLabel(tr("DBC files decode frames into signals. Where two files define "
                                "the same identifier, the file higher in the list is used."),
                             this);
    intro->setWordWrap(true);
    m_files = new QListWidget(this);
    m_files->setObjectName(QStringLiteral("fileList"));
    m_files->setSelectionMode(QAbstractItemView::SingleSelection);
    // The row shows native separators, but the path under UserRole stays exactly as the list gave
    // it; otherwise accept() could see a change where the user made none.
    for (const QString &f : list->files()) {
        auto *item = new QListWidgetItem(QDir::toNativeSeparators(f), m_files);
        item->setData(Qt::UserRole, f);
        item->setToolTip(f);
    }

    m_add = new QPushButton(tr("Add…"), this);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_remove = new QPushButton(tr("Remove"), this);
    m_remove->setObjectName(QStringLiteral("btnRemove"));
    m_up = new QPushButton(tr("Up"), this);
    m_up->setObjectName(QStringLiteral("btnUp"));
    m_down = new QPushButton(tr("Down"), this);
    m_down->setObjectName(QStringLiteral("btnDown"));
    connect(m_add, &QPushButton::clicked, this, &UiDbcListDialog::addFiles);
    connect(m_remove, &QPushButton::clicked, this, &UiDbcListDialog::removeFile);
    connect(m_up, &QPushButton::clicked, this, &UiDbcListDialog::moveUp);
    connect(m_down, &QPushButton::clicked, this, &UiDbcListDialog::moveDown);
    // addFiles() and move() rely on this signal to refresh the buttons, as both finish by setting
    // the current row.
    connect(m_files, &QListWidget::currentRowChanged, this, &UiDbcListDialog::updateButtons);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblSummary"));
    m_problems = new QPlainTextEdit(this);
    m_problems->setObjectName(QStringLiteral("problems"));
    m_problems->setReadOnly(true);
    m_problems->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_problems->setPlaceholderText(tr("No problems."));

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &UiDbcListDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &UiDbcListDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(m_files, 0, 0, 5, 1);
    grid->addWidget(m_add, 0, 1);
    grid->addWidget(m_remove, 1, 1);
    grid->addWidget(m_up, 2, 1);
    grid->addWidget(m_down, 3, 1);
    grid->setRowStretch(4, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid, 2);
    layout->addWidget(m_summary);
    layout->addWidget(m_problems, 1);
    layout->addWidget(m_buttons);
    resize(620, 440);

    // Needs the summary and problem widgets, so it runs once they exist.
    check();
    updateButtons();
}

QStringList UiDbcListDialog::files() const
{
    QStringList out;
    for (int i = 0; i < m_files->count(); ++i)
        out << m_files->item(i)->data(Qt::UserRole).toString();
    return out;
}

void UiDbcListDialog::addFiles()
{
    const QString path = UiFileDialog::getOpenFileName(this, tr("Add DBC File"), QString(),
                                                       tr("DBC files (*.dbc);;All files (*)"));
    if (path.isEmpty()) return;
    // Made absolute so that the duplicate test below compares paths written the same way.
    const QString clean = QFileInfo(path).absoluteFilePath();
    if (files().contains(clean)) return;
    auto *item = new QListWidgetItem(QDir::toNativeSeparators(clean), m_files);
    item->setData(Qt::UserRole, clean);
    item->setToolTip(clean);
    m_files->setCurrentItem(item);
    check();
}

void UiDbcListDialog::removeFile()
{
    // takeItem() passes ownership to the caller, hence the delete; with no current row it returns
    // null, and deleting null does nothing.
    delete m_files->takeItem(m_files->currentRow());
    check();
    // The current row can change while the item is still counted, so the buttons are worked out
    // again from the final count.
    updateButtons();
}

void UiDbcListDialog::moveUp()
{
    move(-1);
}

void UiDbcListDialog::moveDown()
{
    move(1);
}

void UiDbcListDialog::move(int by)
{
    const int row = m_files->currentRow();
    const int to = row + by;
    // Stops at both ends: with three files, moving row 2 by 1 gives 3, which is not below the
    // count, so nothing happens.
    if (row < 0 || to < 0 || to >= m_files->count()) return;
    // The same item goes back in, so its stored path and tooltip move with it.
    QListWidgetItem *item = m_files->takeItem(row);
    m_files->insertItem(to, item);
    m_files->setCurrentRow(to);
    check();
}

void UiDbcListDialog::check()
{
    QStringList problems;
    // A move needs this as much as an add does, since the order decides which of two clashing
    // definitions is used.
    const std::shared_ptr<const dbc::DatabaseSet> set = DbcList::read(files(), &problems);
    qint64 messages = 0, signalCount = 0;
    for (const auto &db : set->databases()) {
        messages += qint64(db->messages.size());
        for (const dbc::Message &m : db->messages)
            signalCount += qint64(m.signalList().size());
    }
    const QLocale locale;
    m_summary->setText(tr("%1 files read: %2 messages, %3 signals")
                           .arg(set->databases().size())
                           .arg(locale.toString(messages), locale.toString(signalCount)));
    m_problems->setPlainText(problems.join(QLatin1Char('\n')));
}

void UiDbcListDialog::updateButtons()
{
    const int row = m_files->currentRow();
    // Row -1 means nothing is selected and disables all three. With three files and row 2
    // selected, Down is off because 2 + 1 is not below 3.
    m_remove->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row + 1 < m_files->count());
}

void UiDbcListDialog::accept()
{
    // An unchanged list is not set again, so Ok without an edit leaves the DbcList alone.
    if (files() != m_list->files()) m_list->setFiles(files());
    QDialog::accept();
}

bool UiDbcListDialog::edit(QWidget *parent, DbcList *list, const QString &owner)
{
    UiDbcListDialog dialog(parent, list, owner);
    // Copied before exec(), because accept() writes to the same list and a later copy would show
    // no difference.
    const QStringList before = list->files();
    return dialog.exec() == QDialog::Accepted && list->files() != before;
}
