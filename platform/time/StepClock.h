#pragma once

namespace plat {

// Turns the real time between display frames into whole fixed simulation
// steps. The part of a step left over carries into the next frame and is the
// fraction a frame draws between the last two steps at. After a stall (a
// debugger, a dragged window, a slow disk) at most `maxSteps` run, and the
// rest is dropped, so the game slows down for a moment instead of spiralling.
class StepClock {
 public:
  static constexpr double kStep = 1.0 / 60.0;

  explicit StepClock(int maxSteps = 8) : maxSteps_(maxSteps) {}
  // Adds `realSeconds` (negative counts as 0) and returns the steps due now.
  // At a pace below 1 the steps fall due that much slower: 0.7 runs 42 steps
  // a real second (the carry is kept in steps' worth of real time, so a pace
  // change never makes a step due twice or drops one).
  int Advance(double realSeconds, double pace = 1);
  // How far the frame is past the last step, 0..1 of a step.
  float alpha() const { return float(carry_ / kStep); }

 private:
  int maxSteps_;
  double carry_ = 0;
};

}  // namespace plat
