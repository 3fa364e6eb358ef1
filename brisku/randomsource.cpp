/*
 * Draws uniform integers from one seeded engine; below(1) gives 0 without advancing it, and
 * processDefault hands its callers one shared source.
 */
#include "randomsource.h"

namespace brisku {

RandomSource::RandomSource(std::uint32_t seed)
    : engine(seed)
{
}

int RandomSource::below(int n)
{
    if (n <= 1)
        return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(engine);
}

void RandomSource::reseed(std::uint32_t seed)
{
    engine.seed(seed);
}

RandomSource &RandomSource::processDefault()
{
    static RandomSource source;
    return source;
}

} // namespace brisku
