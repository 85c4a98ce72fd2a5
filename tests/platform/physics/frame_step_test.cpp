#include <gtest/gtest.h>

#include <string>

#include "platform/app/App.h"
#include "platform/physics/PhysicsSystem.h"
#include "tests/support/TestApp.h"

namespace {

// A physics step of 1/60 s (the game's) against frame times as a 60 Hz
// display with vsync delivers them: never exactly 1/60.
TEST(PhysicsFrameStep, JitteredSixtyHertzFramesTakeOneStepEach) {
  auto app = mdtest::MakeApp(std::string(MD_TEST_DATA) + "/play");
  auto* physics = app->System<plat::PhysicsSystem>();
  ASSERT_NE(physics, nullptr);
  const float frames[] = {0.0160f, 0.0173f, 0.0165f, 0.0171f, 0.0158f, 0.0169f, 0.0162f, 0.0175f};
  for (int round = 0; round < 20; ++round)
    for (float dt : frames) {
      const uint64_t before = physics->stepCount();
      physics->Simulate(*app, dt);
      ASSERT_EQ(physics->stepCount(), before + 1) << "frame of " << dt << " s, round " << round;
    }
  // A dropped frame is two steps; frames far from a whole number of steps
  // still accumulate as they come.
  uint64_t before = physics->stepCount();
  physics->Simulate(*app, 0.0338f);
  EXPECT_EQ(physics->stepCount(), before + 2);
  before = physics->stepCount();
  for (int i = 0; i < 4; ++i) physics->Simulate(*app, 0.025f);  // 40 Hz: 6 steps in 0.1 s
  EXPECT_EQ(physics->stepCount(), before + 6);
}

}  // namespace
