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
#include "platform/input/Input.h"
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


// Players see the game's own ads: the banner over the map selector and the
// interstitial before the result panel offer the shop's next skin with its
// price; a tap on either opens the shop at the skins.
TEST(AdsPlacementTest, HouseAdsOfferTheShopAndATapOpensIt) {
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  ASSERT_TRUE(app->Boot());
  app->StepFrames(3);
  Menu1* menu = Menu1::_mainmenu;
  ASSERT_NE(menu, nullptr);
  menu->StartGame();
  app->StepFrames(66);
  menu->LevelSelect(0);
  app->StepFrames(2);
  ASSERT_TRUE(AnyBannerVisible());
  auto banner = plat::AdsSystem::ShownHouseAd(false);
  ASSERT_TRUE(banner.has_value()) << "a house ad, not a test banner";
  EXPECT_EQ(banner->headline, "A new bunny");
  EXPECT_EQ(banner->detail, "1000 carrots in the shop");
  EXPECT_NE(banner->picture, nullptr);
  // A tap on the strip (at the screen's bottom) is the ad's: the shop opens at the skins.
  plat::BannerView* b = plat::ads_detail::AdRuntime::Get().Banners().front();
  const float y = b->position() == plat::BannerPosition::Top ? 10.0f : 1070.0f;
  plat::Input::QueuePointer(plat::InputEvent::Type::PointerDown, 960, y, 1);
  app->Step();
  plat::Input::QueuePointer(plat::InputEvent::Type::PointerUp, 960, y, 1);
  app->StepFrames(2);
  EXPECT_TRUE(menu->shop->activeInHierarchy());
  EXPECT_TRUE(app->world().FindPath("Canvas/Shop/Content/Bunnies")->activeInHierarchy());
  EXPECT_FALSE(menu->menu3->activeInHierarchy()) << "the map selector made way";

  // Into a map and to its end: the interstitial offers it too.
  menu->BackFromShop();
  app->StepFrames(66);
  menu->MapSelect(0);
  app->StepFrames(5);
  ASSERT_EQ(app->world().activeSceneName(), "Gameplay");
  UIManager* hud = UIManager::_uiManager;
  ASSERT_NE(hud, nullptr);
  hud->finishGame->SetActive(true);
  hud->winGame->SetActive(true);
  for (int i = 0; i < 200 && !plat::AdsSystem::InterstitialShowing(); ++i) app->Step();
  ASSERT_TRUE(plat::AdsSystem::InterstitialShowing());
  auto full = plat::AdsSystem::ShownHouseAd(true);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->headline, "A new bunny");
  // A tap on its picture: the ad makes way and the shop opens over the run's end.
  plat::Input::QueuePointer(plat::InputEvent::Type::PointerDown, 960, 400, 1);
  app->Step();
  plat::Input::QueuePointer(plat::InputEvent::Type::PointerUp, 960, 400, 1);
  app->StepFrames(2);
  EXPECT_FALSE(plat::AdsSystem::InterstitialShowing());
  EXPECT_TRUE(app->world().FindPath("GameManager/Shop")->activeInHierarchy());
  EXPECT_TRUE(app->world().FindPath("GameManager/Shop/Content/Bunnies")->activeInHierarchy());
  EXPECT_FALSE(plat::AdsSystem::TakeHouseAdTap().has_value()) << "told once";
}

}  // namespace
