#include "platform/core/Random.h"

#include <random>

namespace plat {
namespace {
std::mt19937_64& Engine() {
  static std::mt19937_64 e(0x5eed);
  return e;
}
}  // namespace

void Random::Seed(uint64_t seed) { Engine().seed(seed); }

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Own rejection sampling: standard distributions differ between libraries,
  // and a seeded run must give the same numbers everywhere.
  const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
  const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
  uint64_t v;
  do v = Engine()(); while (v >= limit);
  return int(int64_t(lo) + int64_t(v % span));
}

float Random::Value() { return float(Engine()() >> 40) / float(1ull << 24); }

}  // namespace plat
