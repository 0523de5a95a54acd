#ifndef ULIDFILTERMANNGER_H
#define ULIDFILTERMANNGER_H

#include "ulidfilter.h"
#include <QMutex>
#include <QObject>
#include <QQueue>

// The identifier filter of one channel: a mode and two lists of ranges. Every operation
// holds the mutex, so a frame is judged wholly by the old or wholly by the new filter.
class UlIdFilterMannger : public QObject
{
    Q_OBJECT
public:
    enum Mode { Disable = 0, NotReceive = 1, OnlyReceive = 2 };

    UlIdFilterMannger();
    explicit UlIdFilterMannger(QObject *parent);
    UlIdFilterMannger(const UlIdFilterMannger &other);
    UlIdFilterMannger &operator=(const UlIdFilterMannger &other);

    // The filter of channel 0..3.
    static UlIdFilterMannger &instance(int channel);

    int getFilterMode() const;
    void setFilterMode(int mode);

    int NotReceiveCount() const;
    int OnlyReceiveCount() const;
    UlIdFilter getNotReceive(int index) const; // an empty range when out of range
    UlIdFilter getOnlyReceive(int index) const;
    void addNotReceive(const UlIdFilter &filter);
    void addOnlyReceive(const UlIdFilter &filter);
    void replaceNotReceive(int index, const UlIdFilter &filter); // ignored when out of range
    void replaceOnlyReceive(int index, const UlIdFilter &filter);
    void removeAtNotReceive(int index); // ignored when out of range
    void removeAtOnlyReceive(int index);
    void clearNotReceive();
    void clearOnlyReceive();
    QQueue<UlIdFilter> getNotReceiveQueue() const;
    QQueue<UlIdFilter> getOnlyReceiveQueue() const;

    // Whether a received frame with this identifier is kept.
    bool isValid(unsigned int id) const;
    // The same for n identifiers under one lock: keep[i] for ids[i].
    void isValid(const uint32_t *ids, int n, bool *keep) const;

protected:
    bool isNotReceive(unsigned int id) const;
    bool isOnlyReceive(unsigned int id) const;

private:
    bool decideLocked(uint32_t id) const;

    QQueue<UlIdFilter> m_notReceive;
    QQueue<UlIdFilter> m_onlyReceive;
    int m_mode = Disable;
    mutable QMutex m_mutex;
};

#endif
