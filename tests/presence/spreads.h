#pragma once

// The engine's time forms read from text, for tests that know them valid.

#include "parameters.h"

#include <QtGlobal>

inline presence::Latency latency(const char *text)
{
    presence::Latency l;
    if (!l.parse(text))
        qFatal("bad latency %s", text);
    return l;
}

inline presence::ServiceTime service(const char *text)
{
    presence::ServiceTime t;
    if (!t.parse(text))
        qFatal("bad service time %s", text);
    return t;
}
