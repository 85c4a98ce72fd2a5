// The camera as a player feels it on the shipped gameplay scene: a hop on
// flat ground leaves the view still, the bunny's x is kept exactly, and a
// restart somewhere else takes the view along at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/play/PlayerController.h"
#include "platform/render/Camera.h"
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

}  // namespace
