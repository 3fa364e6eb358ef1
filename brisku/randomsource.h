#pragma once

#include <cstdint>
#include <random>

namespace brisku {

// Uniform random numbers for the simulator: buddy draws, switching intervals
// and message drops. A fixed default seed makes every start of the program
// replay the same network and the same switching pattern.
class RandomSource
{
public:
    static constexpr std::uint32_t DefaultSeed = 1;

    explicit RandomSource(std::uint32_t seed = DefaultSeed);

    // A value in 0 .. n - 1; 0 when n is not positive.
    int below(int n);

    void reseed(std::uint32_t seed);

    // The source the program uses when nobody hands one in.
    static RandomSource &processDefault();

private:
    std::mt19937 engine;
};

} // namespace brisku
