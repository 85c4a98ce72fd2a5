// High-contrast hazards on the shipped maps: with the setting on, every
// hazard of the map is covered by stripes inside a black outline and every gap
// edge has a striped post; off, the map is drawn as it always was. The
// setting also acts mid-run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/Assist.h"
#include "game/data/SaveKeys.h"
#include "game/data/Tags.h"
#include "game/play/HazardMarks.h"
#include "platform/physics/Collider.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "tests/support/GameplayApp.h"

namespace {

class HazardMarksTest : public mdtest::GameplayTest {
 protected:
  void OpenMap(int level, int map, bool on) {
    Options o;
    o.assets = MD_SOURCE_ASSETS;
    o.level = level;
    o.map = map;
    if (on) o.prefs = {{SaveKeys::kHighContrast, 1}};
    Open(o);
    app->Step();
    marks = app->world().FindFirst<HazardMarks>();
    ASSERT_NE(marks, nullptr);
  }
  // The hazards' boxes and the marks' drawn boxes.
  std::vector<plat::WorldRect> Hazards() {
    std::vector<plat::WorldRect> out;
    app->world().ForEach<plat::Collider>([&](plat::Collider& c) {
      if (c.object()->CompareTag(Tags::kDead) && c.object()->activeInHierarchy()) out.push_back(c.WorldBounds());
    });
    return out;
  }
  std::vector<plat::Rect> Drawn() {
    std::vector<plat::Rect> out;
    app->world().ForEach<plat::SpriteRenderer>([&](plat::SpriteRenderer& r) {
      plat::Rect b;
      if (r.object()->name() == "Mark" && r.object()->activeInHierarchy() && r.WorldBounds(b)) out.push_back(b);
    });
    return out;
  }
  HazardMarks* marks = nullptr;
};

TEST_F(HazardMarksTest, EveryHazardAndGapEdgeIsMarkedOnlyWithTheSettingOn) {
  // Map 10 of the forest: thorn bushes at the bottom of its gaps.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    OpenMap(1, 9, on);
    const auto hazards = Hazards();
    ASSERT_GT(hazards.size(), 3u);
    const auto drawn = Drawn();
    if (!on) {
      EXPECT_TRUE(drawn.empty());
      EXPECT_EQ(marks->hazards(), 0);
      continue;
    }
    EXPECT_EQ(marks->hazards(), int(hazards.size()));
    EXPECT_GT(marks->edges(), 2) << "the gaps' edges";
    for (const plat::WorldRect& h : hazards) {
      bool covered = false;
      for (const plat::Rect& d : drawn)
        covered = covered || (d.x <= h.x + 1e-3f && d.y <= h.y + 1e-3f && d.x + d.w >= h.x + h.w - 1e-3f &&
                              d.y + d.h >= h.y + h.h - 1e-3f);
      EXPECT_TRUE(covered) << "a hazard at " << h.x << ", " << h.y << " has no stripes over it";
    }
    EXPECT_GE(drawn.size(), size_t(5 * (marks->hazards() + marks->edges()))) << "stripes and four outline bars each";
  }
}

TEST_F(HazardMarksTest, TheSettingActsMidRun) {
  OpenMap(2, 9, false);
  Seconds(1);
  EXPECT_TRUE(Drawn().empty());
  Assist::SetHighContrast(true);
  app->Step();
  EXPECT_TRUE(marks->shown());
  EXPECT_FALSE(Drawn().empty());
  EXPECT_EQ(Pref(SaveKeys::kHighContrast), 1);
  Assist::SetHighContrast(false);
  app->Step();
  EXPECT_TRUE(Drawn().empty());
}

}  // namespace
