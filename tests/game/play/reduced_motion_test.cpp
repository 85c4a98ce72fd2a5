// Reduced motion on the shipped gameplay scene: each effect that moves only
// to decorate cuts or fades instead, and each still moves with the setting off.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "game/data/SaveKeys.h"
#include "game/play/Carrot.h"
#include "game/play/Cup.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Motion.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Tween.h"
#include "tests/support/GameplayApp.h"

namespace {

// What a frame shows of one effect.
struct Seen {
  bool moved = false;      // a position or rotation away from rest
  bool inBetween = false;  // a scale other than hidden (0) or full (1)
  bool faded = false;      // an alpha between 0 and 1
};

bool Between(float v) { return std::fabs(v) > 1e-3f && std::fabs(v - 1) > 1e-3f; }

void Look(const plat::SceneObject* o, Seen& s) {
  if (!o) return;
  const plat::Vec3 p = o->localPosition(), r = o->localEuler(), k = o->localScale();
  s.moved = s.moved || std::fabs(p.x) + std::fabs(p.y) > 1e-3f || std::fabs(r.z) > 1e-3f;
  s.inBetween = s.inBetween || Between(k.x) || Between(k.y);
  if (auto* sr = o->Get<plat::SpriteRenderer>()) s.faded = s.faded || (sr->color.a > 0.01f && sr->color.a < 0.99f);
}

class ReducedMotion : public mdtest::GameplayTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Options o;
    o.assets = MD_SOURCE_ASSETS;
    if (GetParam()) o.prefs = {{SaveKeys::kReducedMotion, 1}};
    Open(o);
    ASSERT_EQ(plat::Motion::Reduced(), GetParam());
  }
  bool reduced() const { return GetParam(); }
  // Steps `frames` frames, looking at `objects` after each.
  Seen Watch(int frames, const std::function<void(Seen&)>& look) {
    Seen s;
    for (int i = 0; i < frames; ++i) {
      app->Step();
      look(s);
    }
    return s;
  }
};

TEST_P(ReducedMotion, TheCountdownCaptionsCutInsteadOfScalingIn) {
  plat::SceneObject* ready = gm->object()->FindChild("Ready");
  plat::SceneObject* go = gm->object()->FindChild("Go");
  ASSERT_TRUE(ready && go);
  bool readyShown = false, goShown = false;
  const Seen s = Watch(110, [&](Seen& s) {
    Look(ready, s);
    Look(go, s);
    readyShown = readyShown || (ready->activeInHierarchy() && ready->localScale().x > 0.5f);
    goShown = goShown || (go->activeInHierarchy() && go->localScale().x > 0.5f);
  });
  EXPECT_EQ(s.inBetween, !reduced());
  EXPECT_TRUE(readyShown && goShown) << "both captions are still shown";
}

TEST_P(ReducedMotion, ACarrotTakenFadesWhereItIsInsteadOfPoppingUpAndSpinning) {
  Seconds(2.2f);
  Carrot* carrot = app->world().FindFirst<Carrot>();
  ASSERT_NE(carrot, nullptr);
  plat::SceneObject* pop = carrot->object()->FindChild("Pop");
  ASSERT_NE(pop, nullptr);
  Carrot::Take(carrot->object(), 10);
  const Seen s = Watch(30, [&](Seen& s) { Look(pop, s); });
  EXPECT_EQ(s.moved, !reduced());
  EXPECT_EQ(s.inBetween, !reduced());
  EXPECT_TRUE(s.faded) << "the fade stays";
}

TEST_P(ReducedMotion, ACupTakenAndItsHudIconCutInsteadOfPopping) {
  Seconds(2.2f);
  Cup* cup = app->world().FindFirst<Cup>();
  ASSERT_NE(cup, nullptr);
  plat::SceneObject* pop = cup->object()->FindChild("Pop");
  plat::SceneObject* icon = hud->cupImage[0];
  ASSERT_TRUE(pop && icon);
  Cup::Take(cup->object());
  Seen onMap, onHud;
  Watch(30, [&](Seen&) {
    Look(pop, onMap);
    Look(icon, onHud);
  });
  EXPECT_EQ(onMap.moved, !reduced());
  EXPECT_EQ(onMap.inBetween, !reduced());
  EXPECT_TRUE(onMap.faded) << "the fade stays";
  EXPECT_EQ(onHud.inBetween, !reduced());
  EXPECT_EQ(plat::Time::timeScale(), 1.0f);
}

// A spring's throw zooms the view out to keep the bunny in it; reduced, the
// view keeps its size and follows the bunny up.
TEST_P(ReducedMotion, ASpringsThrowZoomsOutOnlyWithTheSettingOff) {
  Seconds(2.2f);
  plat::SceneObject* bunny = Find("Bunny");
  plat::SceneObject* cam = Find("Main Camera");
  ASSERT_TRUE(bunny && cam);
  auto* view = cam->Get<plat::Camera>();
  const float h0 = view->halfHeight, y0 = cam->position().y;
  bunny->Get<plat::RigidBody>()->SetVelocity({0, 30});
  float most = h0, rise = 0, worst = 1e9f;
  for (int i = 0; i < 40; ++i) {
    app->Step();
    most = std::max(most, view->halfHeight);
    rise = std::max(rise, cam->position().y - y0);
    // The bunny's head stays below the view's top edge.
    worst = std::min(worst, cam->position().y + view->halfHeight - bunny->position().y);
  }
  if (reduced()) {
    EXPECT_EQ(most, h0);
    EXPECT_GT(rise, 3) << "followed up instead";
  } else {
    EXPECT_GT(most, h0 * 1.2f);
  }
  EXPECT_GT(worst, 0) << "the bunny stays in view";
}

// A scale tween (the win banner's pop, a menu's bounce) is a cut to its end,
// its completion called as ever.
TEST_P(ReducedMotion, AScaleTweenCutsToItsEnd) {
  plat::SceneObject* o = gm->object()->FindChild("Ready");
  ASSERT_NE(o, nullptr);
  o->SetLocalScale({0, 0, 1});
  plat::Tweens::ScaleTo(o, {1, 1, 1}, 0.5f, plat::Ease::EaseOutBounce);
  app->Step();
  app->Step();
  EXPECT_EQ(o->localScale().x == 1.0f, reduced());
}

INSTANTIATE_TEST_SUITE_P(Setting, ReducedMotion, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
