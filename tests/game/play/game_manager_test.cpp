/*
 * Drives the gameplay scene's manager through the life of a run: set-up, start animation, pause,
 * power-ups, death by falling, retry, next map and the way back to the menu. Much of what it
 * checks outlives a scene: PlayerController's static run flags, Menu1's selected level and map,
 * and the time scale. So several tests dirty those values first and then see which call clears
 * them and which leaves them to the next set-up. A scene change is only requested by the manager's
 * methods and takes place in the next app step, which is why checks stand both before and after
 * that step.
 */
#include <gtest/gtest.h>

#include "game/play/KillPlane.h"
#include "game/play/PlayerController.h"
#include "game/services/Controls.h"
#include "game/services/AudioManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/input/KeyMap.h"
#include "platform/physics/Collider.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIText.h"
#include "tests/support/GameplayApp.h"

namespace {

using mdtest::GameplayTest;
using PC = PlayerController;

class GameManagerTest : public GameplayTest {
 protected:
  // A run state left over from an earlier attempt.
  static void DirtyRunState() {
    // These fields are static, so a scene load alone does not reset them; the set-up has to.
    PC::start = PC::isDie = PC::finish = true;
    PC::currentPoint = 2;
  }
  // The press and the release get a step each, so the game sees the key go down in one frame and
  // up in another.
  void TapEscape() {
    plat::Input::QueueKey(plat::Key::Escape, true);
    app->Step();
    plat::Input::QueueKey(plat::Key::Escape, false);
    app->Step();
  }
  // After a requested load has happened: the new scene's manager.
  GameManager* Reloaded() {
    // The load happens in this step and the old scene's manager goes with it, so callers must
    // replace their gm with the returned one.
    app->Step();
    return app->world().FindFirst<GameManager>();
  }
};

TEST_F(GameManagerTest, SetUpPreparesTheSelectedMap) {
  // The content's name is Map, the level's digit and the map's digit, both counted from zero:
  // level 2 with map 9 gives Map29.
  const struct { int level, map; const char* content; } cases[] = {{0, 1, "Map01"}, {1, 0, "Map10"}, {2, 9, "Map29"}};
  for (auto c : cases) {
    Options o;
    o.level = c.level;
    o.map = c.map;
    o.prefs = {{"itemCheckPoint", 2}, {"itemFlash", 3}, {"itemMagnet", 4}, {"itemRespawn", 5}};
    Open(o);
    plat::SceneObject* map = FieldObject(gm, "map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->name(), c.content);
    EXPECT_EQ(map->position(), plat::Vec3(-7, -1.23f, 100));
    AudioManager* audio = AudioManager::audioManager;
    EXPECT_EQ(audio->audioMan->clip(), audio->gameBg[c.level]);
    EXPECT_TRUE(audio->audioMan->isPlaying());
    EXPECT_TRUE(audio->audioMan->loop());
    EXPECT_EQ(gm->anim->currentState(), "startgame");
    EXPECT_EQ(GameManager::_gameManager, gm);
    EXPECT_EQ(gm->itemCheckPoint, 2);
    EXPECT_EQ(gm->itemFlash, 3);
    EXPECT_EQ(gm->itemMagnet, 4);
    EXPECT_EQ(hud->itemCheckPoint->text, "2");
    EXPECT_EQ(hud->itemFlash->text, "3");
    EXPECT_EQ(hud->itemMagnet->text, "4");
    EXPECT_EQ(hud->itemRespawn->text, "") << "only the respawn writes it";
  }
}

// The end-of-map panel stopped time; the reloaded scene's set-up restarts it
// and clears what the last attempt left.
TEST_F(GameManagerTest, SetUpClearsTheRunStateAndRestartsTime) {
  Open(0, 1);
  DirtyRunState();
  plat::Time::SetTimeScale(0);
  // Next does nothing when life is negative, so the test gives it a full count.
  PC::life = 3;
  gm->Next();
  gm = Reloaded();
  ASSERT_NE(gm, nullptr);
  EXPECT_FALSE(PC::start || PC::isDie || PC::finish);
  // Next does not touch currentPoint, so a zero here comes from the new scene's set-up.
  EXPECT_EQ(PC::currentPoint, 0);
  EXPECT_EQ(plat::Time::timeScale(), 1);
}

// Falling below the kill plane is a death, as on a hazard: the plane is the
// map's own data when it has it (the shipped maps), else it lies well under
// its lowest collider (the fixture's hand-made maps).
TEST_F(GameManagerTest, FallingBelowTheKillPlaneKills) {
  for (bool shipped : {true, false}) {
    SCOPED_TRACE(shipped ? "shipped map" : "fixture map");
    Options o;
    if (shipped) o.assets = MD_SOURCE_ASSETS;
    Open(o);
    plat::SceneObject* map = FieldObject(gm, "map");
    ASSERT_NE(map, nullptr);
    if (KillPlane* plane = map->Get<KillPlane>()) {
      EXPECT_TRUE(shipped);
      // The plane's height is relative to the map: on a map placed at y -1.23, a height of -10
      // would put it at -11.23.
      EXPECT_FLOAT_EQ(gm->KillPlaneY(), map->position().y + plane->height);
    } else {
      EXPECT_FALSE(shipped);
    }
    // Visits the map and everything under it, using a vector as a stack, to show that no object
    // with a collider sits at or below the plane.
    std::vector<plat::SceneObject*> open{map};
    while (!open.empty()) {
      plat::SceneObject* n = open.back();
      open.pop_back();
      if (n->Get<plat::Collider>()) {
        EXPECT_LT(gm->KillPlaneY(), n->position().y) << n->Path();
      }
      for (plat::SceneObject* c : n->children()) open.push_back(c);
    }
    if (!shipped) continue;  // the fixture's bunny is not set up for a run
    Seconds(4);  // past the start animation
    ASSERT_EQ(PC::life, 3);
    plat::SceneObject* bunny = Find("Bunny");
    bunny->SetPosition({bunny->position().x, gm->KillPlaneY() - 0.5f, 0});
    app->Step();
    EXPECT_EQ(PC::life, 2);
    EXPECT_TRUE(PC::isDie);
  }
}

TEST_F(GameManagerTest, MissingMapContentStopsTheSetUp) {
  Options o;
  o.level = 1;
  o.map = 5;  // no template "15"
  o.prefs = {{"itemFlash", 3}};
  // Runs before the scene loads, so the leftovers are there when the set-up starts and an early
  // stop shows as values left unchanged.
  o.beforeLoad = [] {
    DirtyRunState();
    plat::Time::SetTimeScale(0.5f);
  };
  Open(o);
  EXPECT_TRUE(plat::Log::Contains("Could not load asset 15: no file resources/15.object.json"));
  EXPECT_EQ(FieldObject(gm, "map"), nullptr);
  EXPECT_FALSE(AudioManager::audioManager->audioMan->isPlaying());
  // The static pointer is still null after a set-up that stops here, so code reading it cannot
  // count on a manager.
  EXPECT_EQ(GameManager::_gameManager, nullptr);
  EXPECT_EQ(hud->itemFlash->text, "");
  EXPECT_TRUE(PC::start) << "the run state is not cleared";
  EXPECT_EQ(plat::Time::timeScale(), 0.5f);
}

TEST_F(GameManagerTest, StartAnimationEndsTheStartSequence) {
  Open(0, 1);
  EXPECT_TRUE(Active("Canvas/Ready"));
  plat::Time::SetTimeScale(0.5f);
  Seconds(4.1f);  // the 2 s clip at half speed
  EXPECT_EQ(plat::Time::timeScale(), 1);
  // The animator is switched off once the start clip ends; HelpGame has to switch it on again
  // before its own clip can play.
  EXPECT_FALSE(gm->anim->enabled());
  EXPECT_FALSE(Active("Canvas/Ready"));
  EXPECT_FALSE(Active("Canvas/Go"));
  EXPECT_FALSE(PC::start) << "the run waits for the player";

  gm->HelpGame();
  EXPECT_TRUE(gm->anim->enabled());
  EXPECT_EQ(gm->anim->currentState(), "helpenter");
  EXPECT_TRUE(Active("Canvas/Help"));
  EXPECT_EQ(plat::Time::timeScale(), 0) << "help holds the run";
  gm->CloseHelp();
  EXPECT_EQ(gm->anim->currentState(), "helpexit");
  EXPECT_TRUE(Active("Canvas/Help")) << "hiding the panel is the animation's business";
  // This scene's exit clip does not hide it: as the real one does at its end.
  app->world().FindPath("Canvas/Help")->SetActive(false);
  app->Step();
  EXPECT_EQ(plat::Time::timeScale(), 1) << "a bunny standing still comes back at once";
}

// Escape is the back key: it pauses and resumes, but not on the end-of-map panel.
TEST_F(GameManagerTest, EscapePausesAndResumes) {
  Open(0, 1);
  TapEscape();
  EXPECT_TRUE(Active("Canvas/Pause"));
  EXPECT_EQ(plat::Time::timeScale(), 0);
  TapEscape();
  EXPECT_FALSE(Active("Canvas/Pause"));
  EXPECT_EQ(plat::Time::timeScale(), 1);

  // The panel is opened by hand, without stopping time, so a time scale of 1 below shows that
  // Escape did not pause.
  hud->finishGame->SetActive(true);
  TapEscape();
  EXPECT_FALSE(Active("Canvas/Pause"));
  EXPECT_EQ(plat::Time::timeScale(), 1);
}

TEST_F(GameManagerTest, LosingTheForegroundPausesARunInProgress) {
  Open(0, 1);
  app->NotifyPause(true);
  EXPECT_FALSE(Active("Canvas/Pause")) << "no run yet";

  PC::start = true;
  app->NotifyPause(true);
  EXPECT_TRUE(Active("Canvas/Pause"));
  EXPECT_EQ(plat::Time::timeScale(), 0);
  app->NotifyPause(false);
  EXPECT_TRUE(Active("Canvas/Pause")) << "coming back waits for the player";
  gm->ResumeGame();

  PC::isDie = true;
  app->NotifyPause(true);
  EXPECT_FALSE(Active("Canvas/Pause")) << "dying is not running";

  // A manager that is gone no longer listens.
  PC::isDie = false;
  gm->BackToMenu();
  app->Step();
  ASSERT_EQ(app->world().activeSceneName(), "Mainmenu");
  // The flag is set as for a run in progress, so a manager still listening would stop time here.
  PC::start = true;
  app->NotifyPause(true);
  EXPECT_EQ(plat::Time::timeScale(), 1);
}

// A desktop window switch pauses the run like going out of sight does.
TEST_F(GameManagerTest, LosingTheFocusPausesARunInProgress) {
  Open(0, 1);
  PC::start = true;
  app->NotifyFocus(false);
  EXPECT_TRUE(Active("Canvas/Pause"));
  app->NotifyFocus(true);
  EXPECT_TRUE(Active("Canvas/Pause")) << "coming back waits for the player";
  // Called while paused: BackToMenu sets the time scale back to 1 itself, and the last check
  // relies on that.
  gm->BackToMenu();
  app->Step();
  PC::start = true;
  app->NotifyFocus(false);
  EXPECT_EQ(plat::Time::timeScale(), 1) << "a manager that is gone no longer listens";
}

// The keyboard's power-up keys do what the HUD buttons do, and P pauses,
// through the default bindings the keyboard goes through.
TEST_F(GameManagerTest, PowerUpKeysAndThePauseKey) {
  Open(0, 1, {{"itemFlash", 1}, {"itemMagnet", 1}});
  PC::start = true;  // power-ups are spent running
  // Sets up the bindings that FromKeyboard goes through; TapEscape goes around them by queuing the
  // key directly.
  Controls::Apply();
  auto tap = [&](plat::Key k) {
    plat::KeyMap::FromKeyboard(k, true);
    app->Step();
    plat::KeyMap::FromKeyboard(k, false);
    app->Step();
  };
  tap(plat::Key::Num1);
  EXPECT_TRUE(gm->useFlash);
  EXPECT_EQ(Pref("itemFlash"), 0);
  tap(plat::Key::P);
  EXPECT_TRUE(Active("Canvas/Pause"));
  tap(plat::Key::Num2);
  EXPECT_FALSE(gm->useMagnet) << "no power-up while paused";
  tap(plat::Key::P);
  EXPECT_FALSE(Active("Canvas/Pause"));
  // The one magnet in stock is still there to spend, so the press during the pause cost nothing.
  tap(plat::Key::Num2);
  EXPECT_TRUE(gm->useMagnet);
  EXPECT_EQ(Pref("itemMagnet"), 0);
}

TEST_F(GameManagerTest, RetryWhilePausedRestartsTheSameMap) {
  Open(0, 1);
  PC::currentPoint = 2;
  PC::start = true;
  gm->PauseGame();
  ASSERT_EQ(plat::Time::timeScale(), 0);
  // Marks this manager, so that a zero after the reload proves another one took its place.
  gm->cup = 3;
  gm->Retry();
  EXPECT_FALSE(Active("Canvas/Pause"));
  EXPECT_EQ(plat::Time::timeScale(), 1);
  // Retry clears the check point itself, before the reload; Next leaves that to the set-up.
  EXPECT_EQ(PC::currentPoint, 0);
  EXPECT_FALSE(PC::start);
  gm = Reloaded();
  EXPECT_EQ(gm->cup, 0) << "a new manager";
  EXPECT_EQ(app->world().activeSceneIndex(), 1);
  EXPECT_EQ(FieldObject(gm, "map")->name(), "Map01");
}

TEST_F(GameManagerTest, NextAdvancesMapsAndLevels) {
  struct Case {
    int level, map;
    int newLevel, newMap;
    const char* scene;
  };
  // Ten maps make a level and there are three levels: after map 9 comes map 0 of the next level,
  // and after 2/9 the selection becomes 3/0, which leads to the menu.
  const Case cases[] = {
      {0, 0, 0, 1, "Gameplay"},
      {0, 9, 1, 0, "Gameplay"},
      {2, 9, 3, 0, "Mainmenu"},
  };
  for (const Case& c : cases) {
    Open(c.level, c.map);
    PC::life = 2;
    PC::currentPoint = 1;
    PC::start = PC::finish = true;
    plat::Time::SetTimeScale(0);  // the win banner settled
    plat::Log::ClearCapture();
    gm->Next();
    const std::string where = std::to_string(c.level) + "/" + std::to_string(c.map);
    EXPECT_EQ(Menu1::selectedLevel, c.newLevel) << where;
    EXPECT_EQ(Menu1::selectedMap, c.newMap) << where;
    EXPECT_EQ(plat::Log::Captured(), (std::vector<std::string>{"LEVEL " + std::to_string(c.newLevel),
                                                               "MAP " + std::to_string(c.newMap)}))
        << where;
    EXPECT_FALSE(PC::start || PC::finish) << where;
    EXPECT_EQ(PC::currentPoint, 1) << "left to the next set-up";
    // Between maps the time stays stopped until the new set-up starts it; on the way to the menu
    // Next restarts it at once.
    EXPECT_EQ(plat::Time::timeScale(), c.newLevel < 3 ? 0 : 1) << where;
    app->Step();
    EXPECT_EQ(app->world().activeSceneName(), c.scene) << where;
    EXPECT_EQ(plat::Time::timeScale(), 1) << where;
  }
  EXPECT_EQ(Menu1::selectedLevel, 3) << "the selection keeps level 3";
}

TEST_F(GameManagerTest, NextDoesNothingForANegativeLife) {
  Open(0, 1);
  PC::life = -1;
  gm->Next();
  // A load requested by mistake would happen in this step and replace the manager.
  app->Step();
  EXPECT_EQ(Menu1::selectedMap, 1);
  EXPECT_EQ(app->world().FindFirst<GameManager>(), gm);
}

TEST_F(GameManagerTest, LeavingForTheMenu) {
  Open(0, 1);
  gm->PauseGame();
  gm->Shop();
  EXPECT_EQ(Menu1::shopFrom, 1);
  EXPECT_TRUE(GameManager::loadShopFromGamePlay);
  EXPECT_EQ(plat::Time::timeScale(), 0) << "the menu restores time itself";
  app->Step();
  EXPECT_EQ(app->world().activeSceneName(), "Mainmenu");

  Open(0, 1);
  DirtyRunState();
  gm->PauseGame();
  // Unlike Shop, which leaves time stopped, BackToMenu restarts it before the menu has loaded and
  // clears the run state too.
  gm->BackToMenu();
  EXPECT_FALSE(PC::start || PC::isDie || PC::finish);
  EXPECT_EQ(PC::currentPoint, 0);
  EXPECT_EQ(plat::Time::timeScale(), 1);
  app->Step();
  EXPECT_EQ(app->world().activeSceneName(), "Mainmenu");
}

}  // namespace
