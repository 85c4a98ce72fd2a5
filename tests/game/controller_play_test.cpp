#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "game/data/Assist.h"
#include "game/menu/Menu1.h"
#include "game/play/GameManager.h"
#include "game/play/PlayerController.h"
#include "platform/app/App.h"
#include "platform/app/Driver.h"
#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "tests/support/VirtualPad.h"

namespace {

// Queues nothing: its presence alone makes a windowed app step exactly 1/60 s
// a frame, as a recorded run does, so distances per frame are exact.
class ExactFrames : public plat::Driver {};

// The shipped game in a real window on SDL's dummy video driver, played on
// a virtual pad that SDL's controller mapping knows: map 1 from its start.
class ControllerPlay : public ::testing::Test, protected mdtest::VirtualPad {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Open(MD_SOURCE_ASSETS, [](plat::App& a) { a.SetDriver(std::make_unique<ExactFrames>()); })) << error;

    Menu1::selectedLevel = 0;
    Menu1::selectedMap = 0;
    ASSERT_TRUE(app->LoadScene("Gameplay"));
    app->StepFrames(150);  // the start animation's countdown
    pc = app->world().FindFirst<PlayerController>();
    bunny = app->world().FindPath("Bunny");
    ASSERT_TRUE(pc && bunny && pc->_body);
    ASSERT_FLOAT_EQ(plat::Time::timeScale(), 1);
    for (const char* caption : {"GameManager/Ready", "GameManager/Go"}) {
      plat::SceneObject* c = app->world().FindPath(caption);
      ASSERT_TRUE(c && !c->activeInHierarchy()) << caption << " is over";
    }
    ASSERT_FALSE(PlayerController::start) << "the bunny waits for the player";
    ASSERT_TRUE(pc->isGround);
    ASSERT_NEAR(X(), -4, 0.05);
  }
  // How far the bunny runs in `frames` frames.
  float Run(int frames) {
    const float x0 = X();
    app->StepFrames(frames);
    return X() - x0;
  }
  float X() const { return bunny->position().x; }
  float Y() const { return bunny->position().y; }

  PlayerController* pc = nullptr;
  plat::SceneObject* bunny = nullptr;
};

TEST_F(ControllerPlay, HeldTriggerStartsTheRunAndSprintsLettingGoRunsOn) {
  EXPECT_NEAR(Run(30), 0, 1e-4) << "no run before the player asks";

  Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
  EXPECT_TRUE(PlayerController::start);
  EXPECT_TRUE(pc->isFast);
  EXPECT_NEAR(Run(15), 2.5, 0.05) << "sprint: 10 units a second";
  EXPECT_NEAR(Y(), -0.6, 0.1) << "on the ground all along";

  Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  EXPECT_FALSE(pc->isFast);
  EXPECT_TRUE(PlayerController::start) << "the run goes on without the trigger";
  EXPECT_NEAR(Run(15), 1.25, 0.05) << "run: 5 units a second";

  // A shoulder sprints as the trigger does (all of it on the flat before
  // the first hill, at x 10).
  Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
  EXPECT_NEAR(Run(15), 2.5, 0.05);
  Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
  EXPECT_NEAR(Run(15), 1.25, 0.05);
}

TEST_F(ControllerPlay, FaceButtonJumpsFromTheGroundOnly) {
  Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
  app->StepFrames(10);
  const float groundY = Y();

  Button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_FLOAT_EQ(pc->_body->velocity().y, 13.5f) << "the keyboard jump's velocity";
  Button(SDL_CONTROLLER_BUTTON_A, false);
  float top = Y();
  for (int i = 0; i < 20; ++i) {
    app->Step();
    top = std::max(top, Y());
  }
  EXPECT_GT(top - groundY, 2) << "13.5 up against gravity 40 climbs about 2.3";
  ASSERT_FALSE(pc->isGround);

  // A second press in the air does not jump again.
  const float vy = pc->_body->velocity().y;
  Button(SDL_CONTROLLER_BUTTON_B, true);
  EXPECT_LT(pc->_body->velocity().y, vy) << "gravity goes on; no new upward push";
  Button(SDL_CONTROLLER_BUTTON_B, false);

  app->StepFrames(40);
  ASSERT_TRUE(pc->isGround) << "landed";
  Button(SDL_CONTROLLER_BUTTON_B, true);  // the east button jumps too
  EXPECT_FLOAT_EQ(pc->_body->velocity().y, 13.5f);
  Button(SDL_CONTROLLER_BUTTON_B, false);
}

TEST_F(ControllerPlay, StartPausesTheRunAndStartAgainResumesIt) {
  Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);  // sprint, held throughout
  app->StepFrames(10);
  GameManager* gm = GameManager::_gameManager;
  ASSERT_NE(gm, nullptr);

  Button(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_FLOAT_EQ(plat::Time::timeScale(), 0);
  EXPECT_TRUE(gm->pausePanel->activeInHierarchy());
  Button(SDL_CONTROLLER_BUTTON_START, false);
  EXPECT_NEAR(Run(60), 0, 1e-4) << "the bunny stands still while paused";
  EXPECT_TRUE(pc->isFast) << "sprint is still held";

  Button(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_FALSE(gm->pausePanel->activeInHierarchy());
  EXPECT_TRUE(gm->Resuming()) << "back through the count";
  Button(SDL_CONTROLLER_BUTTON_START, false);
  EXPECT_NEAR(Run(89), 0, 1e-4) << "the count stands still";
  EXPECT_FLOAT_EQ(plat::Time::timeScale(), 1);
  EXPECT_NEAR(Run(30), 5, 0.05) << "and sprints on";
}

// The sprint-toggle assist on the pad and on the HUD's sprint button: each
// press flips the sprint, a release does nothing.
TEST_F(ControllerPlay, SprintAsAToggleOnThePadAndTheTouchButton) {
  plat::Prefs::SetInt("sprintToggle", 1);
  Assist::Load();
  Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
  EXPECT_TRUE(pc->isFast);
  EXPECT_NEAR(Run(15), 2.5, 0.05) << "sprinting with nothing held";
  Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
  EXPECT_FALSE(pc->isFast);
  EXPECT_NEAR(Run(15), 1.25, 0.05);

  auto at = app->ScreenPointOf(app->world().FindPath("Canvas/SprintButton"));
  ASSERT_TRUE(at);
  auto finger = [&](plat::InputEvent::Type t) {
    plat::Input::QueuePointer(t, at->x, at->y, 1);
    app->Step();
  };
  finger(plat::InputEvent::Type::PointerDown);
  finger(plat::InputEvent::Type::PointerUp);
  EXPECT_TRUE(pc->isFast) << "a tap on the button sprints";
  EXPECT_NEAR(Run(15), 2.5, 0.05);
  finger(plat::InputEvent::Type::PointerDown);
  finger(plat::InputEvent::Type::PointerUp);
  EXPECT_FALSE(pc->isFast);
}

// One-button mode on the real HUD: the sprint button goes, the run walks, a
// tap where no button is jumps (the on-screen jump), and a tap on a button
// does only what the button does.
TEST_F(ControllerPlay, OneButtonJumpsOnATapOfTheOpenScreen) {
  plat::SceneObject* sprint = app->world().FindPath("Canvas/SprintButton");
  plat::SceneObject* jump = app->world().FindPath("Canvas/JumpButton");
  plat::SceneObject* pause = app->world().FindPath("Canvas/Cups/Pause");
  ASSERT_TRUE(sprint && jump && pause);
  auto sprintAt = app->ScreenPointOf(sprint), jumpAt = app->ScreenPointOf(jump);
  ASSERT_TRUE(sprintAt && jumpAt);
  plat::Prefs::SetInt("oneButton", 1);
  ASSERT_TRUE(app->LoadScene("Gameplay"));
  app->StepFrames(150);
  pc = app->world().FindFirst<PlayerController>();
  bunny = app->world().FindPath("Bunny");
  ASSERT_TRUE(pc && bunny);
  EXPECT_FALSE(app->world().FindPath("Canvas/SprintButton")->activeInHierarchy()) << "hidden";
  EXPECT_TRUE(app->world().FindPath("Canvas/JumpButton")->activeInHierarchy());
  EXPECT_TRUE(PlayerController::start);
  EXPECT_NEAR(Run(15), 1.25, 0.05) << "walking";

  auto tap = [&](plat::Vec2 p) {
    plat::Input::QueuePointer(plat::InputEvent::Type::PointerDown, p.x, p.y, 1);
    app->Step();
    plat::Input::QueuePointer(plat::InputEvent::Type::PointerUp, p.x, p.y, 1);
    app->Step();
  };
  // Over the ground in the middle of the screen's lower half: no button there.
  const plat::Vec2 open{(sprintAt->x + jumpAt->x) / 2, sprintAt->y - 200};
  tap(open);
  EXPECT_GT(pc->_body->velocity().y, 5) << "the tap jumped";
  app->StepFrames(60);
  ASSERT_TRUE(pc->isGround);
  auto pauseAt = app->ScreenPointOf(app->world().FindPath("Canvas/Cups/Pause"));
  ASSERT_TRUE(pauseAt);
  tap(*pauseAt);
  EXPECT_TRUE(GameManager::_gameManager->pausePanel->activeInHierarchy());
  EXPECT_NEAR(pc->_body->velocity().y, 0, 0.5) << "the pause button only pauses";
}

}  // namespace
