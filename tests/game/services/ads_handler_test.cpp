/*
 * Drives the ad service through its two modes, the SDK's own banner and interstitial and the
 * Amazon plug-in, and checks it mostly through the lines it logs. A test creates the service,
 * steps the app so that it starts, and makes its requests; loading, opening and closing then take
 * further steps, so the number of frames between calls matters. The log capture, the ad settings
 * and the ad runtime are reached through statics rather than through the service. The banner's
 * height rule and the two banner test controls are checked apart from that flow.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/services/AdsHandler.h"
#include "game/services/clickToHideBanner.h"
#include "game/services/clickToShowBanner.h"
#include "platform/ads/AdRuntime.h"
#include "platform/ads/AdSettings.h"
#include "platform/ads/AdsSystem.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Toast.h"
#include "tests/support/TestApp.h"

namespace {

using plat::Log;

// A headless app on tests/data/ads, whose ads.json sets the banner id, the
// plug-in key and package; the service is put on an object in code.
class AdsHandlerTest : public ::testing::Test {
 protected:
  // The capture is cleared after the app is made, so index 0 is the first line a test itself
  // causes.
  void SetUp() override {
    app = mdtest::MakeApp(MD_TEST_DATA "/ads");
    Log::ClearCapture();
  }
  // The service starts on the next Step, not here, so the mode set after Add is in place by then
  // and a test can still act before the start.
  AdsHandler* Make(bool amazon = false) {
    plat::SceneObject* o = app->world().CreateObject("AdsHandler");
    AdsHandler* h = o->Add<AdsHandler>();
    h->isForAmazon = amazon;
    return h;
  }
  // Matches whole lines only; a line with anything added is not counted.
  static int Count(const std::string& line) {
    const auto& l = Log::Captured();
    return int(std::count(l.begin(), l.end(), line));
  }
  static std::vector<std::string> Lines() { return Log::Captured(); }
  // Position of the first equal line, or -1 when there is none, so comparing positions also checks
  // order.
  static int Index(const std::string& line) {
    const auto& l = Log::Captured();
    auto it = std::find(l.begin(), l.end(), line);
    return it == l.end() ? -1 : int(it - l.begin());
  }
  std::unique_ptr<plat::App> app;
};

// Height over dpi gives the inches that choose the band: 1920 / 320 is 6 in and gives 90, 1280 /
// 320 is 4 in and gives 50. The last row is 6.75 in at half the density and gives 45, half of 90.
// A density of 0 gives 0.
TEST(BannerHeight, FollowsScreenInchesAndDensity) {
  struct Case {
    float heightPixels, dpi, expected;
  };
  const Case cases[] = {
      {1920, 320, 90},  // 6 in
      {1280, 320, 50},  // 4 in
      {1440, 320, 32},  // exactly 4.5 in: neither upper band
      {720, 320, 32},   // 2.25 in
      {800, 320, 32},   // exactly 2.5 in
      {1920, 0, 0},     // no density reported
      {1080, 160, 45},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(AdsHandler::BannerHeightFor(c.heightPixels, c.dpi), c.expected)
        << c.heightPixels << " px at " << c.dpi;
}

TEST_F(AdsHandlerTest, CalculateBannerHeightUsesTheCurrentScreen) {
  // Headless: the 1080-pixel design screen at the default 160 dpi, 6.75 in.
  EXPECT_FLOAT_EQ(AdsHandler::CalculateBannerHeight(), 45);
}

TEST_F(AdsHandlerTest, SdkModeStartLoadsOneBannerAndOneInterstitial) {
  AdsHandler* h = Make();
  app->Step();  // start
  EXPECT_EQ(Index("AdsHandler -> call for cache here"), 0);
  EXPECT_EQ(Index("<color=red>AdsHandler : LOADING BANNER ANDROID</color>"), 1);
  // Asserted, not expected, because the next lines dereference it.
  ASSERT_TRUE(h->banner);
  EXPECT_EQ(h->banner->unitId(), "ca-app-pub-1111111111111111/2222222201");
  EXPECT_EQ(h->banner->position(), plat::BannerPosition::Top);
  ASSERT_TRUE(h->interstitialAd);
  EXPECT_EQ(h->interstitialAd->unitId(), plat::AdSettings::interstitialUnitId());
  EXPECT_TRUE(h->isadMob);
  EXPECT_FALSE(h->isAdVisible);

  app->Step();  // loads complete
  EXPECT_EQ(Count("isadmob: True"), 1);
  EXPECT_TRUE(h->interstitialAd->isLoaded());
  EXPECT_TRUE(h->banner->isLoaded());
  EXPECT_FALSE(h->banner->isVisible()) << "nothing shows before a request";

  // A second initialise must keep the same banner object; the load line still counted once shows
  // that no new load began.
  plat::BannerView* first = h->banner.get();
  h->InitializeBannerad();
  EXPECT_EQ(h->banner.get(), first);
  EXPECT_EQ(Count("<color=red>AdsHandler : LOADING BANNER ANDROID</color>"), 1);
}

TEST_F(AdsHandlerTest, BannerRequestsBeforeTheBannerExistsAreIgnored) {
  AdsHandler* h = Make();  // created, not started: no banner yet
  // Set by hand so that a hide which got through would be seen clearing it. The empty log then
  // shows that the show request stopped early as well.
  h->isAdVisible = true;
  h->ShowBannerAd(false);
  EXPECT_TRUE(h->isAdVisible);
  h->ShowBannerAd(true);
  EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(AdsHandlerTest, ShowAndHideTheBanner) {
  AdsHandler* h = Make();
  app->Step();
  // One step in, the banner exists but has not loaded. isAdVisible follows the request at once,
  // while the banner's own isVisible waits for the load on the next step.
  h->ShowBannerAd(true);
  EXPECT_TRUE(h->isAdVisible);
  EXPECT_EQ(Count("AdsHandler : Show BannerAd"), 1);
  app->Step();
  EXPECT_TRUE(h->banner->isVisible()) << "a show before the load completes shows it once loaded";
  h->ShowBannerAd(false);
  EXPECT_FALSE(h->isAdVisible);
  EXPECT_FALSE(h->banner->isVisible());
  EXPECT_EQ(Count("AdsHandler : hide BannerAd"), 1);
}

TEST_F(AdsHandlerTest, AudioIsPausedWhileTheInterstitialIsOpenAndNoSecondOneLoads) {
  AdsHandler* h = Make();
  // One frame to start the service and one for the loads to complete.
  app->StepFrames(2);
  ASSERT_TRUE(h->interstitialAd && h->interstitialAd->isLoaded());
  h->ShowInterstitial();
  EXPECT_EQ(Count("ADSHANDLER -> ShowInterstitial"), 1);
  // The request only takes effect on the next step, which opens the ad and pauses the audio.
  app->Step();
  EXPECT_TRUE(plat::AdsSystem::InterstitialShowing());
  EXPECT_TRUE(plat::Audio::paused());

  // A headless ad closes by itself after kHeadlessCloseFrames; the extra frame lets the close be
  // handled.
  app->StepFrames(plat::ads_detail::AdRuntime::kHeadlessCloseFrames + 1);
  EXPECT_FALSE(plat::AdsSystem::InterstitialShowing());
  EXPECT_FALSE(plat::Audio::paused());
  EXPECT_FALSE(h->interstitialAd) << "the closed ad is destroyed";
  EXPECT_FALSE(h->isadMob);

  // With the ad gone the request is still logged, but it opens nothing and creates no new ad, so
  // the audio must keep playing.
  h->ShowInterstitial();
  app->StepFrames(3);
  EXPECT_EQ(Count("ADSHANDLER -> ShowInterstitial"), 2);
  EXPECT_FALSE(plat::AdsSystem::InterstitialShowing());
  EXPECT_FALSE(plat::Audio::paused());
  EXPECT_FALSE(h->interstitialAd);
}

TEST_F(AdsHandlerTest, FailedLoadClearsTheFlagWithoutRetry) {
  // Set before the first step, because the service begins its loads when it starts.
  plat::AdSettings::SetFailLoads(true);
  AdsHandler* h = Make();
  app->StepFrames(3);
  EXPECT_FALSE(h->isadMob);
  ASSERT_TRUE(h->interstitialAd);
  EXPECT_FALSE(h->interstitialAd->isLoaded());
  EXPECT_EQ(Count("isadmob: True"), 0);
  // The ad object exists but never loaded, so a request must open nothing.
  h->ShowInterstitial();
  app->Step();
  EXPECT_FALSE(plat::AdsSystem::InterstitialShowing());
  // The switch is static and outlives this test's app, so it is put back for the tests that
  // follow.
  plat::AdSettings::SetFailLoads(false);
}

TEST_F(AdsHandlerTest, AmazonModeForwardsEveryRequestToThePlugin) {
  const std::string cls = "Plugin org.test.meadow.amazonplugin.AmazonAds.";
  AdsHandler* h = Make(true);
  // The start itself makes the plug-in's initialise and load calls, which is why they head the
  // list below.
  app->Step();
  EXPECT_FALSE(h->banner);
  EXPECT_FALSE(h->interstitialAd);
  EXPECT_TRUE(AdsHandler::jc.valid());
  h->ShowBannerAd(true);
  h->ShowBannerAd(false);
  h->ShowInterstitial();
  std::vector<std::string> mine;
  // rfind with position 0 is a prefix test; it keeps the plug-in calls and the mode lines and
  // drops other log output.
  for (const std::string& l : Lines())
    if (l.rfind(cls, 0) == 0 || l.rfind("IS FOR AMAZON", 0) == 0) mine.push_back(l);
  // Comparing the whole list pins the order and rules out extra calls. A banner request logs the
  // mode line before its call, an interstitial request does not. The key appears masked except for
  // its end.
  EXPECT_EQ(mine, (std::vector<std::string>{
                      cls + "initialise(****************************cdef)",
                      cls + "loadInterstitialAd()",
                      "IS FOR AMAZON True",
                      cls + "loadNShowBannerAd()",
                      "IS FOR AMAZON True",
                      cls + "hideBannerAd()",
                      cls + "showInterstitialAd()",
                  }));
  EXPECT_EQ(Count("ADSHANDLER -> ShowInterstitial"), 0);
  EXPECT_FALSE(h->isAdVisible);
  // Searches the entire log, not just the filtered lines, for the unmasked key.
  for (const std::string& l : Lines()) EXPECT_EQ(l.find(plat::AdSettings::secondNetworkKey()), std::string::npos) << l;
}

TEST_F(AdsHandlerTest, EachPauseOrResumeRequestsOneInterstitial) {
  AdsHandler* h = Make();
  app->StepFrames(2);
  app->NotifyPause(true);
  EXPECT_EQ(Count("ADSHANDLER -> ShowInterstitial"), 1);
  // Gives the first ad time to open and close before the resume. That ad is then gone, so the
  // count is of requests, not of ads shown.
  app->StepFrames(plat::ads_detail::AdRuntime::kHeadlessCloseFrames + 2);
  app->NotifyPause(false);
  EXPECT_EQ(Count("ADSHANDLER -> ShowInterstitial"), 2);

  // A destroyed service no longer answers the notification.
  plat::Destroy(h->object());
  // Destroy is completed by a step, so the notification comes after it.
  app->Step();
  app->NotifyPause(true);
  EXPECT_EQ(Count("ADSHANDLER -> ShowInterstitial"), 2);
}

// The null answer before any service exists must not stick: the next call finds a. Once a is
// destroyed and a step has passed, the lookup moves on to b instead of returning the dead one.
TEST_F(AdsHandlerTest, GetInstanceCachesTheFirstActiveServiceUntilItIsDestroyed) {
  EXPECT_EQ(AdsHandler::GetInstance(), nullptr);
  AdsHandler* a = Make();
  AdsHandler* b = Make();
  EXPECT_EQ(AdsHandler::GetInstance(), a);
  plat::Destroy(a->object());
  app->Step();
  EXPECT_EQ(AdsHandler::GetInstance(), b);
}

TEST_F(AdsHandlerTest, BannerTestControlsOnlyShowAToast) {
  plat::SceneObject* o = app->world().CreateObject("Controls");
  struct Case {
    plat::Component* control;
    const char* toast;
  };
  const Case cases[] = {{o->Add<clickToHideBanner>(), "You've just clicked hideBanner"},
                        {o->Add<clickToShowBanner>(), "You've just clicked showBanner"}};
  for (const Case& c : cases) {
    // Called directly with no step in between, so the toast still has its full duration left.
    c.control->OnPointerPress();
    EXPECT_EQ(plat::Toast::current(), c.toast);
    EXPECT_FLOAT_EQ(plat::Toast::remaining(), plat::Toast::DurationSeconds(plat::Toast::kShort));
  }
  // Neither control may have created a banner in the ad runtime.
  EXPECT_TRUE(plat::ads_detail::AdRuntime::Get().Banners().empty());
}

}  // namespace
