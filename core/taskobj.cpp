/*
 * Copies a send task by its data fields alone, which lets taskQueue hold these QObjects by value.
 */
#include "taskobj.h"

taskObj::taskObj() : QObject() {}

taskObj::taskObj(QObject *parent) : QObject(parent) {}

// QObject itself cannot be copied, so the base starts afresh: parent and signal connections stay
// with the source.
taskObj::taskObj(const taskObj &other)
    : QObject(), groups(other.groups), frames(other.frames), interval(other.interval), times(other.times),
      idRule(other.idRule), dataRule(other.dataRule)
{
}

taskObj &taskObj::operator=(const taskObj &other)
{
    if (this != &other) {
        groups = other.groups;
        frames = other.frames;
        interval = other.interval;
        times = other.times;
        idRule = other.idRule;
        dataRule = other.dataRule;
    }
    return *this;
}

CanData taskObj::at(int i) const
{
    if (i < 0 || i >= groups.size()) return CanData();
    return groups.at(i);
}

int taskObj::size() const
{
    return static_cast<int>(groups.size());
}
