// The module's few operating-system needs.
#ifndef CANBUS_PLATFORM_H
#define CANBUS_PLATFORM_H

#include <QString>

namespace canbus {

// The folder this module was loaded from (where canbus.ini lies beside it).
QString moduleFolder();

} // namespace canbus

#endif
