/*
 * Makes the frame value types known to Qt's meta-type system by name.
 */
#include "coremetatypes.h"

void registerCoreMetaTypes()
{
    qRegisterMetaType<CanObj>("CanObj");
    qRegisterMetaType<CanObjStrQueue>("CanObjStrQueue");
    qRegisterMetaType<CanData>("CanData");
    qRegisterMetaType<taskObj>("taskObj");
}
