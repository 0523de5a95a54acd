#ifndef LOGTIMEBASE_H
#define LOGTIMEBASE_H

#include <QtGlobal>

// The PC wall-clock time now, in microseconds since 1970-01-01 UTC.
qint64 logWallClockUs();

#endif
