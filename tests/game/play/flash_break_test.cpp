// The flash smashes hazards in the bunny's way for as long as it is on, and
// only hazards: a gap's floor still costs a life.
#include <gtest/gtest.h>

#include "game/play/PlayerController.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIText.h"
#include "tests/support/GameplayApp.h"

namespace {

using PC = PlayerController;

class FlashBreakTest : public mdtest::GameplayTest {
 protected:
  // The shipped gameplay scene at map 1, the countdown over, two flashes in stock.
  void SetUp() override {
    Options o;
    o.assets = MD_SOURCE_ASSETS;
    o.prefs = {{"itemFlash", 2}};
    Open(o);
    Seconds(2.2f);
    bunny = Find("Bunny");
    ASSERT_NE(bunny, nullptr);
    pc = bunny->Get<PC>();
  }
  // A hazard on the flat ground `ahead` units in front of the bunny.
  plat::SceneObject* Hazard(float ahead, const char* name = nullptr) {
    plat::ObjectTemplate* t = plat::Resources::LoadTemplate("props/dead");
    EXPECT_NE(t, nullptr);
    plat::SceneObject* h = app->world().Instantiate(*t, bunny->position() + plat::Vec3(ahead, -0.73f, 0));
    if (h && name) h->SetName(name);
    return h;
  }
  void Run(float seconds) {
    pc->StartSprint();
    Seconds(seconds);
  }
  // The flash is spent running, not standing at "hold to run".
  void Flash() {
    PC::start = true;
    gm->FlashItem();
    PC::start = false;
  }
  plat::SceneObject* bunny = nullptr;
  PC* pc = nullptr;
};

TEST_F(FlashBreakTest, BreaksAHazardWithoutADeathAndCountsDown) {
  Flash();
  Seconds(0.5f);
  auto* left = Find("Canvas/Status/Flash/TimeLeft");
  ASSERT_NE(left, nullptr);
  EXPECT_TRUE(left->activeInHierarchy());
  EXPECT_EQ(left->Get<plat::UIText>()->text, "10");
  plat::SceneObject* h = Hazard(3);
  const float x = h->position().x;
  Run(1);
  EXPECT_GT(bunny->position().x, x + 1) << "ran through it";
  EXPECT_FALSE(h->activeInHierarchy()) << "broken";
  EXPECT_FALSE(PC::isDie);
  EXPECT_EQ(PC::life, 3);
  EXPECT_EQ(CountLog("DIED"), 0);
  EXPECT_EQ(left->Get<plat::UIText>()->text, "9");
}

TEST_F(FlashBreakTest, OnceTheTimerEndsAHazardKillsAgain) {
  Flash();
  Seconds(10.1f);
  ASSERT_FALSE(gm->useFlash);
  EXPECT_FALSE(Active("Canvas/Status/Flash/TimeLeft"));
  plat::SceneObject* h = Hazard(3);
  Run(1);
  EXPECT_TRUE(h->activeInHierarchy());
  EXPECT_EQ(CountLog("DIED"), 1);
  EXPECT_EQ(PC::life, 2);
}

TEST_F(FlashBreakTest, AGapFloorStaysDeadly) {
  Flash();
  plat::SceneObject* floor = Hazard(3, "PitTest");
  Run(1);
  EXPECT_TRUE(floor->activeInHierarchy());
  EXPECT_EQ(CountLog("DIED"), 1);
  EXPECT_EQ(PC::life, 2);
}

}  // namespace
