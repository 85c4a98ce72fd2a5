/*
 * Collects paced real time in a carry and pays it out in whole steps, at most maxSteps_ per call.
 */
#include "platform/time/StepClock.h"

#include <cmath>

namespace plat {

int StepClock::Advance(double realSeconds, double pace) {
  if (realSeconds > 0 && pace > 0) carry_ += realSeconds * pace;
  int steps = int(std::floor(carry_ / kStep));
  if (steps > maxSteps_) {
    steps = maxSteps_;
    // The fraction goes with the backlog, so alpha() restarts at 0.
    carry_ = 0;
  } else {
    carry_ -= steps * kStep;
    if (carry_ < 0) carry_ = 0;  // rounding
  }
  return steps;
}

}  // namespace plat
