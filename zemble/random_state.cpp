// The scripts' random generator and its seeding from an integer.
#include "zemble/random_state.h"

#include <cstdio>
#include <ctime>
#include <locale>
#include <sstream>
#include <string>

#include "zemble/debug.h"

namespace {

std::int64_t const kModulus = 2147483647;  // 2^31 - 1
std::int64_t const kMultiplier = 16807;
std::int64_t const kQuotient = 127773;   // kModulus / kMultiplier
std::int64_t const kRemainder = 2836;    // kModulus % kMultiplier

// One step of the minimal-standard generator by Schrage's method.
std::int64_t minimalStandardStep(std::int64_t s) {
  s = kMultiplier * (s % kQuotient) - kRemainder * (s / kQuotient);
  while (s <= 0) s += kModulus;
  return s;
}

// Boost's own integer seeding draws two 32-bit words per value and keeps 48 bits of
// them, and the generator keeps its values private. Its text form is the one public way
// to set exact values: the draw position, then each value times 2^48 (exact in a
// double), written with enough digits to read back the same double.
std::string stateText(std::int64_t s) {
  std::string text = std::to_string(RandomState::long_lag);
  char number[40];
  for (unsigned j = 0; j < RandomState::long_lag; ++j) {
    s = minimalStandardStep(s);
    double value = static_cast<double>(s - 1) / static_cast<double>(kModulus - 1);
    std::snprintf(number, sizeof number, " %.17g", value * 281474976710656.0);  // 2^48
    text += number;
  }
  return text;
}

}  // namespace

bool seedRandomState(RandomState& rng, std::int32_t seed) {
  std::int64_t s = seed % kModulus;
  if (s == 0) return false;
  std::istringstream in(stateText(s));
  in.imbue(std::locale::classic());
  in >> rng;
  CHECK(!in.fail());
  return true;
}

RandomState rngstate;

namespace {

// A clock reading that is a multiple of 2^31 - 1 leaves Boost's default seeding.
struct ClockSeeding {
  ClockSeeding() { seedRandomState(rngstate, static_cast<std::int32_t>(time(nullptr))); }
} const clock_seeding;

}  // namespace
