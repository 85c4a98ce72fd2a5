#include <gtest/gtest.h>

#include <functional>

#include "game/play/PlayerController.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"
#include "tests/support/GameplayApp.h"

namespace {

using mdtest::GameplayTest;
using PC = PlayerController;
using plat::Vec3;

class PowerUpsTest : public GameplayTest {
 protected:
  plat::SceneObject* Bunny() { return Find("Bunny"); }
  bool FlashOn() { return gm->useFlash && Active("Bunny/Flash"); }
  bool FlashOff() { return !gm->useFlash && !Active("Bunny/Flash"); }
  // Game time since the last Mark(), in whole frames.
  void Mark() { t_ = 0; }
  void Until(float t) {
    int frames = int((t - t_) * 60 + 0.5f);
    app->StepFrames(frames);
    t_ += frames / 60.0f;
  }
  // A press while the bunny runs (power-ups are not spent standing still);
  // the bunny itself is left where it stands.
  void Use(void (GameManager::*op)()) {
    const bool was = PC::start;
    PC::start = true;
    std::invoke(op, *gm);
    PC::start = was;
  }
  float t_ = 0;
};

TEST_F(PowerUpsTest, FlashSpendsOneAndLastsTenSeconds) {
  Open(0, 1, {{"itemFlash", 2}});
  Use(&GameManager::FlashItem);
  EXPECT_EQ(Pref("itemFlash"), 1);
  EXPECT_EQ(hud->itemFlash->text, "1");
  EXPECT_TRUE(FlashOn());
  Use(&GameManager::FlashItem);  // refused while on: nothing spent, no second timer
  EXPECT_EQ(Pref("itemFlash"), 1);
  EXPECT_EQ(plat::Scheduler::Get().RoutineCount(gm), 1u);
  Seconds(9.9f);
  EXPECT_TRUE(FlashOn());
  Seconds(0.2f);
  EXPECT_TRUE(FlashOff());
  Use(&GameManager::FlashItem);
  EXPECT_EQ(Pref("itemFlash"), 0);
  Seconds(10.1f);
  EXPECT_TRUE(FlashOff()) << "one timer per accepted press";
}

TEST_F(PowerUpsTest, RefusedWithoutStockAndNeverWritesTheStore) {
  Open(0, 1, {{"itemFlash", 0}});
  Use(&GameManager::FlashItem);
  Use(&GameManager::MagnetItem);
  EXPECT_FALSE(gm->useFlash || gm->useMagnet);
  EXPECT_EQ(Pref("itemFlash"), 0);
  EXPECT_FALSE(app->prefs().Has("itemMagnet"));
  EXPECT_FALSE(Active("Bunny/Flash"));
}

// A refused press says why, once: pressing on while the toast shows does not
// show it again. Nothing is spent.
TEST_F(PowerUpsTest, ARefusedPowerUpSaysWhyOnce) {
  struct Case {
    const char* what;
    int flash, magnet;
    bool running, magnetOn;
    void (GameManager::*op)();
    const char* why;
  };
  const Case cases[] = {
      {"no flash", 0, 1, true, false, &GameManager::FlashItem, "No flashes \u2014 get some in the shop"},
      {"no magnet", 1, 0, true, false, &GameManager::MagnetItem, "No magnets \u2014 get some in the shop"},
      {"standing at hold to run", 1, 1, false, false, &GameManager::MagnetItem, "Run first: the magnet lasts 10 s"},
      {"already on", 1, 1, true, true, &GameManager::MagnetItem, "The magnet is on already"},
      {"no skip", 1, 1, true, false, &GameManager::CheckPointItem, "No check point skips \u2014 get some in the shop"},
  };
  for (const Case& c : cases) {
    Open(0, 1, {{"itemFlash", c.flash}, {"itemMagnet", c.magnet}});
    PC::start = c.running;
    gm->useMagnet = c.magnetOn;
    plat::Toast::Clear();
    std::invoke(c.op, *gm);
    EXPECT_EQ(plat::Toast::current(), c.why) << c.what;
    const float left = plat::Toast::remaining();
    app->StepFrames(30);
    std::invoke(c.op, *gm);
    EXPECT_LT(plat::Toast::remaining(), left - 0.4f) << c.what << ": shown again";
    EXPECT_EQ(Pref("itemFlash"), c.flash) << c.what;
    EXPECT_EQ(Pref("itemMagnet"), c.magnet) << c.what;
    EXPECT_EQ(PC::start, c.running) << c.what << ": a refusal leaves the run alone";
  }
}

// Counters stop at "99+"; an empty power-up's button is greyed.
TEST_F(PowerUpsTest, CountersAndEmptyButtons) {
  Options o;
  o.assets = MD_SOURCE_ASSETS;  // the shipped HUD
  o.prefs = {{"itemFlash", 0}, {"itemMagnet", 99}, {"itemCheckPoint", 2147483647}};
  Open(o);
  EXPECT_EQ(hud->itemFlash->text, "0");
  EXPECT_EQ(hud->itemMagnet->text, "99");
  EXPECT_EQ(hud->itemCheckPoint->text, "99+");
  ASSERT_EQ(hud->powerUpButtons.size(), 3u);
  EXPECT_LT(hud->powerUpButtons[0]->color.r, 1) << "no flash: greyed";
  EXPECT_EQ(hud->powerUpButtons[1]->color.r, 1);
  EXPECT_EQ(hud->powerUpButtons[2]->color.r, 1);
}

// The magnet's button counts its seconds down while it is on.
TEST_F(PowerUpsTest, TheMagnetShowsItsTimeLeft) {
  Options o;
  o.assets = MD_SOURCE_ASSETS;  // the shipped HUD
  o.prefs = {{"itemMagnet", 1}};
  Open(o);
  Use(&GameManager::MagnetItem);
  plat::SceneObject* left = Find("Canvas/Status/Magnet/TimeLeft");
  ASSERT_NE(left, nullptr);
  Seconds(0.5f);
  EXPECT_TRUE(left->activeInHierarchy());
  EXPECT_EQ(left->Get<plat::UIText>()->text, "10");
  Seconds(5);
  EXPECT_EQ(left->Get<plat::UIText>()->text, "5");
  Seconds(5);
  EXPECT_FALSE(left->activeInHierarchy());
}

// A timer switches off the flash if it is on, else the magnet: with both
// on, the first timer to end always takes the flash.
TEST_F(PowerUpsTest, TimersEndFlashFirstThenMagnet) {
  struct Press {
    float at;
    bool flash;
  };
  struct Case {
    std::vector<Press> presses;
    float flashOff, magnetOff;  // 0: never pressed
  };
  const Case cases[] = {
      {{{0, true}}, 10, 0},
      {{{0, false}}, 0, 10},
      {{{0, true}, {4, false}}, 10, 14},
      {{{0, false}, {4, true}}, 10, 14},  // the magnet's timer ends the flash after 6 s
  };
  for (const Case& c : cases) {
    Open(0, 1, {{"itemFlash", 1}, {"itemMagnet", 1}});
    Mark();
    for (const Press& p : c.presses) {
      Until(p.at);
      Use(p.flash ? &GameManager::FlashItem : &GameManager::MagnetItem);
    }
    std::vector<float> checks = {c.flashOff - 0.1f, c.flashOff + 0.1f, c.magnetOff - 0.1f, c.magnetOff + 0.1f};
    std::sort(checks.begin(), checks.end());
    for (float t : checks) {
      if (t < t_) continue;
      Until(t);
      if (c.flashOff > 0) {
        EXPECT_EQ(gm->useFlash, t < c.flashOff) << "t " << t;
      }
      if (c.magnetOff > 0) {
        EXPECT_EQ(gm->useMagnet, t < c.magnetOff) << "t " << t;
      }
    }
    EXPECT_FALSE(gm->useFlash || gm->useMagnet);
    EXPECT_FALSE(Active("Bunny/Flash"));
  }
}

TEST_F(PowerUpsTest, PauseDoesNotShortenTheFlash) {
  Open(0, 1, {{"itemFlash", 1}});
  Use(&GameManager::FlashItem);
  Seconds(5);
  gm->PauseGame();
  Seconds(30);
  EXPECT_TRUE(FlashOn());
  gm->ResumeGame();
  Seconds(4.9f);
  EXPECT_TRUE(FlashOn());
  Seconds(0.2f);
  EXPECT_TRUE(FlashOff());
}

TEST_F(PowerUpsTest, CheckPointSkip) {
  struct Case {
    const char* what;
    int currentPoint, stock;
    int newPoint, newStock;
    bool moved;
  };
  const Case cases[] = {
      {"to the first of three", 0, 1, 1, 0, true},
      // Refused: nothing changes, the run goes on and says why.
      {"already at the last", 3, 1, 3, 1, false},
      {"no stock", 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    Open(0, 1, {{"itemCheckPoint", c.stock}});
    PC::currentPoint = c.currentPoint;
    PC::start = true;
    Bunny()->SetPosition({3, 4, 0});
    Bunny()->SetEuler({0, 0, -28});
    plat::Log::ClearCapture();
    gm->CheckPointItem();
    EXPECT_EQ(PC::start, !c.moved) << c.what;
    EXPECT_EQ(gm->useCheckPoint, c.moved) << c.what;
    EXPECT_EQ(plat::Log::Captured().size() == 1 && plat::Log::Captured()[0].rfind("Power-up refused: ", 0) == 0, !c.moved)
        << c.what;
    EXPECT_EQ(PC::currentPoint, c.newPoint) << c.what;
    EXPECT_EQ(Pref("itemCheckPoint"), c.newStock) << c.what;
    if (c.moved) {
      EXPECT_EQ(Bunny()->position(), Vec3(36, 0.5f, 0)) << c.what;  // element 0 of checkPointReallPos
      EXPECT_EQ(Bunny()->euler(), Vec3(0, 0, 0)) << c.what;
      EXPECT_EQ(hud->itemCheckPoint->text, std::to_string(c.newStock)) << c.what;
    } else {
      EXPECT_EQ(Bunny()->position(), Vec3(3, 4, 0)) << c.what;
      EXPECT_EQ(Bunny()->euler(), Vec3(0, 0, -28)) << c.what;
    }
  }
}

class RespawnTest : public PowerUpsTest {
 protected:
  // The game-over panel as the death code leaves it.
  void GameOver(int map, int currentPoint, int respawns) {
    Open(0, map, {{"itemRespawn", respawns}});
    PC::life = 0;
    PC::isDie = true;
    PC::currentPoint = currentPoint;
    hud->finishGame->SetActive(true);
    hud->loseGame->SetActive(true);
    Seconds(1.1f);
    ASSERT_EQ(plat::Time::timeScale(), 0) << "the lose banner settled";
    Bunny()->SetPosition({70, -3, 0});
    Bunny()->SetEuler({0, 0, 90});
  }
};

TEST_F(RespawnTest, WithoutStockNextDoesNothing) {
  GameOver(6, 0, 0);
  gm->Next();
  app->Step();
  EXPECT_TRUE(Active("Canvas/Finish"));
  EXPECT_EQ(plat::Time::timeScale(), 0);
  EXPECT_TRUE(PC::isDie);
  EXPECT_EQ(Bunny()->position(), Vec3(70, -3, 0));
  EXPECT_EQ(Menu1::selectedMap, 6);
  EXPECT_EQ(app->world().FindFirst<GameManager>(), gm);
}

// Map 6's own realPos is "60 60": every restart at the start uses entry 0's.
TEST_F(RespawnTest, PutsTheCharacterBackAtTheStartOrItsCheckPoint) {
  const struct { int currentPoint; Vec3 at; } cases[] = {{0, {-4, -0.5f, 0}}, {2, {40, 2, 0}}};
  for (auto c : cases) {
    GameOver(6, c.currentPoint, 2);
    gm->Next();
    EXPECT_EQ(Pref("itemRespawn"), 1);
    EXPECT_EQ(hud->itemRespawn->text, "1");
    EXPECT_EQ(plat::Time::timeScale(), 1);
    EXPECT_FALSE(PC::start || PC::isDie || PC::finish);
    EXPECT_FALSE(Active("Canvas/Finish"));
    EXPECT_EQ(Bunny()->position(), c.at) << c.currentPoint;
    EXPECT_EQ(Bunny()->euler(), Vec3(0, 0, 0));
    EXPECT_EQ(PC::currentPoint, c.currentPoint);
    app->Step();
    EXPECT_EQ(app->world().FindFirst<GameManager>(), gm) << "no reload";
  }
}

// Beyond the bare steps: the respawn gives back one life and re-arms the
// death guard, so a hazard kills again and Next on a later win panel moves on.
TEST_F(RespawnTest, GivesBackALifeAndTheDeathGuard) {
  GameOver(6, 0, 2);
  PC* bunny = Bunny()->Get<PC>();
  ASSERT_NE(bunny, nullptr);
  ASSERT_EQ(FieldText(bunny, "canDie"), "false");
  gm->Next();
  EXPECT_EQ(PC::life, 1);
  EXPECT_EQ(hud->life->text, "1");
  EXPECT_EQ(FieldText(bunny, "canDie"), "true");

  plat::Contact hazard;
  hazard.otherTag = "dead";
  bunny->OnContactStart(hazard);
  EXPECT_TRUE(plat::Log::Contains("DIED"));
  EXPECT_EQ(PC::life, 0);
  EXPECT_TRUE(Active("Canvas/Finish/Lose"));

  gm->Next();
  EXPECT_EQ(Pref("itemRespawn"), 0);
  ASSERT_EQ(PC::life, 1);
  PC::finish = true;
  hud->finishGame->SetActive(true);
  hud->winGame->SetActive(true);
  plat::Log::ClearCapture();
  gm->Next();
  EXPECT_EQ(Menu1::selectedMap, 7);
  EXPECT_TRUE(plat::Log::Contains("MAP 7"));
}

// The game over hid the score and records and showed the lose banner; the
// respawn takes that back, so a later finish is not drawn over a lose banner.
TEST_F(RespawnTest, ClearsTheGameOverFromThePanel) {
  GameOver(6, 0, 1);
  PC* bunny = Bunny()->Get<PC>();
  ASSERT_NE(bunny, nullptr);
  hud->score->SetActive(false);
  hud->achivement->SetActive(false);
  gm->Next();
  hud->finishGame->SetActive(true);  // as the finish shows it
  hud->winGame->SetActive(true);
  EXPECT_FALSE(hud->loseGame->activeInHierarchy());
  EXPECT_TRUE(hud->score->activeInHierarchy());
  EXPECT_TRUE(hud->achivement->activeInHierarchy());
}

TEST_F(RespawnTest, CheckPointBeyondTheMapLeavesTheCharacterWhereItIs) {
  GameOver(6, 5, 1);  // map 6 has 2 check points
  gm->Next();
  EXPECT_EQ(Pref("itemRespawn"), 0);
  EXPECT_FALSE(Active("Canvas/Finish"));
  EXPECT_EQ(Bunny()->position(), Vec3(70, -3, 0));
  EXPECT_EQ(Bunny()->euler(), Vec3(0, 0, 90));
}

}  // namespace
