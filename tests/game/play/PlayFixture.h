#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/menu/Menu1.h"
#include "game/play/GameManager.h"
#include "game/play/PlayerController.h"
#include "game/ui/UIManager.h"
#include "platform/anim/Animator.h"
#include "platform/app/App.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/json/Json.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"
#include "tests/support/TestApp.h"

namespace mdtest {

// The character's fixture (tests/data/play): the bunny on a strip of ground,
// a bridge, and every prop and slope piece hanging in a row at y = 30, out of
// the run's way. Tests put the bunny onto a piece to touch it.
class PlayFixture : public ::testing::Test {
 protected:
  // Boots the scene and runs its first frame (the character's set-up).
  void Boot(std::vector<std::pair<std::string, int>> presets = {}) {
    app.reset();  // one application at a time: the old one closes its devices first
    app = MakeApp(std::string(MD_TEST_DATA) + "/play");
    for (auto& [k, v] : presets) app->prefs().Write(k, v);
    // Each application starts the statics afresh, so the selection is set after it exists.
    Menu1::selectedLevel = level;
    Menu1::selectedMap = map;
    ASSERT_TRUE(app->Boot());
    WireHud();
    pc = app->world().FindFirst<PlayerController>();
    ASSERT_NE(pc, nullptr);
    bunny = pc->object();
    app->Step();
  }

  // The HUD and the manager are other people's classes; their fields are set
  // here so these tests depend only on what the character reads.
  void WireHud() {
    if (!UIManager::_uiManager) UIManager::_uiManager = app->world().FindFirst<UIManager>();
    if (!GameManager::_gameManager) GameManager::_gameManager = app->world().FindFirst<GameManager>();
    ui = UIManager::_uiManager;
    gm = GameManager::_gameManager;
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(gm, nullptr);
    auto text = plat::Resources::LoadText("DataMap");
    ASSERT_TRUE(text.has_value());
    ui->_dataMap = plat::ParseJson(*text).value;
    ui->numberOfCheckPoint = 2;
    ui->carrotStatus = Img("Canvas/Meter");
    for (int i = 0; i < 4; ++i) ui->cupImage[size_t(i)] = Obj("Canvas/Cup" + std::to_string(i + 1));
    ui->finishGame = Obj("Canvas/FinishGame");
    const std::string p = "Canvas/FinishGame/";
    ui->winGame = Obj(p + "WinGame");
    ui->loseGame = Obj(p + "LoseGame");
    ui->score = Obj(p + "Score");
    ui->achivement = Obj(p + "Achivement");
    ui->totalRespawn = Obj(p + "TotalRespawn");
    ui->winGameButtons = Obj(p + "WinButtons");
    ui->looseGameButtons = Obj(p + "LoseButtons");
    ui->gameScore = Obj(p + "GameScore")->Get<plat::UIText>();
    ui->bestScore = Obj(p + "BestScore")->Get<plat::UIText>();
    ui->levelorCheckPointBtn = Img(p + "LevelBtn");
    ui->fullCup = Img(p + "FullCup");
    ui->noSlam = Img(p + "NoSlam");
    auto* lib = &plat::AssetLibrary::Get();
    for (int i = 0; i < 2; ++i) {
      ui->levelOrCheckPoint[size_t(i)] = lib->Load<plat::Sprite>("p" + std::to_string(i));
      ui->fullCupSpr[size_t(i)] = lib->Load<plat::Sprite>("p" + std::to_string(i + 2));
      ui->noSlamSpr[size_t(i)] = lib->Load<plat::Sprite>("p" + std::to_string(i + 3));
    }
  }

  plat::SceneObject* Obj(const std::string& path) {
    plat::SceneObject* o = app->world().FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  plat::UIImage* Img(const std::string& path) { return Obj(path)->Get<plat::UIImage>(); }
  plat::Animator* Anim(const std::string& path) { return Obj(path)->Get<plat::Animator>(); }

  // A private field of the character, by its registered name.
  std::string Field(const std::string& name) { return pc->classInfo()->FindField(name)->get(pc); }
  void SetField(const std::string& name, const std::string& v) {
    ASSERT_TRUE(pc->classInfo()->FindField(name)->set(pc, v)) << name;
  }

  // Puts the bunny at a world point, standing still; weightless stays afloat there.
  void Put(plat::Vec3 p, bool weightless = true) {
    bunny->SetPosition(p);
    pc->_body->SetVelocity({0, 0});
    pc->_body->gravityScale = weightless ? 0 : 1;
  }
  // Onto a prop of the row (touching it at the next physics step).
  void PutOn(const std::string& prop) {
    Put(Obj(prop)->position());
    app->Step();
  }
  void Frames(int n) { app->StepFrames(n); }
  void Seconds(float s) { app->StepFrames(int(s * 60 + 0.5f)); }
  void Key(plat::Key k, bool down) {
    plat::Input::QueueKey(k, down);
    app->Step();
  }
  bool Active(const std::string& path) { return Obj(path)->activeInHierarchy(); }

  int level = 0, map = 0;  // the selection the next Boot plays
  std::unique_ptr<plat::App> app;
  PlayerController* pc = nullptr;
  plat::SceneObject* bunny = nullptr;
  UIManager* ui = nullptr;
  GameManager* gm = nullptr;
};

}  // namespace mdtest
