#ifndef COREMETATYPES_H
#define COREMETATYPES_H

#include "candata.h"
#include "canobj.h"
#include "canobjstr.h"
#include "taskobj.h"
#include <QMetaType>

Q_DECLARE_METATYPE(CanObj)
Q_DECLARE_METATYPE(CanObjStrQueue)
Q_DECLARE_METATYPE(CanData)
Q_DECLARE_METATYPE(taskObj)

// Registers the frame value types for queued connections: "CanObj", "CanObjStrQueue",
// "CanData", "taskObj", in that order. Called once by main before any window exists.
void registerCoreMetaTypes();

#endif
