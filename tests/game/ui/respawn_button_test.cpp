/*
 * Puts a run into its lost state with a chosen number of respawns in the preferences, then checks
 * the respawn button's count, tint and shop hint, and that asking to go on with none owned is
 * refused.
 */
#include <gtest/gtest.h>

#include "game/play/PlayerController.h"
#include "game/ui/RespawnButton.h"
#include "game/ui/Shake.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"
#include "tests/support/GameplayApp.h"

namespace {

using PC = PlayerController;

// The shipped game-over panel: its respawn button says what is owned.
class RespawnButtonTest : public mdtest::GameplayTest {
 protected:
  // Fakes the loss by setting the player's state and showing the panel by hand, so no crash has to
  // be played. The result may be null, so callers assert on it first.
  RespawnButton* GameOver(int respawns) {
    Options o;
    o.map = 1;
    o.assets = MD_SOURCE_ASSETS;
    o.prefs = {{"itemRespawn", respawns}};
    Open(o);
    PC::life = 0;
    PC::isDie = true;
    hud->finishGame->SetActive(true);
    hud->loseGame->SetActive(true);
    Seconds(1.2f);
    // EXPECT, since a fatal ASSERT needs a function returning void.
    EXPECT_TRUE(Active("Canvas/FinishGame/LoseButtons/Respawn")) << "the lose banner settled";
    return app->world().FindFirst<RespawnButton>();
  }
};

TEST_F(RespawnButtonTest, WithNoneOwnedItIsGreyedAndPointsToTheShop) {
  RespawnButton* b = GameOver(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->count->text, "0");
  EXPECT_LT(b->art->color.r, 1.0f);
  EXPECT_TRUE(b->shopHint->activeInHierarchy());
  // With a count of 0 this leaves isDie set and answers with a toast and a shake.
  gm->Next();
  app->Step();
  EXPECT_EQ(plat::Toast::current(), "No respawns left: get them in the shop");
  ASSERT_NE(b->object()->Get<Shake>(), nullptr);
  EXPECT_TRUE(b->object()->Get<Shake>()->running()) << "it shakes on the stopped game";
  EXPECT_TRUE(PC::isDie) << "still refused";
}

TEST_F(RespawnButtonTest, WithSomeOwnedItShowsTheCount) {
  RespawnButton* b = GameOver(2);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->count->text, "2");
  EXPECT_EQ(b->art->color, plat::Color{});
  EXPECT_FALSE(b->shopHint->activeInHierarchy());
}

}  // namespace
