#pragma once

// The load model of the presence-bench case (servers, fan-out to online
// buddies, probes at each login) written the plain way, as a baseline for
// LoadSimulation: one binary heap of events that carry their message, a
// queue per server with arrival and departure events, one random engine.
// The same model, not the same draws: its figures agree with the engine's
// in distribution, not to the byte.

#include "parameters.h"

#include <cstdint>

namespace plainload {

struct Figures {
    std::uint64_t switches = 0, sent = 0, delivered = 0, dropped = 0;
    double countedWall = 0; // wall seconds of the counted seconds
};

// Runs p (its servers homed by blocks, exponential service, FanoutOnline)
// for its warm-up and seconds; the figures count the seconds after the warm-up.
Figures run(const presence::Parameters &p);

} // namespace plainload
