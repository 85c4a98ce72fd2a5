#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/menu/Menu1.h"
#include "game/play/GameManager.h"
#include "game/ui/UIManager.h"
#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace mdtest {

// The small gameplay scene of tests/data/gameplay: the HUD, the manager with
// its start animation, a camera, a character, the audio service, panels,
// banners and a settings button, with a level-data document of ten entries
// and a few one-object map templates.
class GameplayTest : public ::testing::Test {
 protected:
  struct Options {
    int level = 0;
    int map = 0;
    std::vector<std::pair<std::string, int>> prefs;
    int width = 0, height = 0;  // the offscreen size, when given
    std::string assets = MD_TEST_DATA "/gameplay";
    std::function<void()> beforeLoad;  // runs on the new app, before the scene loads
  };

  // Opens "Gameplay" for a selection and runs its first frame.
  void Open(const Options& o) {
    app.reset();
    plat::AppOptions opts = plat::AppOptions::Headless(o.assets);
    if (o.width > 0) {
      opts.sizeGiven = true;
      opts.windowWidth = o.width;
      opts.windowHeight = o.height;
    }
    app = std::make_unique<plat::App>(opts);
    for (auto& [k, v] : o.prefs) app->prefs().Write(k, v);
    Menu1::selectedLevel = o.level;
    Menu1::selectedMap = o.map;
    if (o.beforeLoad) o.beforeLoad();
    plat::Log::ClearCapture();
    ASSERT_TRUE(app->LoadScene("Gameplay"));
    app->Step();
    hud = UIManager::_uiManager;
    gm = app->world().FindFirst<GameManager>();
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(gm, nullptr);
  }
  void Open(int level, int map, std::vector<std::pair<std::string, int>> prefs = {}) {
    Options o;
    o.level = level;
    o.map = map;
    o.prefs = std::move(prefs);
    Open(o);
  }

  void Seconds(float s) { app->StepFrames(int(s * 60 + 0.5f)); }
  plat::SceneObject* Find(const std::string& path) { return app->world().FindPath(path); }
  bool Active(const std::string& path) {
    plat::SceneObject* o = Find(path);
    return o && o->activeInHierarchy();
  }
  int Pref(const std::string& key) { return app->prefs().Read(key); }
  // A registered field of a component as scripts see it (private ones too).
  static std::string FieldText(const plat::Component* c, const std::string& name) {
    const plat::FieldInfo* f = c->classInfo()->FindField(name);
    return f ? f->get(c) : "<no field " + name + ">";
  }
  static plat::SceneObject* FieldObject(const plat::Component* c, const std::string& name) {
    const plat::FieldInfo* f = c->classInfo()->FindField(name);
    return f ? f->refObject(c) : nullptr;
  }
  static float FieldFloat(const plat::Component* c, const std::string& name) { return std::stof(FieldText(c, name)); }
  static int CountLog(const std::string& line) {
    const auto& lines = plat::Log::Captured();
    return int(std::count(lines.begin(), lines.end(), line));
  }

  std::unique_ptr<plat::App> app;
  UIManager* hud = nullptr;
  GameManager* gm = nullptr;
};

}  // namespace mdtest
