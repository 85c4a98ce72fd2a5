/*
 * Drives an ads plug-in purely by method name through PluginClass and judges the effect from
 * outside: by the log lines, by the banner AdRuntime holds and by the interstitial flag of
 * AdsSystem. Each test starts from the class handle found during set-up, sends static calls and
 * steps frames where an effect needs time to show. A call to initialise with a key has to precede
 * the load calls, because earlier ones leave no ad behind. That initialised state belongs to one
 * run of the app and does not carry over to the next.
 */
#include "platform/ads/AdRuntime.h"
#include "platform/ads/AdsSystem.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/PluginClass.h"
#include "tests/platform/ads/AdsFixture.h"

namespace {

using plat::AdSettings;
using plat::AdsSystem;
using plat::PluginClass;

class PluginTest : public adstest::AdsTest {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test here works with an invalid
  // handle.
  void SetUp() override {
    AdsTest::SetUp();
    jc = PluginClass::Find(AdSettings::pluginClassName());
    ASSERT_TRUE(jc.valid());
  }
  // Looks the banner up afresh on each call, since it appears and vanishes during a test. Null
  // means there is none, so tests assert on it before using the pointer.
  static plat::BannerView* PluginBanner() {
    auto banners = plat::ads_detail::AdRuntime::Get().Banners();
    return banners.empty() ? nullptr : banners.front();
  }
  PluginClass jc;
};

TEST_F(PluginTest, CallsAreLoggedInOrderWithTheKeyMasked) {
  const std::string key = AdSettings::secondNetworkKey();
  const std::string cls = "Plugin org.test.meadow.amazonplugin.AmazonAds.";
  jc.CallStatic("initialise", {key});
  jc.CallStatic("loadInterstitialAd");
  jc.CallStatic("loadNShowBannerAd");
  jc.CallStatic("hideBannerAd");
  jc.CallStatic("showInterstitialAd");
  // The key is second here and first in initialise, so masking must not depend on its position,
  // while the plain "5" stays readable. The call is logged even though the plug-in has no such
  // method.
  jc.CallStatic("rewardUser", {"5", key});
  EXPECT_EQ(LinesStartingWith(cls), (std::vector<std::string>{
                                        cls + "initialise(****************************cdef)",
                                        cls + "loadInterstitialAd()",
                                        cls + "loadNShowBannerAd()",
                                        cls + "hideBannerAd()",
                                        cls + "showInterstitialAd()",
                                        cls + "rewardUser(5, ****************************cdef)",
                                    }));
  EXPECT_FALSE(LogMentions(key));
  EXPECT_TRUE(LogMentions("Plugin has no method rewardUser"));
}

TEST_F(PluginTest, DrivesTheBannerAndInterstitialPlaceholders) {
  jc.CallStatic("initialise", {AdSettings::secondNetworkKey()});
  jc.CallStatic("loadInterstitialAd");
  jc.CallStatic("loadNShowBannerAd");
  Frames(1);
  ASSERT_NE(PluginBanner(), nullptr);
  EXPECT_TRUE(PluginBanner()->isVisible());
  jc.CallStatic("hideBannerAd");
  EXPECT_FALSE(PluginBanner()->isVisible());
  // No frame is stepped between this call and the check, so showing a loaded banner again has to
  // work at once.
  jc.CallStatic("loadNShowBannerAd");
  EXPECT_TRUE(PluginBanner()->isVisible()) << "the loaded banner is reused";

  // The plug-in has its next interstitial ready after each one is closed.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    jc.CallStatic("showInterstitialAd");
    Frames(1);
    EXPECT_TRUE(AdsSystem::InterstitialShowing());
    // A headless interstitial closes by itself after this many frames, and two more give some
    // slack. Round two makes no load call, so it passes only if the next ad was readied without
    // one.
    Frames(plat::ads_detail::AdRuntime::kHeadlessCloseFrames + 2);
    EXPECT_FALSE(AdsSystem::InterstitialShowing());
  }
}

TEST_F(PluginTest, CallsBeforeInitialiseOrOnAMissingClassDoNothing) {
  jc.CallStatic("loadInterstitialAd");
  jc.CallStatic("loadNShowBannerAd");
  // Without a key this does not count as initialising, so the show call below still has nothing to
  // show.
  jc.CallStatic("initialise");
  Frames(2);
  jc.CallStatic("showInterstitialAd");
  Frames(2);
  EXPECT_EQ(PluginBanner(), nullptr);
  EXPECT_FALSE(AdsSystem::InterstitialShowing());
  EXPECT_TRUE(LogMentions("before initialise"));
  EXPECT_TRUE(LogMentions("needs the application key"));

  PluginClass missing = PluginClass::Find("com.other.amazonplugin.AmazonAds");
  EXPECT_FALSE(missing.valid());
  EXPECT_TRUE(LogMentions("Plugin class com.other.amazonplugin.AmazonAds not found"));
  missing.CallStatic("initialise", {AdSettings::secondNetworkKey()});
  missing.CallStatic("loadNShowBannerAd");
  Frames(2);
  EXPECT_EQ(PluginBanner(), nullptr);
  EXPECT_FALSE(LogMentions(AdSettings::secondNetworkKey()));
  EXPECT_FALSE(PluginClass().valid());
}

TEST_F(PluginTest, StateEndsWithTheRun) {
  jc.CallStatic("initialise", {AdSettings::secondNetworkKey()});
  jc.CallStatic("loadNShowBannerAd");
  Frames(1);
  ASSERT_NE(PluginBanner(), nullptr);
  // The old app has to go first: a plain assignment would build the new one while the old one was
  // still alive. The handle jc is kept across both runs on purpose.
  app.reset();
  app = mdtest::MakeApp(MD_TEST_DATA "/ads");
  EXPECT_EQ(PluginBanner(), nullptr);
  jc.CallStatic("loadNShowBannerAd");
  EXPECT_TRUE(LogMentions("before initialise")) << "a new run starts uninitialised";
}

}  // namespace
