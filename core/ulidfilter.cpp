/*
 * Builds and copies one identifier range. Copying takes only the bounds and the comment: QObject
 * itself is not copyable, so a copy starts without the source's parent.
 */
#include "ulidfilter.h"

UlIdFilter::UlIdFilter() : QObject() {}

UlIdFilter::UlIdFilter(QObject *parent) : QObject(parent) {}

UlIdFilter::UlIdFilter(uint32_t low_, uint32_t high_, const QString &comment_)
    : QObject(), low(low_), high(high_), comment(comment_)
{
}

UlIdFilter::UlIdFilter(const UlIdFilter &other)
    : QObject(), low(other.low), high(other.high), comment(other.comment)
{
}

UlIdFilter &UlIdFilter::operator=(const UlIdFilter &other)
{
    if (this != &other) {
        low = other.low;
        high = other.high;
        comment = other.comment;
    }
    return *this;
}
