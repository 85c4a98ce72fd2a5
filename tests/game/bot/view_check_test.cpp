// The bot plays every map while each frame is checked as a player sees it:
// the bunny's box stays inside the middle 70% of the view height and inside
// its width, and each hazard the bunny meets is in view, clear of every
// on-screen control, through the last second of sprint travel before it;
// and the ground a fall lands on is in view a fifth of a second before.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "game/play/PlayerController.h"
#include "platform/app/App.h"
#include "platform/app/Driver.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Painter.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIHoldButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "tests/support/TestApp.h"

namespace {

constexpr float kBand = 0.7f;
constexpr float kSprintSecond = 10;  // units a sprint covers in 1 s
constexpr float kNear = 2.5f;        // a hop's height: passing lower than this over a hazard meets it
constexpr float kLead = 0.8f;        // the part of a hazard the bunny meets first
constexpr int kLandingLead = 12;     // frames before a landing its ground must show
constexpr int kLongFall = 30;        // frames in the air that make a fall (longer than a hop)

struct Box {
  float x0, y0, x1, y1;
};

Box Of(const plat::WorldRect& r) { return {r.x, r.y, r.x + r.w, r.y + r.h}; }
bool Inside(const Box& a, const Box& v) { return a.x0 >= v.x0 && a.x1 <= v.x1 && a.y0 >= v.y0 && a.y1 <= v.y1; }

struct Hazard {
  plat::Collider* collider;
  Box box;
  bool gap;  // the strip at a gap's floor: what must show is the drop, its top edge
  bool met = false, passed = false;
  std::vector<std::string> misses;  // frames of its approach in which it was hidden
};

// Screen rects (pixels, y down) of every drawn button: the art, not the
// invisible touch areas.
std::vector<plat::Rect> Controls(const plat::World& w) {
  std::vector<plat::Rect> out;
  w.ForEach<plat::UIImage>([&](plat::UIImage& img) {
    plat::SceneObject* o = img.object();
    if (!o->activeInHierarchy() || img.color.a < 0.02f) return;
    const bool button = o->Get<plat::UIButton>() || (o->parent() && o->parent()->Get<plat::UIHoldButton>());
    auto* r = o->Get<plat::UIRect>();
    if (button && r) out.push_back(r->ScreenRect());
  });
  return out;
}

bool UnderControl(const Box& b, const plat::Camera& cam, const std::vector<plat::Rect>& controls) {
  const plat::Vec2 a = cam.WorldToPixel({b.x0, b.y1, 0}), c = cam.WorldToPixel({b.x1, b.y0, 0});
  for (const plat::Rect& r : controls)
    if (a.x < r.x + r.w && r.x < c.x && a.y < r.y + r.h && r.y < c.y) return true;
  return false;
}

class ViewCheck : public ::testing::TestWithParam<int> {};

TEST_P(ViewCheck, BunnyAndHazardsStayInView) {
  const int level = GetParam() / 10, map = GetParam() % 10;
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS, 1);
  std::string error;
  const plat::DriverInfo* d = plat::FindDriver("--autoplay");
  ASSERT_TRUE(d);
  app->SetDriver(d->make({std::to_string(level), std::to_string(map)}, error));
  ASSERT_TRUE(app->driver()) << error;
  ASSERT_TRUE(app->Boot());

  std::vector<Hazard> hazards;
  const int floors = plat::Physics::LayerMask("Ground") | plat::Physics::LayerMask("caugo");
  std::vector<std::string> bunnyOut, landings;
  std::deque<Box> views;  // the last frames' views, newest last
  int airborne = 0;
  int checked = 0;
  for (int frame = 0; !app->quitRequested() && frame < 20000; ++frame) {
    app->Step();
    plat::World& w = app->world();
    if (w.activeSceneName() != "Gameplay") continue;
    plat::SceneObject* bunny = w.FindWithTag("Player");
    plat::Camera* cam = plat::Camera::Main();
    if (!bunny || !cam || !bunny->Get<plat::Collider>()) continue;
    if (hazards.empty())
      w.ForEach<plat::Collider>([&](plat::Collider& c) {
        if (c.object()->tag() == "dead" && !c.isTrigger) hazards.push_back({&c, Of(c.WorldBounds()), c.object()->name().rfind("Pit", 0) == 0, false, false, {}});
      });
    const plat::Rect v = cam->ViewRect();
    const Box view{v.x, v.y, v.x + v.w, v.y + v.h};
    const Box band{view.x0, view.y0 + v.h * (1 - kBand) / 2, view.x1, view.y1 - v.h * (1 - kBand) / 2};
    const Box b = Of(bunny->Get<plat::Collider>()->WorldBounds());
    ++checked;
    views.push_back(view);
    if (views.size() > kLandingLead + 1) views.pop_front();
    auto* pc = bunny->Get<PlayerController>();
    const bool grounded = pc && pc->isGround;
    if (grounded && airborne >= kLongFall && views.size() == kLandingLead + 1) {
      const Box& before = views.front();
      const float x = (b.x0 + b.x1) / 2;
      if (x < before.x0 || x > before.x1 || b.y0 < before.y0 || b.y0 > before.y1) {
        std::ostringstream s;
        s << "frame " << frame << ": landing at " << x << "," << b.y0 << " not in the view of " << kLandingLead
          << " frames before (y " << before.y0 << ".." << before.y1 << ")";
        landings.push_back(s.str());
      }
    }
    airborne = grounded ? 0 : airborne + 1;
    if (!Inside(b, band)) {
      std::ostringstream s;
      s << "frame " << frame << ": bunny y " << b.y0 << ".." << b.y1 << " x " << b.x0 << ".." << b.x1 << ", band y "
        << band.y0 << ".." << band.y1 << " x " << band.x0 << ".." << band.x1;
      bunnyOut.push_back(s.str());
    }
    const auto controls = Controls(w);
    for (Hazard& h : hazards) {
      if (h.passed) continue;
      const float ahead = h.box.x0 - b.x1;
      if (ahead < 0) {
        // Reached it: met when the bunny passes low over it (or touches it).
        if (b.x0 <= h.box.x1 && b.y0 <= h.box.y1 + kNear) {
          h.passed = true;
          // Not one under a bridge or a ledge the bunny runs over.
          const float x = std::clamp((b.x0 + b.x1) / 2, h.box.x0, h.box.x1), gap = b.y0 - h.box.y1;
          h.met = gap <= 0.05f || !plat::Physics::ObserveRayCast({x, b.y0 - 0.01f}, {0, -1}, gap, floors);
        }
        if (b.x0 > h.box.x1) h.passed = true;  // flown past high above (a spring field): never met
        continue;
      }
      if (ahead > kSprintSecond) continue;
      const Box lead{h.box.x0, h.gap ? h.box.y1 - 0.1f : h.box.y0, std::min(h.box.x1, h.box.x0 + kLead), h.box.y1};
      if (!Inside(lead, view) || UnderControl(lead, *cam, controls)) {
        std::ostringstream s;
        s << "frame " << frame << " " << (Inside(lead, view) ? "under a control" : "out of view") << " at "
          << ahead << " ahead (its edge " << lead.x0 << "," << lead.y0 << ".." << lead.y1 << ", view y "
          << view.y0 << ".." << view.y1 << ")";
        h.misses.push_back(s.str());
      }
    }
  }
  EXPECT_GT(checked, 600) << "the run never got going";
  EXPECT_TRUE(bunnyOut.empty()) << bunnyOut.size() << " frames, first: " << bunnyOut.front();
  EXPECT_TRUE(landings.empty()) << landings.size() << " landings, first: " << landings.front();
  for (const Hazard& h : hazards) {
    const plat::SceneObject* o = h.collider->object();
    EXPECT_TRUE(!h.met || h.misses.empty())
        << o->name() << " at x " << h.box.x0 << ": " << h.misses.size() << " frames hidden, first: "
        << (h.misses.empty() ? "" : h.misses.front());
  }
}

INSTANTIATE_TEST_SUITE_P(AllMaps, ViewCheck, ::testing::Range(0, 30),
                         [](const auto& info) { return "map" + std::to_string(info.param / 10) +
                                                       std::to_string(info.param % 10); });

}  // namespace
