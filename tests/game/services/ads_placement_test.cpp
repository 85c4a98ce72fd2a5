/*
 * Walks a headless app from the main menu through a level and map choice into the Gameplay scene,
 * then switches the win banner on by hand. The ad banner has to show at the map choice and be gone
 * once the map runs. The captured log and the time scale then show that the interstitial is
 * requested as the win banner settles, and that audio stays paused until the ad closes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/menu/Menu1.h"
#include "game/services/AdsHandler.h"
#include "game/ui/UIManager.h"
#include "platform/ads/AdRuntime.h"
#include "platform/ads/AdsSystem.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "tests/support/TestApp.h"

namespace {

bool AnyBannerVisible() {
  auto banners = plat::ads_detail::AdRuntime::Get().Banners();
  return std::any_of(banners.begin(), banners.end(), [](plat::BannerView* b) { return b->isVisible(); });
}

// Matches whole lines and gives the first hit, or -1 when there is none.
int IndexOf(const std::string& line) {
  const auto& l = plat::Log::Captured();
  auto it = std::find(l.begin(), l.end(), line);
  return it == l.end() ? -1 : int(it - l.begin());
}

// From the level choice into a map and to its win banner, on the shipped scenes.
TEST(AdsPlacementTest, BannerGoesWithTheMenuAndTheWinBannerRequestsTheInterstitial) {
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  ASSERT_TRUE(app->Boot());
  app->StepFrames(3);
  Menu1* menu = Menu1::_mainmenu;
  ASSERT_NE(menu, nullptr);
  menu->StartGame();
  app->StepFrames(66);
  menu->LevelSelect(0);
  app->Step();
  EXPECT_TRUE(AnyBannerVisible());

  menu->MapSelect(0);
  app->StepFrames(3);
  ASSERT_EQ(app->world().activeSceneName(), "Gameplay");
  AdsHandler* ads = AdsHandler::GetInstance();
  ASSERT_NE(ads, nullptr) << "the gameplay scene has its own service";
  EXPECT_EQ(ads->object()->Root()->name(), "AdsHandler");
  EXPECT_FALSE(AnyBannerVisible()) << "a map starts without the banner";
  app->StepFrames(2);
  ASSERT_TRUE(ads->interstitialAd && ads->interstitialAd->isLoaded());

  UIManager* hud = UIManager::_uiManager;
  ASSERT_NE(hud, nullptr);
  ASSERT_TRUE(hud->finishGame && hud->winGame);
  // Drops earlier lines so that both positions below belong to this win.
  plat::Log::ClearCapture();
  hud->finishGame->SetActive(true);
  hud->winGame->SetActive(true);
  // Stops on the first frame with time at 0, since the ad is expected one step later; 120 frames
  // is the limit.
  for (int i = 0; i < 120 && plat::Time::timeScale() != 0; ++i) app->Step();
  const int settled = IndexOf("111111111111");
  // Without this check, a missing line (-1) would let a request at index 0 pass as -1 + 1.
  ASSERT_GE(settled, 0);
  EXPECT_EQ(IndexOf("ADSHANDLER -> ShowInterstitial"), settled + 1);
  EXPECT_EQ(plat::Time::timeScale(), 0);

  app->Step();
  EXPECT_TRUE(plat::AdsSystem::InterstitialShowing()) << "the ad opens while game time stands still";
  EXPECT_TRUE(plat::Audio::paused());
  app->StepFrames(plat::ads_detail::AdRuntime::kHeadlessCloseFrames + 1);
  EXPECT_FALSE(plat::Audio::paused());
}

}  // namespace
