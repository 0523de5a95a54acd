/*
 * Gives a frame value semantics on top of QObject and converts it to the record the device driver
 * takes.
 */
#include "canobj.h"

#include <cstring>

CanObj::CanObj() : QObject() {}

CanObj::CanObj(QObject *parent) : QObject(parent) {}

CanObj::CanObj(const CanObj &other) : QObject()
{
    copyFrom(other);
}

CanObj &CanObj::operator=(const CanObj &other)
{
    if (this != &other) copyFrom(other);
    return *this;
}

// Parent, object name and connections stay with each object. A field added to the class must be
// added here too, or copies silently lose it.
void CanObj::copyFrom(const CanObj &other)
{
    ID = other.ID;
    TimeStamp = other.TimeStamp;
    TimeFlag = other.TimeFlag;
    SendType = other.SendType;
    RemoteFlag = other.RemoteFlag;
    ExternFlag = other.ExternFlag;
    DataLen = other.DataLen;
    std::memcpy(Data, other.Data, sizeof Data);
    std::memcpy(Reserved, other.Reserved, sizeof Reserved);
    tailFlag = other.tailFlag;
    groupEndFlag = other.groupEndFlag;
}

// All eight data bytes are copied whatever DataLen says; the two markers have no place in the
// record.
void CanObj::toVci(VCI_CAN_OBJ &rec) const
{
    rec.ID = ID;
    rec.TimeStamp = 0;
    rec.TimeFlag = 0;
    rec.SendType = SendType;
    rec.RemoteFlag = RemoteFlag;
    rec.ExternFlag = ExternFlag;
    rec.DataLen = DataLen;
    std::memcpy(rec.Data, Data, sizeof rec.Data);
    std::memset(rec.Reserved, 0, sizeof rec.Reserved);
}
