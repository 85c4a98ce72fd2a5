// A check point stands with its flag lowered until the bunny's pass counts;
// then its flag goes up and its marker on the progress bar lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/play/CheckPointFlags.h"
#include "game/play/PlayerController.h"
#include "platform/physics/Collider.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIImage.h"
#include "tests/support/GameplayApp.h"

namespace {

class CheckPointFlagsTest : public mdtest::GameplayTest {
 protected:
  // The shipped scene at map 1, after the countdown.
  void Start(std::vector<std::pair<std::string, int>> prefs = {}) {
    Options o;
    o.assets = MD_SOURCE_ASSETS;
    o.prefs = std::move(prefs);
    Open(o);
    Seconds(2.2f);
    app->world().ForEach<plat::Collider>([&](plat::Collider& c) {
      if (c.isTrigger && c.object()->tag() == "checkPoint") posts.push_back(c.object());
    });
    std::sort(posts.begin(), posts.end(), [](auto* a, auto* b) { return a->position().x < b->position().x; });
    ASSERT_EQ(posts.size(), 2u) << "map 1 has two check points";
    for (plat::SceneObject* c : Find("Canvas/Road")->children())
      if (c->name() == "CheckPoint" && c->localScale().x > 0) marks.push_back(c);
    std::sort(marks.begin(), marks.end(), [](auto* a, auto* b) { return a->localPosition().x < b->localPosition().x; });
    ASSERT_EQ(marks.size(), 2u);
  }
  static std::string Look(plat::SceneObject* o) {
    auto* r = o->Get<plat::SpriteRenderer>();
    return r && r->sprite ? r->sprite->assetName() : "";
  }
  static std::string Mark(plat::SceneObject* o) {
    auto* i = o->Get<plat::UIImage>();
    return i && i->sprite() ? i->sprite()->assetName() : "";
  }
  // The cloth's height above its post's foot.
  static float Cloth(plat::SceneObject* post) {
    for (plat::SceneObject* c : post->children())
      if (c->Get<plat::SpriteRenderer>()) return c->position().y - post->position().y;
    return -1;
  }
  std::vector<plat::SceneObject*> posts, marks;
};

TEST_F(CheckPointFlagsTest, APassHoistsItsFlagAndLightsItsMarker) {
  Start();
  for (plat::SceneObject* p : posts) {
    EXPECT_EQ(Look(p), "props/checkpoint0_post");
    EXPECT_NEAR(Cloth(p), 0.55f, 1e-3f) << "lowered";
  }
  Find("Bunny")->SetPosition(posts[0]->position() + plat::Vec3(0, 0.73f, 0));
  Seconds(1);
  EXPECT_EQ(PlayerController::currentPoint, 1);
  EXPECT_NEAR(Cloth(posts[0]), 1.84f, 1e-3f) << "hoisted";
  EXPECT_NEAR(Cloth(posts[1]), 0.55f, 1e-3f);
  EXPECT_EQ(Mark(marks[0]), "gameplay/flag_marker_on");
  EXPECT_EQ(Mark(marks[1]), "gameplay/flag_marker");
}

// A check-point skip counts without a pass: the marker lights, but no flag
// goes up on a post the bunny never reached.
TEST_F(CheckPointFlagsTest, ASkipLightsTheMarkerOnly) {
  Start({{"itemCheckPoint", 1}});
  gm->CheckPointItem();
  Seconds(1);
  EXPECT_EQ(PlayerController::currentPoint, 1);
  EXPECT_EQ(Mark(marks[0]), "gameplay/flag_marker_on");
  EXPECT_NEAR(Cloth(posts[0]), 0.55f, 1e-3f);
}

}  // namespace
