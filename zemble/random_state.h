// The scripts' random generator, one for the whole process: it lives outside every Lua
// state, so its sequence goes on across restarts of the state.
#pragma once

#include <cstdint>

#include <boost/random/lagged_fibonacci.hpp>

typedef boost::random::lagged_fibonacci_01<double, 48, 9689u, 5502u> RandomState;

// Seeded from the Unix time before main runs; reseeded only by math.randomseed.
extern RandomState rngstate;

// Replaces the whole state of `rng` with the values of the minimal-standard generator
// started at `seed` (one value (s - 1) / 2147483646 per slot) and sets it to refill on
// the next draw. A seed that is a multiple of 2147483647 cannot start that generator:
// then nothing changes and the result is false.
bool seedRandomState(RandomState& rng, std::int32_t seed);
