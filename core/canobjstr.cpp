/*
 * Makes a rendered frame copyable by value, as storing it in a queue requires.
 */
#include "canobjstr.h"

CanObjStr::CanObjStr() : QObject() {}

CanObjStr::CanObjStr(QObject *parent) : QObject(parent) {}

CanObjStr::CanObjStr(const CanObjStr &other) : QObject()
{
    copyFrom(other);
}

CanObjStr &CanObjStr::operator=(const CanObjStr &other)
{
    if (this != &other) copyFrom(other);
    return *this;
}

// Both copy paths end here, so a text field left out would stay empty in a copied frame.
void CanObjStr::copyFrom(const CanObjStr &other)
{
    index = other.index;
    id = other.id;
    alias = other.alias;
    timeStamp = other.timeStamp;
    clockTime = other.clockTime;
    format = other.format;
    type = other.type;
    length = other.length;
    data = other.data;
    direction = other.direction;
}
