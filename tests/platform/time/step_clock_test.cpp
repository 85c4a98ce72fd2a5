#include <gtest/gtest.h>

#include <vector>

#include "platform/time/StepClock.h"

namespace {

constexpr double kStep = plat::StepClock::kStep;

// Steps per display frame for a run of equal frames: the carry keeps the
// total steps equal to the time that passed, whatever the display's rate.
TEST(StepClock, StepsFollowRealTimeAtAnyFrameRate) {
  struct Case {
    const char* name;
    double frame;
    std::vector<int> steps;
  } cases[] = {
      {"60 Hz", 1.0 / 60, {1, 1, 1, 1, 1, 1}},
      {"45 Hz: one, one, two", 1.0 / 45, {1, 1, 2, 1, 1, 2}},
      {"120 Hz: every other frame", 1.0 / 120, {0, 1, 0, 1, 0, 1}},
      {"30 Hz", 1.0 / 30, {2, 2, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::StepClock clock;
    std::vector<int> got;
    // A hair over the nominal time, as a real clock never lands on the step exactly.
    for (size_t i = 0; i < c.steps.size(); ++i) got.push_back(clock.Advance(c.frame + 1e-9));
    EXPECT_EQ(got, c.steps);
    EXPECT_GE(clock.alpha(), 0.0f);
    EXPECT_LT(clock.alpha(), 1.0f);
  }
}

TEST(StepClock, AlphaIsTheLeftoverFractionOfAStep) {
  plat::StepClock clock;
  EXPECT_EQ(clock.Advance(kStep * 0.25), 0);
  EXPECT_NEAR(clock.alpha(), 0.25, 1e-4);
  EXPECT_EQ(clock.Advance(kStep * 1.5), 1);
  EXPECT_NEAR(clock.alpha(), 0.75, 1e-4);
  EXPECT_EQ(clock.Advance(-1), 0) << "a clock that went back adds nothing";
  EXPECT_NEAR(clock.alpha(), 0.75, 1e-4);
}

TEST(StepClock, AStallRunsAtMostTheCapAndDropsTheRest) {
  plat::StepClock clock(8);
  EXPECT_EQ(clock.Advance(3.0), 8);
  EXPECT_FLOAT_EQ(clock.alpha(), 0);
  EXPECT_EQ(clock.Advance(kStep * 1.0001), 1) << "after the stall, steps follow real time again";
}

// The game-speed assist: each step stays 1/60 s of game time, so a slower
// pace means fewer steps per real second, in proportion, at any display rate;
// a pace change mid-way neither repeats nor drops a step.
TEST(StepClock, APaceBelowOneRunsThatShareOfTheSteps) {
  for (double pace : {1.0, 0.9, 0.8, 0.7}) {
    for (double hz : {60.0, 144.0, 45.0}) {
      SCOPED_TRACE(testing::Message() << pace << " at " << hz << " Hz");
      plat::StepClock clock;
      int steps = 0;
      const int frames = int(hz * 10);  // ten real seconds
      for (int i = 0; i < frames; ++i) steps += clock.Advance(1.0 / hz + 1e-9, pace);
      EXPECT_NEAR(steps, 600 * pace, 1) << "steps in ten real seconds";
    }
  }
  plat::StepClock clock;
  int steps = 0;
  for (int i = 0; i < 30; ++i) steps += clock.Advance(1.0 / 60 + 1e-9, 1.0);
  for (int i = 0; i < 30; ++i) steps += clock.Advance(1.0 / 60 + 1e-9, 0.7);
  EXPECT_EQ(steps, 30 + 21);
  EXPECT_EQ(clock.Advance(1.0, 0), 0) << "a stopped pace adds nothing";
}

}  // namespace
