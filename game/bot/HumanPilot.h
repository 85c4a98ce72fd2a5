#pragma once
#include <cstdint>
#include <map>
#include <random>

#include "game/bot/RunPilot.h"

// A player's timing on top of the run model: it holds one speed (walking or
// sprinting), looks no further than the right edge of the screen, and, for
// the next obstacle, aims at the middle of the stretch of press times that
// get past it. The press lands off that aim by a Gaussian error (seeded), and
// never sooner than a reaction time after the obstacle came into view. A
// chosen press is kept, as a player commits to it.
class HumanPilot {
 public:
  struct Style {
    double timingMs = 50;    // standard deviation of a press around its aim
    bool sprint = false;
    int reactionFrames = 12; // 200 ms
  };

  // `tuning`: the jump the player's controls give.
  HumanPilot(Style style, uint64_t seed, RunPilot::Tuning tuning = {})
      : style_(style), rng_(seed), tuning_(tuning) {}

  // Whether to press A in `frame`; `viewRight` is the world x of the
  // screen's right edge.
  bool Decide(const RunPilot::Body& body, float viewRight, uint64_t frame);
  // A new life: the planned press and what was seen are forgotten.
  void NewLife() {
    pressAt_ = -1;
    seen_.clear();
  }
  // Another map.
  void Reset() {
    NewLife();
    model_.Reset();
  }
  bool sprint() const { return style_.sprint; }
  float speed() const { return style_.sprint ? tuning_.sprintSpeed : tuning_.runSpeed; }

 private:
  double Gaussian();

  Style style_;
  std::mt19937_64 rng_;
  RunPilot::Tuning tuning_;
  RunPilot model_{tuning_};
  int64_t pressAt_ = -1;                 // the frame of the planned press; -1: none
  std::map<int64_t, uint64_t> seen_;     // hazard (left edge, in 1/20 units) -> frame first in view
};
