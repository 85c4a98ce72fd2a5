#pragma once
#include <cstdint>

namespace plat {

// The one random source of the game. Seeded from the command line (--seed) so
// headless runs, tests and bots repeat exactly.
class Random {
 public:
  static void Seed(uint64_t seed);
  // Uniform integer in [minInclusive, maxInclusive]; returns minInclusive when max < min.
  static int Range(int minInclusive, int maxInclusive);
  // Uniform float in [0, 1).
  static float Value();
};

}  // namespace plat
