/*
 * Answers each clock tick or manual step with an action for the table, keeping only the pause flag
 * and speed itself.
 */
#include "revealpace.h"

#include <cmath>

void RevealPace::setSpeed(double cps)
{
    // NaN fails both comparisons below and would be stored as it is.
    if (std::isnan(cps))
        return;
    cyclesPerSecond = cps < MinSpeed ? MinSpeed : cps > MaxSpeed ? MaxSpeed : cps;
}

int RevealPace::intervalMs() const
{
    // The clamped speed keeps this between 50 ms (20 a second) and 2000 ms (0.5).
    return static_cast<int>(std::lround(1000.0 / cyclesPerSecond));
}

RevealPace::Action RevealPace::tick(int last, int columns) const
{
    if (isPaused)
        return Action::Nothing;
    return hasNext(last, columns) ? Action::ShowNext : Action::Finish;
}

RevealPace::Action RevealPace::step(int last, int columns)
{
    isPaused = true;
    return hasNext(last, columns) ? Action::ShowNext : Action::Nothing;
}

RevealPace::Action RevealPace::stepBack(int last)
{
    isPaused = true;
    return last >= 0 ? Action::HideLast : Action::Nothing;
}

int RevealPace::remaining(int last, int columns)
{
    const int n = columns - 1 - last;
    return n > 0 ? n : 0;
}
