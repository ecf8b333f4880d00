#pragma once

#include <QtGlobal>

namespace erp {

/// Names the system's time zone in TZ when nothing names one. Without TZ the C library looks at
/// the zone file again on every local-time conversion, which dominates reading and showing the
/// date columns of large results. Called first thing by a program that shows such results; the
/// zone the system has then holds for the program's life.
inline void nameSystemTimeZone()
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

} // namespace erp
