/*
 * Checks that routines, delayed calls and tweens run on scaled game time, and that the easing
 * curves pass through known values. The fixture builds an app with one object that carries a
 * Waiter; the tests start work on it, step frames of 1/60 s and read its counters. The time scale
 * is global, so a test here that stops it sets it back to 1 before going on.
 */
#include <gtest/gtest.h>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Tween.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "tests/support/TestApp.h"

namespace {

// Delayed calls and tween completions reach it by name, so the strings registered in Reflect must
// match those the tests pass.
class Waiter : public plat::Behaviour {
 public:
  std::vector<std::string> steps;
  int done = 0;
  int ticks = 0;
  static void Reflect(plat::ClassBuilder<Waiter>& c) {
    c.Op("Done", &Waiter::Done).Op("Tick", &Waiter::Tick);
  }
  // The size of steps tells how far the routine got: 1 during the first wait, 2 during the second,
  // 3 at the end.
  plat::Routine WaitOneSecond() {
    steps.push_back("begin");
    co_await plat::WaitSeconds{1.0f};
    steps.push_back("after 1s");
    co_await plat::WaitSeconds{1.0f};
    steps.push_back("after 2s");
  }
  void Done() { ++done; }
  void Tick() { ++ticks; }
};
PLAT_REGISTER(Waiter);

class TimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = mdtest::MakeApp(MD_TEST_DATA "/core");
    obj = app->world().CreateObject("W");
    w = obj->Add<Waiter>();
  }
  std::unique_ptr<plat::App> app;
  plat::SceneObject* obj = nullptr;
  Waiter* w = nullptr;
};

TEST_F(TimeTest, RoutineWaitsGameTimeAndStandsStillAtScaleZero) {
  w->StartRoutine(w->WaitOneSecond());
  EXPECT_EQ(w->steps, (std::vector<std::string>{"begin"})) << "runs at once up to its first wait";
  app->StepFrames(30);
  plat::Time::SetTimeScale(0);
  app->StepFrames(600);
  EXPECT_EQ(w->steps.size(), 1u) << "ten paused seconds must not count";
  plat::Time::SetTimeScale(1);
  // 30 + 29 frames of running time stay just short of one second and the 2 after them pass it,
  // which keeps both checks a frame clear of the boundary.
  app->StepFrames(29);
  EXPECT_EQ(w->steps.size(), 1u);
  app->StepFrames(2);
  EXPECT_EQ(w->steps.size(), 2u);
}

TEST_F(TimeTest, RoutineEndsWithItsOwner) {
  w->StartRoutine(w->WaitOneSecond());
  plat::Destroy(obj);
  app->StepFrames(200);
  EXPECT_TRUE(plat::Scheduler::Get().RoutineCount(w) == 0);
}

TEST_F(TimeTest, DelayedAndRepeatingCallsFollowGameTime) {
  w->CallLater("Done", 0.5f);
  w->CallRepeating("Tick", 0, 0.25f);
  app->Step();
  EXPECT_EQ(w->ticks, 1) << "a repeating call with no delay runs in the first frame";
  app->StepFrames(29);  // game time 0.5: calls at 0, 0.25 and 0.5
  EXPECT_EQ(w->done, 1);
  EXPECT_EQ(w->ticks, 3);
  plat::Time::SetTimeScale(0);
  app->StepFrames(120);
  EXPECT_EQ(w->ticks, 3);
  plat::Time::SetTimeScale(1);
  app->StepFrames(60);  // up to 1.5: 0.75, 1, 1.25, 1.5
  EXPECT_EQ(w->done, 1);
  EXPECT_EQ(w->ticks, 7);
  // A tiny interval runs at most once a frame.
  w->CancelCalls("Tick");
  // A frame spans some sixteen of these intervals, yet ten frames give ten ticks. The 0.25 s
  // repeat had to be cancelled first, as it feeds the same counter.
  w->CallRepeating("Tick", 0, 0.001f);
  int before = w->ticks;
  app->StepFrames(10);
  EXPECT_EQ(w->ticks, before + 10);
}

TEST_F(TimeTest, TweenMovesOnGameTimeAndCompletesOnce) {
  ASSERT_TRUE(plat::Tweens::MoveTo(obj, {0, -5.7f, 90}, 1.0f, plat::Ease::Linear, obj, "Done"));
  app->StepFrames(30);
  EXPECT_NEAR(obj->position().y, -2.85f, 0.01f);
  plat::Time::SetTimeScale(0);
  app->StepFrames(100);
  EXPECT_NEAR(obj->position().y, -2.85f, 0.01f);
  EXPECT_EQ(w->done, 0);
  plat::Time::SetTimeScale(1);
  // 30 + 40 running frames pass the 60 the tween needs; the end position is then compared exactly,
  // so the tween must land on its target and not merely near it.
  app->StepFrames(40);
  EXPECT_EQ(obj->position(), plat::Vec3(0, -5.7f, 90));
  EXPECT_EQ(w->done, 1);
  app->StepFrames(60);
  EXPECT_EQ(w->done, 1);
}

TEST_F(TimeTest, IdenticalTweenIsDroppedAndDifferentOneReplaces) {
  auto& tw = plat::Tweens::Get();
  EXPECT_TRUE(plat::Tweens::ScaleTo(obj, {1, 1, 1}, 1, plat::Ease::EaseOutBounce, obj, "Done"));
  // The scale changes between the two requests, and the second is still refused: what counts is
  // that the same tween is already running, not where the object stands.
  obj->SetLocalScale({0, 0, 0});
  EXPECT_FALSE(plat::Tweens::ScaleTo(obj, {1, 1, 1}, 1, plat::Ease::EaseOutBounce, obj, "Done"));
  EXPECT_EQ(tw.count(), 1u);
  app->StepFrames(70);
  EXPECT_EQ(w->done, 1) << "the second request must not complete a second time";

  EXPECT_TRUE(plat::Tweens::MoveTo(obj, {5, 0, 0}, 1, plat::Ease::Linear, obj, "Done"));
  app->StepFrames(10);
  EXPECT_TRUE(plat::Tweens::MoveTo(obj, {-5, 0, 0}, 1, plat::Ease::Linear, obj, "Tick"));
  EXPECT_EQ(tw.count(), 1u);
  app->StepFrames(70);
  EXPECT_EQ(obj->position(), plat::Vec3(-5, 0, 0));
  EXPECT_EQ(w->done, 1) << "the replaced tween never completes";
  EXPECT_EQ(w->ticks, 1);
  // Different kinds run side by side.
  plat::Tweens::MoveTo(obj, {0, 0, 0}, 1, plat::Ease::Linear);
  plat::Tweens::RotateTo(obj, {0, 0, -28}, 1, plat::Ease::Linear);
  EXPECT_EQ(tw.count(), 2u);
}

TEST(EaseTest, BounceCurveKeyPoints) {
  // 1 / 2.75 is about 0.364, where the curve first touches 1; 0.2 lies before that touch and 0.5
  // after it, in the next bounce.
  struct Case { float t, v; } cases[] = {{0, 0}, {1, 1}, {1 / 2.75f, 1}, {0.5f, 0.765625f}, {0.2f, 0.3025f}};
  for (auto c : cases) EXPECT_NEAR(plat::ApplyEase(plat::Ease::EaseOutBounce, c.t), c.v, 1e-4) << c.t;
  EXPECT_FLOAT_EQ(plat::ApplyEase(plat::Ease::Linear, 0.3f), 0.3f);
  // The menus' ease-out: fast, then slowing, never past the end.
  float last = 0;
  for (int i = 1; i <= 20; ++i) {
    const float v = plat::ApplyEase(plat::Ease::EaseOut, i / 20.0f);
    EXPECT_GT(v, last) << i;
    EXPECT_LE(v, 1.0f) << i;
    last = v;
  }
  // 1 - 0.5 cubed is 0.875; a quadratic curve would give 0.75 here.
  EXPECT_NEAR(plat::ApplyEase(plat::Ease::EaseOut, 0.5f), 0.875f, 1e-6);
  EXPECT_FLOAT_EQ(last, 1.0f);
}

}  // namespace
