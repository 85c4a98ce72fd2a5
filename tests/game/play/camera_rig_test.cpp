// The camera as a player feels it on the shipped gameplay scene: a hop on
// flat ground leaves the view still, the bunny's x is kept exactly, and a
// restart somewhere else takes the view along at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/play/PlayerController.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "tests/support/GameplayApp.h"

namespace {

class CameraRigTest : public mdtest::GameplayTest {
 protected:
  void SetUp() override {
    Options o;
    o.assets = MD_SOURCE_ASSETS;
    Open(o);
    Seconds(2.2f);  // the countdown; the bunny stands on the ground
    bunny = Find("Bunny");
    cam = Find("Main Camera");
    ASSERT_TRUE(bunny && cam);
  }
  plat::SceneObject* bunny = nullptr;
  plat::SceneObject* cam = nullptr;
};

TEST_F(CameraRigTest, AHopLeavesTheViewStillAndXIsKept) {
  auto* pc = bunny->Get<PlayerController>();
  const float y0 = cam->position().y, dx = cam->position().x - bunny->position().x;
  const float h0 = cam->Get<plat::Camera>()->halfHeight;
  pc->StartSprint();
  app->Step();
  pc->Jump();
  float drift = 0, xErr = 0, peak = 0;
  for (int i = 0; i < 60; ++i) {
    app->Step();
    drift = std::max(drift, std::fabs(cam->position().y - y0));
    xErr = std::max(xErr, std::fabs(cam->position().x - bunny->position().x - dx));
    peak = std::max(peak, bunny->position().y);
  }
  EXPECT_GT(peak, -0.63f + 1.5f) << "the hop went up";
  EXPECT_LT(drift, 1e-3f);
  EXPECT_LT(xErr, 1e-3f);
  EXPECT_EQ(cam->Get<plat::Camera>()->halfHeight, h0);
}

TEST_F(CameraRigTest, ARestartElsewhereTakesTheViewAlongAtOnce) {
  const plat::Vec3 c0 = cam->position(), b0 = bunny->position();
  bunny->SetPosition({b0.x + 40, b0.y + 6, 0});
  app->Step();
  EXPECT_NEAR(cam->position().x - c0.x, 40, 1e-3f);
  EXPECT_NEAR(cam->position().y - c0.y, bunny->position().y - b0.y, 0.05f) << "no easing over from the old place";
}

// A spring's throw widens the view so the ground stays in sight, but only so
// far that the bunny still reads at least 80 px tall at 720p. The backdrop
// keeps its size on screen, so a wider view makes the world look shrunk: at
// 3.5 times the view the bunny was about 50 px tall.
TEST_F(CameraRigTest, ASpringThrowKeepsTheBunnyAtLeast80PxTallAt720p) {
  Options o;
  o.assets = MD_SOURCE_ASSETS;
  o.width = 1280;
  o.height = 720;
  Open(o);
  Seconds(2.2f);
  bunny = Find("Bunny");
  ASSERT_TRUE(bunny);
  plat::Camera* view = Find("Main Camera")->Get<plat::Camera>();
  // The standing bunny's height: every part it draws, together.
  float y0 = 1e9f, y1 = -1e9f;
  app->world().ForEach<plat::SpriteRenderer>([&](plat::SpriteRenderer& r) {
    plat::Rect b;
    bool under = false;
    for (plat::SceneObject* p = r.object(); p; p = p->parent()) under = under || p == bunny;
    if (!under || !r.object()->activeInHierarchy() || !r.WorldBounds(b)) return;
    y0 = std::min(y0, b.y);
    y1 = std::max(y1, b.y + b.h);
  });
  const float tall = y1 - y0;
  ASSERT_GT(tall, 1.0f);
  const float base = view->halfHeight;
  ASSERT_NEAR(tall * view->pixelsPerUnit(), tall * 720 / (2 * base), 0.5f);

  bunny->Get<PlayerController>()->StartSprint();
  app->Step();
  bunny->Get<plat::RigidBody>()->SetVelocity({0, 40});  // a spring's throw
  float widest = base;
  for (int i = 0; i < 240; ++i) {
    app->Step();
    widest = std::max(widest, view->halfHeight);
  }
  EXPECT_GT(widest, base * 1.2f) << "the throw widened the view";
  EXPECT_GE(tall * 720 / (2 * widest), 80) << "widest half-height " << widest << ", bunny " << tall << " units";
}

}  // namespace
