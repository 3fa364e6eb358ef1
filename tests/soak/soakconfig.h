#pragma once

#include <QString>

// A soak session is fixed by its seed and length; both may be set from the
// environment to replay or stretch a session.
namespace soak {

inline quint32 seedFromEnvironment(const char *variable, quint32 fallback)
{
    bool ok = false;
    const quint32 s = qEnvironmentVariable(variable).toUInt(&ok);
    return ok ? s : fallback;
}

inline int actionsFromEnvironment(const char *variable, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(variable, &ok);
    return ok && n > 0 ? n : fallback;
}

} // namespace soak
