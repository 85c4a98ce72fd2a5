#include <cmath>

#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "tests/game/play/PlayFixture.h"

namespace {

using mdtest::PlayFixture;

class Props : public PlayFixture {};

TEST_F(Props, MagnetCarrotsFlyOnlyWhileTheMagnetIsOnAndTheyAreInView) {
  Boot();
  Put({-4, 0, 0});
  plat::SceneObject* carrot = Obj("Carrot1");
  // Map content sits deeper than the bunny; the flight stays in the plane.
  carrot->SetPosition(carrot->position() + plat::Vec3(0, 0, 100));
  const plat::Vec3 start = carrot->position();

  gm->useMagnet = false;
  Obj("PropsCam")->SetActive(true);
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(carrot->position().x, start.x) << "magnet off";

  gm->useMagnet = true;
  Obj("PropsCam")->SetActive(false);
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(carrot->position().x, start.x) << "out of every camera's view";

  Obj("PropsCam")->SetActive(true);
  Seconds(0.5f);
  const plat::Vec3 moved = carrot->position() - start;
  const plat::Vec3 towards = bunny->position() - start;
  // Only x and y count, because the carrot sits 100 deeper and that gap would swamp the direction.
  // At 10 units a second, half a second moves it 5, so dividing the move by 5 gives the unit
  // direction.
  const float dist = std::sqrt(towards.x * towards.x + towards.y * towards.y);
  EXPECT_NEAR(std::sqrt(moved.x * moved.x + moved.y * moved.y), 10 * 0.5f, 0.01f);
  EXPECT_NEAR(moved.x / 5, towards.x / dist, 1e-3) << "straight at the bunny";
  EXPECT_NEAR(moved.y / 5, towards.y / dist, 1e-3);
  EXPECT_FLOAT_EQ(carrot->position().z, 100);

  plat::Time::SetTimeScale(0);
  const plat::Vec3 frozen = carrot->position();
  Frames(10);
  EXPECT_FLOAT_EQ(carrot->position().x, frozen.x);
}

TEST_F(Props, AMagnetCarrotLandsOnTheBunnyAndIsTaken) {
  Boot();
  gm->useMagnet = true;
  Obj("PropsCam")->SetActive(true);
  plat::SceneObject* carrot = Obj("Carrot1");
  // The carrot starts 1.5 to the right. After 0.1 s it has flown 1 and is 0.5 away; the next 0.1 s
  // is more than it needs to arrive.
  Put(carrot->position() + plat::Vec3(-1.5f, 0, 0));
  Seconds(0.1f);
  EXPECT_NEAR(carrot->position().x, bunny->position().x + 0.5f, 0.02f);
  Seconds(0.1f);
  EXPECT_EQ(Field("colletectedCarrot"), "1");
}

// The backdrop drifts left, against the run, as far backdrops do: the left
// edge shows the texture at the offset (render_test pins that), so the offset
// grows. It used to shrink, and level 3's windmill slid along with the bunny.
TEST_F(Props, TheBackgroundDriftsLeftFromGameTimeOnlyWhileTheRunIsOn) {
  Boot();  // one frame done
  plat::Material* mat = Obj("Background")->Get<plat::SpriteRenderer>()->material;
  Frames(118);
  EXPECT_FLOAT_EQ(mat->GetTextureOffset("_MainTex").x, 0) << "not started";
  PlayerController::start = true;
  app->Step();
  ASSERT_NEAR(plat::Time::time(), 2.0f, 1e-4);
  EXPECT_NEAR(mat->GetTextureOffset("_MainTex").x, 0.1f, 1e-4);
  EXPECT_FLOAT_EQ(gm->scrollBGSpeed, -0.05f);

  PlayerController::start = false;
  Frames(59);
  EXPECT_NEAR(mat->GetTextureOffset("_MainTex").x, 0.1f, 1e-4) << "kept while stopped";
  PlayerController::start = true;
  app->Step();
  EXPECT_NEAR(mat->GetTextureOffset("_MainTex").x, 0.15f, 1e-4) << "jumps to the current game time";
}

TEST_F(Props, TheBackgroundSpansThreeHalfHeightsAtTheScreensAspect) {
  Boot();
  const plat::Vec3 s = Obj("Background")->localScale();
  EXPECT_FLOAT_EQ(s.x, 15);
  // 15 divided by 16/9 is 8.4375.
  EXPECT_FLOAT_EQ(s.y, 8.4375f);
  EXPECT_FLOAT_EQ(s.z, 0);
}

TEST_F(Props, TheCameraClosesTheGapBySmoothingTimesFrameTime) {
  Boot();
  plat::SceneObject* cam = Obj("Main Camera");
  // The offset was taken at start: camera at (0, 0, -10), bunny at (-4, -0.5, 0).
  Put({-4, -0.5f, 0});
  Frames(60);
  EXPECT_NEAR(cam->position().x, 0, 1e-3);

  Put({2, 0, 0});
  const float before = cam->position().x;
  app->Step();
  // The start offset adds 4 to the bunny's x, so the target is 6. A frame closes 5/60 of the gap,
  // about 0.5 from 0.
  EXPECT_NEAR(cam->position().x - before, (6 - before) * 5.0f / 60, 1e-3);

  // A frame of 0.2 s lands on the target in one step.
  Put({10, 3, 0});
  // 12/60 is 0.2 s, and 5 times 0.2 closes the whole gap: the target is 10 + 4 = 14 and 3 + 0.5 =
  // 3.5.
  plat::Time::SetTimeScale(12);
  app->Step();
  EXPECT_NEAR(cam->position().x, 14, 1e-3);
  EXPECT_NEAR(cam->position().y, 3.5f, 1e-3);
  EXPECT_NEAR(cam->position().z, -10, 1e-3);
}

TEST_F(Props, ACupsAnimationRemovesItAndASpringsNeedsAPushedSprite) {
  Boot();
  Anim("Cup1")->Play("cupdisappear");
  // Long enough for the clip to end, which is what removes the cup.
  Seconds(0.3f);
  EXPECT_FALSE(Active("Cup1"));
  EXPECT_FALSE(Anim("Cup1")->enabled());

  // Without a pushed sprite the pad keeps its look but stops animating.
  plat::Sprite* before = Obj("Spring")->Get<plat::SpriteRenderer>()->sprite;
  Anim("Spring")->Play("Spring");
  Seconds(0.3f);
  EXPECT_FALSE(Anim("Spring")->enabled());
  EXPECT_EQ(Obj("Spring")->Get<plat::SpriteRenderer>()->sprite, before);
}

}  // namespace
