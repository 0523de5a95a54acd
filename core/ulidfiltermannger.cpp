/*
 * Decides for each channel which identifiers are kept, from a mode and two lists of ranges that
 * share one mutex. Editing calls change one list or the mode under its own lock, so a sequence of
 * them can be seen half done by a thread that is judging frames; assignment replaces mode and
 * lists in one step. Both isValid forms lock once and leave the decision to decideLocked, and the
 * array form judges its whole batch by the same filter.
 */
#include "ulidfiltermannger.h"

#include <QMutexLocker>

UlIdFilterMannger::UlIdFilterMannger() : QObject() {}

UlIdFilterMannger::UlIdFilterMannger(QObject *parent) : QObject(parent) {}

UlIdFilterMannger::UlIdFilterMannger(const UlIdFilterMannger &other) : QObject()
{
    // Only the source needs locking, as no other thread can know the new object yet; the new
    // object gets a mutex of its own.
    QMutexLocker lock(&other.m_mutex);
    m_notReceive = other.m_notReceive;
    m_onlyReceive = other.m_onlyReceive;
    m_mode = other.m_mode;
}

UlIdFilterMannger &UlIdFilterMannger::operator=(const UlIdFilterMannger &other)
{
    if (this == &other) return *this;
    // Copy out under the source's lock, then swap in under ours: never both locks at once.
    QQueue<UlIdFilter> notReceive, onlyReceive;
    int mode;
    {
        QMutexLocker lock(&other.m_mutex);
        notReceive = other.m_notReceive;
        onlyReceive = other.m_onlyReceive;
        mode = other.m_mode;
    }
    QMutexLocker lock(&m_mutex);
    // The swap leaves the old lists in the locals, which were declared before the lock and so are
    // freed only after it is released.
    m_notReceive.swap(notReceive);
    m_onlyReceive.swap(onlyReceive);
    m_mode = mode;
    return *this;
}

UlIdFilterMannger &UlIdFilterMannger::instance(int channel)
{
    static UlIdFilterMannger filters[4];
    // The mask keeps the index inside the array: channel 5 gives filter 1.
    return filters[channel & 3];
}

int UlIdFilterMannger::getFilterMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_mode;
}

void UlIdFilterMannger::setFilterMode(int mode)
{
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
}

int UlIdFilterMannger::NotReceiveCount() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_notReceive.size());
}

int UlIdFilterMannger::OnlyReceiveCount() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_onlyReceive.size());
}

UlIdFilter UlIdFilterMannger::getNotReceive(int index) const
{
    QMutexLocker lock(&m_mutex);
    // Checked under the lock, because the list may have shrunk since the caller asked for its
    // count.
    if (index < 0 || index >= m_notReceive.size()) return UlIdFilter();
    return m_notReceive.at(index);
}

UlIdFilter UlIdFilterMannger::getOnlyReceive(int index) const
{
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= m_onlyReceive.size()) return UlIdFilter();
    return m_onlyReceive.at(index);
}

void UlIdFilterMannger::addNotReceive(const UlIdFilter &filter)
{
    QMutexLocker lock(&m_mutex);
    m_notReceive.enqueue(filter);
}

void UlIdFilterMannger::addOnlyReceive(const UlIdFilter &filter)
{
    QMutexLocker lock(&m_mutex);
    m_onlyReceive.enqueue(filter);
}

void UlIdFilterMannger::replaceNotReceive(int index, const UlIdFilter &filter)
{
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= m_notReceive.size()) return;
    m_notReceive[index] = filter;
}

void UlIdFilterMannger::replaceOnlyReceive(int index, const UlIdFilter &filter)
{
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= m_onlyReceive.size()) return;
    m_onlyReceive[index] = filter;
}

void UlIdFilterMannger::removeAtNotReceive(int index)
{
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= m_notReceive.size()) return;
    m_notReceive.removeAt(index);
}

void UlIdFilterMannger::removeAtOnlyReceive(int index)
{
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= m_onlyReceive.size()) return;
    m_onlyReceive.removeAt(index);
}

void UlIdFilterMannger::clearNotReceive()
{
    QMutexLocker lock(&m_mutex);
    m_notReceive.clear();
}

void UlIdFilterMannger::clearOnlyReceive()
{
    QMutexLocker lock(&m_mutex);
    m_onlyReceive.clear();
}

QQueue<UlIdFilter> UlIdFilterMannger::getNotReceiveQueue() const
{
    QMutexLocker lock(&m_mutex);
    // The copy is made under the lock, so the caller can walk it without one and does not see
    // later edits.
    return m_notReceive;
}

QQueue<UlIdFilter> UlIdFilterMannger::getOnlyReceiveQueue() const
{
    QMutexLocker lock(&m_mutex);
    return m_onlyReceive;
}

// Looks at the list alone, whatever the mode is.
bool UlIdFilterMannger::isNotReceive(unsigned int id) const
{
    QMutexLocker lock(&m_mutex);
    for (const UlIdFilter &f : m_notReceive)
        if (f.contains(id)) return true;
    return false;
}

bool UlIdFilterMannger::isOnlyReceive(unsigned int id) const
{
    QMutexLocker lock(&m_mutex);
    for (const UlIdFilter &f : m_onlyReceive)
        if (f.contains(id)) return true;
    return false;
}

// The caller holds the mutex; it is not recursive, so locking again here would deadlock. With the
// range 0x100 to 0x1FF listed, identifier 0x150 is dropped under NotReceive and kept under
// OnlyReceive. An empty list keeps everything under the first and nothing under the second.
bool UlIdFilterMannger::decideLocked(uint32_t id) const
{
    switch (m_mode) {
    case NotReceive:
        for (const UlIdFilter &f : m_notReceive)
            if (f.contains(id)) return false;
        return true;
    case OnlyReceive:
        for (const UlIdFilter &f : m_onlyReceive)
            if (f.contains(id)) return true;
        return false;
    // setFilterMode stores any number, so an unknown mode acts like Disable.
    default:
        return true;
    }
}

bool UlIdFilterMannger::isValid(unsigned int id) const
{
    QMutexLocker lock(&m_mutex);
    return decideLocked(id);
}

void UlIdFilterMannger::isValid(const uint32_t *ids, int n, bool *keep) const
{
    QMutexLocker lock(&m_mutex);
    // Must agree with the default case of decideLocked: a mode added there but not here would keep
    // every frame of a batch.
    if (m_mode != NotReceive && m_mode != OnlyReceive) {
        for (int i = 0; i < n; ++i)
            keep[i] = true;
        return;
    }
    for (int i = 0; i < n; ++i)
        keep[i] = decideLocked(ids[i]);
}
