/*
 * Queues frames by value, first in, first out; reads outside its contents give a default frame
 * instead of failing.
 */
#include "candata.h"

CanData::CanData() : QObject() {}

CanData::CanData(QObject *parent) : QObject(parent) {}

// QObject cannot be copied, so the copy starts as a new object without a parent and takes over
// only the frames.
CanData::CanData(const CanData &other) : QObject(), queue(other.queue) {}

CanData &CanData::operator=(const CanData &other)
{
    if (this != &other) queue = other.queue;
    return *this;
}

void CanData::push(const CanObj &obj)
{
    queue.enqueue(obj);
}

CanObj CanData::pop()
{
    if (queue.isEmpty()) return CanObj();
    return queue.dequeue();
}

CanObj CanData::at(int i) const
{
    if (i < 0 || i >= queue.size()) return CanObj();
    return queue.at(i);
}

void CanData::clear()
{
    queue.clear();
}

bool CanData::isEmpty() const
{
    return queue.isEmpty();
}

int CanData::size() const
{
    return static_cast<int>(queue.size());
}
