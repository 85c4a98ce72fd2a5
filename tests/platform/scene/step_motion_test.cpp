#include <gtest/gtest.h>

#include "platform/scene/SceneObject.h"
#include "platform/scene/StepMotion.h"
#include "platform/scene/World.h"
#include "tests/support/TestApp.h"

namespace {

using plat::StepMotion;
using plat::Vec3;

// A world whose moves are tracked, as a window run's are.
class StepMotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = mdtest::MakeApp(MD_TEST_DATA "/core");
    StepMotion::SetTracking(true);
    StepMotion::BeginStep();
  }
  void TearDown() override { StepMotion::SetTracking(false); }
  plat::SceneObject* Make(const char* name, Vec3 at) {
    plat::SceneObject* o = app->world().CreateObject(name);
    o->SetLocalPosition(at);
    return o;
  }
  std::unique_ptr<plat::App> app;
};

TEST_F(StepMotionTest, MovedObjectsDrawBetweenTheirLastTwoPlacementsAndComeBackExactly) {
  plat::SceneObject* mover = Make("Mover", {0, 0, 0});
  plat::SceneObject* child = Make("Child", {1, 0, 0});
  child->SetParent(mover, false);
  plat::SceneObject* still = Make("Still", {5, 5, 0});
  StepMotion::BeginStep();  // all three exist before this step

  mover->SetLocalPosition({2, 0, 0});
  mover->SetLocalPosition({4, 2, 0});  // two writes in a step: one entry, from the step's start
  mover->SetLocalEuler({0, 0, 350});
  EXPECT_EQ(StepMotion::movedCount(), 1u);
  const uint64_t stamp = mover->placementStamp();
  {
    StepMotion::Blend between(0.25f);
    EXPECT_FLOAT_EQ(mover->position().x, 1);
    EXPECT_FLOAT_EQ(mover->position().y, 0.5f);
    EXPECT_FLOAT_EQ(mover->localEuler().z, -2.5f) << "0 to 350 degrees turns the short way";
    EXPECT_NEAR(child->position().x, 2, 1e-3) << "a child goes along with its parent";
    EXPECT_FLOAT_EQ(still->position().x, 5);
  }
  EXPECT_EQ(mover->localPosition(), (Vec3{4, 2, 0}));
  EXPECT_FLOAT_EQ(mover->localEuler().z, 350);
  EXPECT_EQ(mover->placementStamp(), stamp) << "drawing between steps must not look like a move to physics";

  StepMotion::BeginStep();
  StepMotion::Blend none(0.5f);
  EXPECT_EQ(mover->localPosition(), (Vec3{4, 2, 0})) << "not moved in the last step: drawn where it is";
}

TEST_F(StepMotionTest, NewReparentedAndDestroyedObjectsAreDrawnAsTheyStand) {
  plat::SceneObject* parent = Make("Parent", {10, 0, 0});
  plat::SceneObject* moved = Make("Moved", {0, 0, 0});
  plat::SceneObject* doomed = Make("Doomed", {0, 0, 0});
  StepMotion::BeginStep();

  plat::SceneObject* born = Make("Born", {3, 0, 0});  // created in this step, placed after
  born->SetLocalPosition({6, 0, 0});
  moved->SetLocalPosition({1, 0, 0});
  moved->SetParent(parent, true);
  doomed->SetLocalPosition({1, 0, 0});
  app->world().Destroy(doomed);
  app->world().FlushDestroyed();  // freed: its entry must go with it
  EXPECT_EQ(StepMotion::movedCount(), 1u);

  StepMotion::Blend between(0.5f);
  EXPECT_FLOAT_EQ(born->position().x, 6);
  EXPECT_FLOAT_EQ(moved->position().x, 1) << "its start placement was under another parent";
}

// A scrolling texture's offset is drawn between steps too, the short way
// across the wrap from one texture width to the next.
TEST_F(StepMotionTest, TextureOffsetsBlendAcrossTheWrap) {
  plat::Vec2 offset{0.98f, 0.5f};
  StepMotion::RecordOffset(&offset);
  offset = {0.02f, 0.5f};
  StepMotion::RecordOffset(&offset);  // a second change in the step keeps the start value
  {
    StepMotion::Blend between(0.25f);
    EXPECT_NEAR(offset.x, 0.99f, 1e-5);
    EXPECT_FLOAT_EQ(offset.y, 0.5f);
  }
  EXPECT_FLOAT_EQ(offset.x, 0.02f);
  StepMotion::ForgetOffset(&offset);
  StepMotion::Blend after(0.25f);
  EXPECT_FLOAT_EQ(offset.x, 0.02f) << "a forgotten value is left alone";
}

}  // namespace
