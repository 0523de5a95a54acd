/*
 * Keeps the list of database files chosen under one settings key, together with the set loaded
 * from them and the problems met. Loading builds a new set aside, swaps it in under the mutex,
 * then saves the list and announces the change.
 */
#include "dbclist.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>

#include "ulglobalset.h"

DbcList::DbcList(QObject *parent) : QObject(parent), m_set(std::make_shared<dbc::DatabaseSet>()) {}

DbcList::DbcList(const QString &settingsKey, QObject *parent) : DbcList(parent)
{
    const QStringList files = UlGlobalSet::settings()->value(settingsKey).toStringList();
    if (!files.isEmpty()) setFiles(files);
    // Set only after the load, so persist finds no key and does not write back the list just read.
    m_key = settingsKey;
}

DbcList *DbcList::channel(int channel)
{
    static DbcList *lists[4] = {};
    if (channel < 0 || channel > 3) return nullptr;
    if (!lists[channel]) lists[channel] = new DbcList(QStringLiteral("DBC/Channel%1").arg(channel));
    return lists[channel];
}

// A file that fails to load is reported and skipped, and the others still join the set.
std::shared_ptr<const dbc::DatabaseSet> DbcList::read(const QStringList &files, QStringList *problems)
{
    auto set = std::make_shared<dbc::DatabaseSet>();
    for (const QString &file : files) {
        std::string error;
        std::shared_ptr<dbc::Database> db = dbc::load(QFile::encodeName(file).toStdString(), &error);
        if (!db) {
            // "file: reason": the engine's text names the path it was given.
            QString reason = QString::fromStdString(error);
            // Cuts after the last ": ", so "/x/a.dbc: cannot open" (cut 8) leaves "cannot open"
            // from position 10.
            const int cut = reason.lastIndexOf(QStringLiteral(": "));
            if (cut >= 0) reason = reason.mid(cut + 2);
            if (problems) *problems << QStringLiteral("%1: %2").arg(file, reason);
            continue;
        }
        db->fileName = QFileInfo(file).fileName().toStdString();
        if (problems) {
            for (const std::string &text : db->diagnosticTexts())
                *problems << QString::fromStdString(text);
        }
        set->add(db);
    }
    if (problems) {
        for (const dbc::DatabaseSet::Conflict &c : set->conflicts()) {
            *problems << tr("Identifier 0x%1 is defined twice: %2 is used, %3 is not")
                             .arg(c.id, 0, 16)
                             .arg(QString::fromStdString(c.kept), QString::fromStdString(c.ignored));
        }
    }
    return set;
}

QStringList DbcList::setFiles(const QStringList &files)
{
    QStringList problems;
    // Parsed before the mutex is taken, so readers wait only for the swap.
    std::shared_ptr<const dbc::DatabaseSet> set = read(files, &problems);
    {
        QMutexLocker lock(&m_mutex);
        // Files that failed stay in the list too, so they are saved and tried again at the next
        // load.
        m_files = files;
        m_problems = problems;
        m_set = std::move(set);
    }
    persist();
    // Emitted with the mutex released, so a directly connected slot can read the list back without
    // deadlock.
    emit changed();
    return problems;
}

void DbcList::persist() const
{
    if (m_key.isEmpty()) return;
    std::unique_ptr<QSettings> s = UlGlobalSet::settings();
    if (m_files.isEmpty())
        s->remove(m_key);
    else
        s->setValue(m_key, m_files);
    s->sync();
}

QStringList DbcList::files() const
{
    QMutexLocker lock(&m_mutex);
    return m_files;
}

QStringList DbcList::problems() const
{
    QMutexLocker lock(&m_mutex);
    return m_problems;
}

// The caller shares ownership, so a set taken here stays alive after setFiles swaps in another.
std::shared_ptr<const dbc::DatabaseSet> DbcList::set() const
{
    QMutexLocker lock(&m_mutex);
    return m_set;
}

bool DbcList::isEmpty() const
{
    QMutexLocker lock(&m_mutex);
    return m_set->empty();
}

const dbc::Message *DbcList::find(quint32 id, bool extended) const
{
    QMutexLocker lock(&m_mutex);
    return m_set->find(id, extended);
}
