#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "game/play/PlayerController.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILayout.h"
#include "platform/ui/UIText.h"
#include "tests/support/GameplayApp.h"

namespace {

using mdtest::GameplayTest;
using plat::Vec3;

void ExpectNear(Vec3 got, Vec3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4) << what;
}

class HudTest : public GameplayTest {
 protected:
  std::vector<plat::SceneObject*> Markers() {
    std::vector<plat::SceneObject*> out;
    for (plat::SceneObject* c : hud->roadStatus->children())
      if (c != hud->redPoint && c != hud->virtualStartPoint && c != hud->virtualEndPoint && c != hud->virtualCheckPoint)
        out.push_back(c);
    return out;
  }
  // Puts the character at a local x and lets the HUD follow it.
  float MarkerAt(float x) {
    hud->player->SetLocalPosition({x, hud->player->localPosition().y, 0});
    app->Step();
    return hud->redPoint->localPosition().x;
  }
};

// The groups hang from W/30, H/20 and W - W/40, H/6 (integer divisions), in
// screen pixels; the status corner's world point is logged (the camera sits
// at (0, 0, -10) with half-height 5).
TEST_F(HudTest, CornerGroupsAnchorToIntegerFractionsOfTheScreen) {
  struct Case {
    int w, h;
    Vec3 statusPixel, cupsPixel;
    const char* logged;
  };
  const Case cases[] = {
      {1920, 1080, {64, 1026, 10}, {1872, 900, 10}, "(-8.30, 4.50, 0.00)"},
      {1280, 720, {42, 684, 10}, {1248, 600, 10}, "(-8.31, 4.50, 0.00)"},  // 1280 / 30 drops its fraction
  };
  for (const Case& c : cases) {
    Options o;
    o.width = c.w;
    o.height = c.h;
    Open(o);
    ASSERT_EQ(plat::Camera::Main()->pixelWidth(), c.w);
    const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
    // Each group's pivot lands on its pixel (counted from the bottom here, from the top on screen).
    auto pivotOnScreen = [&](plat::SceneObject* o) {
      auto f = plat::ui::FrameOf(o, {float(c.w), float(c.h)});
      EXPECT_TRUE(f.has_value()) << o->Path();
      const plat::Vec2 p = f ? f->toScreen.Apply(f->pivot) : plat::Vec2{};
      return Vec3{p.x, float(c.h) - p.y, 10};
    };
    ExpectNear(pivotOnScreen(hud->statusParent), c.statusPixel, size + " status");
    ExpectNear(pivotOnScreen(hud->cupsParent), c.cupsPixel, size + " cups");
    // The world point of the status corner is logged, once.
    EXPECT_EQ(CountLog(c.logged), 1) << size;
  }
}

TEST_F(HudTest, CreationResetsTheMeterAndPicksTheLevelBackground) {
  for (int level : {0, 2}) {
    Open(level, level == 0 ? 1 : 9);
    EXPECT_EQ(float(hud->carrotStatus->fillAmount), 0.0f);
    ASSERT_NE(hud->backgroundMat, nullptr);
    EXPECT_EQ(hud->backgroundMat->mainTexture, hud->backgroundTexture[level]);
    EXPECT_TRUE(hud->_dataMap["Esp0"].IsArray());
  }
}

// Map start x 2, finish x 202 and a bar from -3 to 3: the marker lies at the
// fraction covered, from the bar's local 0, unclamped and by absolute distance.
TEST_F(HudTest, ProgressMarkerFollowsTheCharacter) {
  Open(0, 1);
  EXPECT_FLOAT_EQ(FieldFloat(hud, "startPos"), 2);
  EXPECT_FLOAT_EQ(FieldFloat(hud, "distanceReal"), 200);
  EXPECT_FLOAT_EQ(FieldFloat(hud, "distanceVirtual"), 6);
  const struct { float x, bar; } cases[] = {{52, 1.5f}, {-8, 0.3f}, {2, 0}, {202, 6}, {302, 9}};
  for (auto c : cases) EXPECT_FLOAT_EQ(MarkerAt(c.x), c.bar) << "character at " << c.x;
  EXPECT_FLOAT_EQ(hud->redPoint->localPosition().y, 0.2f) << "the marker keeps its height";
}

TEST_F(HudTest, MapWithoutLengthKeepsMarkersAtTheBarOrigin) {
  Open(0, 3);  // start and finish share x 5
  EXPECT_EQ(FieldFloat(hud, "distanceReal"), 0);
  EXPECT_EQ(MarkerAt(50), 0);
  auto markers = Markers();
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0]->localPosition().x, 0);
}

// Entry 4 is read for map 4 whatever the level; markers are measured from
// entry 0's start with x and y both counting.
TEST_F(HudTest, CheckPointMarkersComeFromTheSelectedEntry) {
  struct Case {
    int level, map;
    std::vector<float> xs;
  };
  const Case cases[] = {
      {0, 0, {}},                        // "checkPoint": 0
      {0, 1, {1.5f, 3.0f, 0.15f}},       // "checkPoint": "3"; the last is a 3-4-5 triangle away
      {0, 2, {1.5f, 3.0f, 0.15f}},       // "checkPoint": 3
      {2, 4, {2.88f, 4.08f}},            // entry 4: length 50, points 24 and 34 from the start
  };
  for (const Case& c : cases) {
    Open(c.level, c.map);
    const std::string where = "level " + std::to_string(c.level) + " map " + std::to_string(c.map);
    EXPECT_EQ(hud->numberOfCheckPoint, int(c.xs.size())) << where;
    auto markers = Markers();
    ASSERT_EQ(markers.size(), c.xs.size()) << where;
    for (size_t i = 0; i < markers.size(); ++i) {
      EXPECT_NEAR(markers[i]->localPosition().x, c.xs[i], 1e-5) << where << " marker " << i;
      EXPECT_FLOAT_EQ(markers[i]->localPosition().y, -0.07f) << where;
      EXPECT_EQ(markers[i]->localScale(), Vec3(0.5f, 0.3f, 0)) << where;
      EXPECT_EQ(markers[i]->euler(), Vec3(0, 0, 0)) << where;
    }
    EXPECT_EQ(FieldObject(hud, "obj"), markers.empty() ? nullptr : markers.back()) << where;
  }
  Open(2, 4);
  EXPECT_FLOAT_EQ(FieldFloat(hud, "startPos"), 12);
  EXPECT_FLOAT_EQ(FieldFloat(hud, "distanceReal"), 50);
}

// The zeros are rebuilt only when the carrot text changes length.
TEST_F(HudTest, CarrotCountGetsLeadingZeros) {
  Open(0, 1);
  EXPECT_EQ(hud->achivedCarrot->text, "0") << "the character's set-up shows none taken";
  hud->SetAchive(0);
  app->Step();
  EXPECT_EQ(hud->zero->text, "00") << "the first frame after SetAchive(0)";
  EXPECT_EQ(hud->temp, 1);
  const struct { int carrots; const char* zeros; } cases[] = {{7, "00"}, {42, "0"}, {100, ""}, {1234, ""}, {-5, "0"}, {3, "00"}};
  for (auto c : cases) {
    hud->SetAchive(c.carrots);
    app->Step();
    EXPECT_EQ(hud->achivedCarrot->text, std::to_string(c.carrots));
    EXPECT_EQ(hud->zero->text, c.zeros) << c.carrots;
  }
  hud->zero->SetText("x");
  hud->SetAchive(9);
  app->Step();
  EXPECT_EQ(hud->zero->text, "x") << "same length: nothing rebuilt";
}

// No "DataMap", or one that is not JSON: one log line, creation stops at the
// load and every later read of the level data fails.
TEST_F(HudTest, UnreadableLevelDataLeavesTheSceneAsItIs) {
  namespace fs = std::filesystem;
  const struct { const char* what; const char* text; const char* log; } cases[] = {
      {"missing", nullptr, "Could not load asset DataMap: no text resource DataMap"},
      {"not JSON", "{\"Esp0\": [", nullptr},
  };
  for (auto c : cases) {
    const fs::path dir = fs::temp_directory_path() / ("md-nodata-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(MD_TEST_DATA "/gameplay", dir, fs::copy_options::recursive);
    const fs::path data = dir / "resources" / "DataMap.json";
    fs::remove(data);
    if (c.text) std::ofstream(data) << c.text;
    Options o;
    o.map = 1;
    o.assets = dir.string();
    o.prefs = {{"itemCheckPoint", 1}};
    Open(o);
    EXPECT_EQ(UIManager::_uiManager, hud) << c.what;
    EXPECT_FALSE(hud->_dataMap.valid()) << c.what;
    if (c.log) {
      EXPECT_EQ(CountLog(c.log), 1) << c.what;
    } else {
      EXPECT_EQ(std::count_if(plat::Log::Captured().begin(), plat::Log::Captured().end(),
                              [](const std::string& l) { return l.rfind("The level data DataMap is not valid JSON", 0) == 0; }),
                1)
          << c.what;
    }
    EXPECT_EQ(float(hud->carrotStatus->fillAmount), 0.5f) << "creation stops at the load";
    EXPECT_EQ(hud->numberOfCheckPoint, 0) << c.what;
    EXPECT_TRUE(Markers().empty()) << c.what;
    EXPECT_EQ(MarkerAt(40), 0) << c.what;
    gm->CheckPointItem();  // its level-data read fails: nothing moves, nothing is spent
    EXPECT_EQ(PlayerController::currentPoint, 0) << c.what;
    EXPECT_EQ(Pref("itemCheckPoint"), 1) << c.what;
    app.reset();
    fs::remove_all(dir);
  }
}

}  // namespace
