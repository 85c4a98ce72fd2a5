/*
 * Plays short stretches of a run with an assist stored and checks what the bunny does differently,
 * in two tests also against a run without it. The first three tests boot the play fixture with
 * stored values, act through keys or the controller's methods, and read the result from
 * PlayerController's static run state, the controller's flags and the distance covered. The last
 * test needs no run: it writes to the store, calls Assist::Load and looks at what the settings
 * then report. Stored values have to be in place before the boot or the load that reads them.
 */
#include "game/data/Assist.h"
#include "game/data/SaveKeys.h"
#include "game/ui/Shake.h"
#include <functional>

#include "platform/core/Log.h"
#include "platform/render/Sprite.h"
#include "tests/game/play/PlayFixture.h"

namespace {

using mdtest::PlayFixture;
using plat::Key;

class Assists : public PlayFixture {
 protected:
  // Boots with the given assists stored (the character reads them at its start).
  void BootWith(std::vector<std::pair<std::string, int>> prefs) {
    Boot(std::move(prefs));
    Seconds(0.5f);  // settle on the ground
    ASSERT_TRUE(pc->isGround);
  }
  // Returns the distance covered along x. Thirty frames last half a second, so 2.5 units means
  // five a second and 5 units means ten.
  float Run(int frames) {
    const float x0 = bunny->position().x;
    Frames(frames);
    return bunny->position().x - x0;
  }
  void Tap(plat::Key k) {
    Key(k, true);
    Key(k, false);
  }
};

TEST_F(Assists, PracticeNeverEndsInTheGameOverPanel) {
  BootWith({{SaveKeys::kPractice, 1}});
  PlayerController::start = true;
  for (int death = 1; death <= 5; ++death) {
    SCOPED_TRACE(death);
    PutOn("Dead");
    EXPECT_TRUE(PlayerController::isDie);
    // Starting from three lives, deaths 1 to 5 leave 2, 1, 1, 1 and 1: practice stops the count at
    // one, so the panel for zero lives has no cause to open.
    EXPECT_EQ(PlayerController::life, std::max(1, 3 - death)) << "the last life is kept";
    EXPECT_FALSE(Active("Canvas/FinishGame"));
    Seconds(1.2f);  // the continue
    EXPECT_FALSE(PlayerController::isDie);
    EXPECT_FALSE(Active("Canvas/FinishGame"));
    Seconds(0.6f);  // back to mortal, off the hazard
  }
  // Without it the third death is the end.
  BootWith({});
  PlayerController::start = true;
  for (int death = 1; death <= 3; ++death) {
    PutOn("Dead");
    Seconds(1.8f);
  }
  EXPECT_EQ(PlayerController::life, 0);
  EXPECT_TRUE(Active("Canvas/FinishGame/LoseGame"));
}

// A tap of the key, and of the pad's sprint (which reaches the game as the
// same key: tests/game/controller_play_test.cpp), starts sprinting and the
// next stops it; the on-screen button's press does the same and its release
// nothing.
TEST_F(Assists, SprintAsAToggleOnTheKeyAndTheButton) {
  BootWith({{SaveKeys::kSprintToggle, 1}});
  Tap(Key::D);
  EXPECT_TRUE(PlayerController::start);
  EXPECT_TRUE(pc->isFast) << "a tap sprints";
  EXPECT_NEAR(Run(30), 5, 0.05) << "sprinting with nothing held";
  Tap(Key::D);
  EXPECT_FALSE(pc->isFast);
  EXPECT_NEAR(Run(30), 2.5, 0.05) << "the next tap runs at five again";

  // The second tap left the sprint off, so this press turns it on and the release must not undo
  // it; the press after that turns it off.
  pc->StartSprint();
  pc->StopSprint();
  EXPECT_TRUE(pc->isFast) << "the button's release keeps the sprint";
  pc->StartSprint();
  EXPECT_FALSE(pc->isFast);

  // Off, holding is what sprints.
  BootWith({});
  Tap(Key::D);
  EXPECT_FALSE(pc->isFast);
  pc->StartSprint();
  pc->StopSprint();
  EXPECT_FALSE(pc->isFast);
}

// A tap on the open screen: tests/game/controller_play_test.cpp, on the real HUD.
TEST_F(Assists, OneButtonWalksAndJumpsOnAnyKey) {
  BootWith({{SaveKeys::kOneButton, 1}});
  EXPECT_TRUE(PlayerController::start) << "the run sets off by itself";
  EXPECT_NEAR(Run(30), 2.5, 0.05) << "walking";
  Tap(Key::D);
  EXPECT_FALSE(pc->isFast) << "nothing sprints";

  struct Case {
    const char* name;
    std::function<void()> press;
    bool jumps;
  };
  const std::vector<Case> cases = {
      {"K", [&] { Tap(Key::K); }, true},
      {"Space", [&] { Tap(Key::Space); }, true},
      {"Escape pauses only", [&] { Tap(Key::Escape); }, false},
      {"a power-up key", [&] { Tap(Key::Num2); }, false},
  };
  // The bunny walks on by itself, so each case is put back here to press its key from the same
  // spot.
  const plat::Vec3 from = bunny->position();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(from, false);
    Seconds(0.6f);
    ASSERT_TRUE(pc->isGround);
    // The Escape case leaves the game paused at time scale 0; without this the power-up case after
    // it would be checked in a stopped world.
    plat::Time::SetTimeScale(1);
    c.press();
    Frames(6);
    EXPECT_EQ(pc->_body->velocity().y > 1, c.jumps) << pc->_body->velocity().y;
  }
}

TEST(AssistSettings, StoredValuesAndTheirDefaults) {
  auto app = mdtest::MakeApp(MD_TEST_DATA "/core");
  Assist::Load();
  EXPECT_EQ(Assist::SpeedPercent(), 100);
  EXPECT_FALSE(Assist::AnyOn()) << "every assist starts off";
  for (int s : {90, 80, 70, 100}) {
    Assist::NextSpeed();
    EXPECT_EQ(Assist::SpeedPercent(), s);
    EXPECT_EQ(app->prefs().Read(SaveKeys::kGameSpeed), s);
  }
  app->prefs().Write(SaveKeys::kGameSpeed, 75);
  plat::Log::ClearCapture();
  Assist::Load();
  EXPECT_EQ(Assist::SpeedPercent(), 100) << "not one of the speeds";
  EXPECT_TRUE(plat::Log::Contains("Stored game speed 75 is none of 100, 90, 80, 70; playing at 100"));
  // One key at a time is set and then put back to 0, so AnyOn can be true only through the key
  // under test.
  for (const char* key : {SaveKeys::kPractice, SaveKeys::kSprintToggle, SaveKeys::kOneButton}) {
    app->prefs().Write(key, 1);
    Assist::Load();
    EXPECT_TRUE(Assist::AnyOn()) << key;
    app->prefs().Write(key, 0);
  }
  app->prefs().Write(SaveKeys::kReducedMotion, 1);
  Assist::Load();
  EXPECT_TRUE(Assist::ReducedMotion());
  EXPECT_FALSE(Assist::AnyOn()) << "a comfort setting makes no run easier";
  plat::SceneObject* lock = app->world().CreateObject("Lock");
  Shake::Start(lock);
  app->StepFrames(5);
  EXPECT_EQ(lock->Get<Shake>(), nullptr) << "reduced motion: a refusal does not shake";
  EXPECT_FLOAT_EQ(lock->localPosition().x, 0);
  app->prefs().Write(SaveKeys::kReducedMotion, 0);
  Assist::Load();
  Shake::Start(lock);
  app->StepFrames(5);
  EXPECT_NE(lock->localPosition().x, 0) << "else it does";
}

}  // namespace
