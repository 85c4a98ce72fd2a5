#include "game/bot/HumanPilot.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kLatest = 60;  // presses considered up to 1 s ahead
// The model's stretch sits about a frame early against the game's: moving each
// press alone and replaying (tools/difficulty/press_windows.py) put the line 1-2
// frames early in its windows. A player who knows the map aims at the game's.
constexpr double kAimLate = 1.0;
}

double HumanPilot::Gaussian() {
  // Box-Muller on the generator's own bits, so every platform draws the same.
  constexpr double kTwoPi = 6.283185307179586;
  double u1 = (double(rng_() >> 11) + 1.0) * 0x1.0p-53;
  double u2 = double(rng_() >> 11) * 0x1.0p-53;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
}

bool HumanPilot::Decide(const RunPilot::Body& body, float viewRight, uint64_t frame) {
  if (pressAt_ >= 0) {
    if (int64_t(frame) < pressAt_) return false;
    pressAt_ = -1;
    return true;
  }
  RunPilot::Reach r = model_.JumpWindows(body, speed(), kLatest, viewRight);
  for (float x0 : r.hazards) seen_.emplace(int64_t(std::lround(x0 * 20)), frame);
  if (!r.fails) return false;
  // The first stretch of presses that get past; wait until it has closed
  // inside the look-ahead, so its middle is known.
  // The model works on 0.1-unit columns: a lone frame or two that fails
  // inside a stretch is its rounding, not the map, and does not split it.
  int first = -1, last = -1;
  for (int j = 0; j <= kLatest; ++j) {
    if (r.clears[size_t(j)]) {
      if (first < 0) first = j;
      last = j;
    } else if (first >= 0 && j - last > 2) {
      break;
    }
  }
  if (first < 0 || (last == kLatest && first > 0)) return false;
  // What it would fail on has been in view for a reaction time at least.
  uint64_t sighted = frame;
  for (float x0 : r.hazards) {
    if (x0 > r.failX + 1.0f || x0 < body.position.x - 1.0f) continue;
    auto it = seen_.find(int64_t(std::lround(x0 * 20)));
    if (it != seen_.end()) sighted = std::max(sighted, it->second);
  }
  double aim = (first + last) / 2.0 + kAimLate + Gaussian() * style_.timingMs * 60.0 / 1000.0;
  int64_t at = int64_t(frame) + int64_t(std::lround(aim));
  at = std::max({at, int64_t(frame), int64_t(sighted) + style_.reactionFrames});
  if (at == int64_t(frame)) return true;
  pressAt_ = at;
  return false;
}
