/*
 * Keeps a process-wide table from unsigned ids to names, with one lock for the instance pointer
 * and another for the map.
 */
#include "ulnamemapping.h"

#include <QMutexLocker>

static QMutex s_createMutex;
static UlNameMapping *s_instance = nullptr;

UlNameMapping *UlNameMapping::getSingleton()
{
    QMutexLocker lock(&s_createMutex);
    if (!s_instance) s_instance = new UlNameMapping;
    return s_instance;
}

UlNameMapping::UlNameMapping() : QObject() {}

UlNameMapping::~UlNameMapping()
{
    QMutexLocker lock(&s_createMutex);
    if (s_instance == this) s_instance = nullptr;
}

QString UlNameMapping::find(unsigned int id) const
{
    QMutexLocker lock(&m_mutex);
    // An id that was never added gives an empty string, not an error.
    return m_names.value(id);
}

void UlNameMapping::add(unsigned int id, const QString &name)
{
    QMutexLocker lock(&m_mutex);
    // Adding an id again replaces its name.
    m_names.insert(id, name);
}

void UlNameMapping::clear()
{
    QMutexLocker lock(&m_mutex);
    m_names.clear();
}

QList<QPair<unsigned int, QString>> UlNameMapping::getList() const
{
    // The caller gets a copy, in ascending id order because QMap iterates by key, so it can walk
    // the list without the lock.
    QMutexLocker lock(&m_mutex);
    QList<QPair<unsigned int, QString>> list;
    list.reserve(m_names.size());
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
        list.append(qMakePair(it.key(), it.value()));
    return list;
}
