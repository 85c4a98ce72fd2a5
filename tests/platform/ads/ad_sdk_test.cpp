/*
 * Drives banners and interstitials through their whole life on a headless app: load, show, close,
 * failure and destruction. Calls on an ad only make a request, and the frame loop delivers the
 * result, so the tests call Frames between a request and its check. Interstitial handlers write
 * their names to one shared list, whose order and length prove which events came and which did
 * not. By default the app uses headless timing, where an open ad closes by itself; tests of the
 * desktop behaviour switch the timing first.
 */
#include <memory>

#include "platform/ads/AdRuntime.h"
#include "platform/ads/AdsSystem.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/input/Input.h"
#include "tests/platform/ads/AdsFixture.h"

namespace {

using plat::AdRequest;
using plat::AdSettings;
using plat::AdsSystem;
using plat::BannerPosition;
using plat::BannerSize;
using plat::BannerView;
using plat::InterstitialAd;

class AdSdkTest : public adstest::AdsTest {
 protected:
  // An interstitial whose events are written to `events` by name.
  std::unique_ptr<InterstitialAd> MakeInterstitial() {
    // The handlers keep a pointer to the fixture, which outlives the ads made in a test body. They
    // run in list order, so a test can put its own handler before or after these.
    auto ad = std::make_unique<InterstitialAd>(AdSettings::interstitialUnitId());
    ad->onLoaded.push_back([this] { events.push_back("loaded"); });
    ad->onFailedToLoad.push_back([this] { events.push_back("failed"); });
    ad->onOpening.push_back([this] { events.push_back("opening"); });
    ad->onClosed.push_back([this] { events.push_back("closed"); });
    return ad;
  }
  // The desktop's timing: loads take 0.3 s and nothing closes by itself.
  void UseWindowedTiming() { plat::ads_detail::AdRuntime::Get().BeginRun(false); }
  // Shared by the ads made with MakeInterstitial, so a test that goes through several rounds has
  // to clear it between them.
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(AdSdkTest, BannerLoadsAtTheNextFrameAndIsVisibleOnlyLoadedAndShown) {
  BannerView banner(AdSettings::bannerUnitId(), BannerSize::Smart, BannerPosition::Top);
  EXPECT_FALSE(banner.isLoaded());
  banner.Load(AdRequest::Default());
  // Asked for while the load is still pending; the request is remembered and applied once the load
  // completes.
  banner.Show();
  EXPECT_FALSE(banner.isLoaded()) << "loads never complete inside Load";
  EXPECT_FALSE(banner.isVisible()) << "a banner shows only once loaded";
  Frames(1);
  EXPECT_TRUE(banner.isLoaded());
  EXPECT_TRUE(banner.isVisible()) << "a show request made during the load takes effect";
  banner.Hide();
  EXPECT_FALSE(banner.isVisible());
  banner.Show();
  EXPECT_TRUE(banner.isVisible());
  EXPECT_GT(banner.heightPixels(), 0);
}

TEST_F(AdSdkTest, BannerStartsHiddenAfterLoading) {
  BannerView banner(AdSettings::bannerUnitId(), BannerSize::Smart, BannerPosition::Top);
  banner.Load(AdRequest::Default());
  Frames(2);
  EXPECT_TRUE(banner.isLoaded());
  // Loading alone shows nothing: without a call to Show the banner stays hidden.
  EXPECT_FALSE(banner.isVisible());
}

TEST_F(AdSdkTest, FailedBannerStaysNotLoaded) {
  // Set before the load starts, so the load ends in failure.
  AdSettings::SetFailLoads(true);
  BannerView banner(AdSettings::bannerUnitId(), BannerSize::Smart, BannerPosition::Top);
  banner.Load(AdRequest::Default());
  banner.Show();
  // Waits well past the one frame a load needs here. A load that was still pending would also be
  // not loaded, so isLoading tells a delivered failure from a slow one.
  Frames(30);
  EXPECT_FALSE(banner.isLoaded());
  EXPECT_FALSE(banner.isVisible());
  EXPECT_FALSE(banner.isLoading()) << "the failure was delivered";
  EXPECT_TRUE(LogMentions("failed to load"));
}

// The height in dp is pixels * 160 / dpi and picks a band: 32 dp up to 400, 50 dp up to 720 and 90
// dp above. The band is then turned back into pixels, so 1080 px at 320 dpi is 540 dp, takes 50 dp
// and gives 100 px. A height or dpi of zero gives 0.
TEST(BannerHeight, FollowsTheSmartBannerRule) {
  struct Case {
    int height;
    float dpi;
    float pixels;
  } cases[] = {
      {720, 160, 50},   // 720 dp: still the medium band
      {721, 160, 90},   {1080, 160, 90}, {400, 160, 32}, {401, 160, 50},
      {1080, 320, 100}, // 540 dp at density 2
      {1080, 96, 54},   // 1800 dp at 0.6
      {1080, 0, 0},     {0, 160, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(BannerView::SmartHeightPixels(c.height, c.dpi), c.pixels) << c.height << " px at " << c.dpi;
}

TEST_F(AdSdkTest, InterstitialEventsInOrderAndHeadlessAutoClose) {
  auto ad = MakeInterstitial();
  // Added after the recording handler, so the order of the two entries shows the order in which
  // handlers run.
  ad->onLoaded.push_back([this] { events.push_back("loaded second"); });
  ad->Load(AdRequest::Default());
  EXPECT_TRUE(events.empty()) << "events come from the frame loop, never from Load";
  Frames(1);
  EXPECT_EQ(events, (Events{"loaded", "loaded second"})) << "handlers run in subscription order";
  EXPECT_TRUE(ad->isLoaded());

  ad->Show();
  EXPECT_EQ(events.size(), 2u) << "opening is delivered by the frame loop";
  EXPECT_FALSE(ad->isLoaded()) << "a shown ad is used up";
  Frames(1);
  EXPECT_EQ(events.back(), "opening");
  EXPECT_TRUE(AdsSystem::InterstitialShowing());
  // The ad stays open for kHeadlessCloseFrames frames after the one that delivered the opening.
  // This stops one frame short, and the next step must close it.
  Frames(plat::ads_detail::AdRuntime::kHeadlessCloseFrames - 1);
  EXPECT_EQ(events.back(), "opening");
  Frames(1);
  EXPECT_EQ(events, (Events{"loaded", "loaded second", "opening", "closed"}));
  EXPECT_FALSE(AdsSystem::InterstitialShowing());

  // Show used up the loaded ad, so this call is refused and logged, and the list keeps its four
  // entries.
  ad->Show();
  Frames(40);
  EXPECT_EQ(events.size(), 4u) << "a closed ad does not show again without a new load";
  EXPECT_TRUE(LogMentions("is not loaded"));
}

TEST_F(AdSdkTest, FailedInterstitialNeverOpens) {
  AdSettings::SetFailLoads(true);
  auto ad = MakeInterstitial();
  ad->Load(AdRequest::Default());
  Frames(1);
  EXPECT_EQ(events, (Events{"failed"}));
  // Drops the line about the failed load, so the count below covers the refused show alone. It
  // also shows that 40 idle frames log nothing more.
  plat::Log::ClearCapture();
  ad->Show();
  Frames(40);
  EXPECT_EQ(events, (Events{"failed"}));
  EXPECT_FALSE(AdsSystem::InterstitialShowing());
  EXPECT_EQ(plat::Log::Captured().size(), 1u) << "one line for the refused show";
}

TEST_F(AdSdkTest, DestroyedInterstitialIgnoresShowAndLoad) {
  auto ad = MakeInterstitial();
  ad->Load(AdRequest::Default());
  Frames(1);
  ad->Destroy();
  EXPECT_TRUE(ad->isDestroyed());
  EXPECT_FALSE(ad->isLoaded());
  plat::Log::ClearCapture();
  ad->Show();
  ad->Load(AdRequest::Default());
  Frames(40);
  EXPECT_EQ(events, (Events{"loaded"}));
  // One line for the refused Show and one for the refused Load; neither starts anything that could
  // raise an event later.
  EXPECT_EQ(plat::Log::Captured().size(), 2u);
  EXPECT_FALSE(AdsSystem::InterstitialShowing());
}

// Covers both ways to end an ad, Destroy and deletion, at both moments when an event is still on
// its way. A late delivery would add to the list or, after a deletion, reach a freed object.
TEST_F(AdSdkTest, DestroyingWithEventsPendingDropsThem) {
  struct Case {
    const char* name;
    bool showFirst;  // destroy while the opening is pending, else while loading
    bool deleteObject;
  } cases[] = {{"destroy while loading", false, false},
               {"delete while loading", false, true},
               {"destroy while opening", true, false},
               {"delete while opening", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    auto ad = MakeInterstitial();
    ad->Load(AdRequest::Default());
    if (c.showFirst) {
      // Delivers "loaded" and then asks for the opening, which stays pending because no frame runs
      // before the ad is ended.
      Frames(1);
      ad->Show();
    }
    if (c.deleteObject) ad.reset();
    else ad->Destroy();
    Frames(40);
    // With showFirst the load had already been reported, so "loaded" stays; in the other cases the
    // list is empty.
    EXPECT_EQ(events, c.showFirst ? Events{"loaded"} : Events{});
    EXPECT_FALSE(AdsSystem::InterstitialShowing());
    // The slot is free again for another interstitial.
    auto next = MakeInterstitial();
    next->Load(AdRequest::Default());
    Frames(1);
    // Only one interstitial can be open at a time, so this show would be refused if the ended ad
    // still held the place.
    next->Show();
    Frames(1);
    EXPECT_TRUE(AdsSystem::InterstitialShowing());
    next.reset();
    EXPECT_FALSE(AdsSystem::InterstitialShowing()) << "a deleted ad takes its placeholder with it";
  }
}

TEST_F(AdSdkTest, HandlersMayDestroyOrDeleteTheAd) {
  // The game destroys its interstitial in the closed handler; the remaining
  // subscribers of that event still hear it.
  auto ad = MakeInterstitial();
  InterstitialAd* raw = ad.get();
  // Put in front of the recording handler, so the ad is already destroyed when "closed" is
  // written. The entry in the list proves that the rest of the handlers still ran.
  ad->onClosed.insert(ad->onClosed.begin(), [raw] { raw->Destroy(); });
  ad->Load(AdRequest::Default());
  Frames(1);
  ad->Show();
  // One frame delivers the opening and the rest let the headless timing close the ad.
  Frames(1 + plat::ads_detail::AdRuntime::kHeadlessCloseFrames);
  EXPECT_EQ(events, (Events{"loaded", "opening", "closed"}));
  EXPECT_TRUE(ad->isDestroyed());

  // Deleting it from its own handler stops the rest of that event.
  events.clear();
  ad = MakeInterstitial();
  // Deletes the ad, and with it the handler list being run, from inside the first handler. The
  // recording handler comes after it, so "opening" must be missing from the list.
  ad->onOpening.insert(ad->onOpening.begin(), [&ad] { ad.reset(); });
  ad->Load(AdRequest::Default());
  Frames(1);
  ad->Show();
  Frames(40);
  EXPECT_EQ(ad, nullptr);
  EXPECT_EQ(events, (Events{"loaded"}));
  EXPECT_FALSE(AdsSystem::InterstitialShowing());
}

TEST_F(AdSdkTest, OnlyOneInterstitialOpensAtATime) {
  auto first = MakeInterstitial();
  InterstitialAd second(AdSettings::interstitialUnitId());
  // Counted apart from the shared list, which holds the first ad's events.
  int secondOpened = 0;
  second.onOpening.push_back([&] { ++secondOpened; });
  first->Load(AdRequest::Default());
  second.Load(AdRequest::Default());
  Frames(1);
  first->Show();
  // Refused because the first ad asked before it. No frame has run in between, so the place is
  // taken at the call to Show and not when the opening is delivered.
  second.Show();
  Frames(5);
  EXPECT_EQ(secondOpened, 0);
  EXPECT_TRUE(second.isLoaded()) << "the refused show leaves it loaded for later";
  EXPECT_TRUE(LogMentions("Another interstitial is open"));
}

TEST_F(AdSdkTest, WindowedTimingWaitsForTheLoadDelayAndThePlayer) {
  UseWindowedTiming();
  auto ad = MakeInterstitial();
  ad->Load(AdRequest::Default());
  // The load takes 0.3 s, which is exactly 18 frames. The test checks at 17 and 19 and leaves out
  // 18, where float rounding could decide either way.
  Frames(17);  // 0.283 s
  EXPECT_TRUE(events.empty());
  Frames(2);   // 0.317 s
  EXPECT_EQ(events, (Events{"loaded"}));
  ad->Show();
  Frames(1);
  ASSERT_EQ(events.back(), "opening");
  // Two seconds without input, so a close by timer would show up here.
  Frames(120);
  EXPECT_EQ(events.back(), "opening") << "on the desktop only the player closes it";
  EXPECT_TRUE(AdsSystem::InterstitialShowing());
}

TEST_F(AdSdkTest, OpenPlaceholderTakesThePointerAndClosesOnCloseOrEscape) {
  using plat::Input;
  using plat::InputEvent;
  const auto screen = plat::ads_detail::CurrentScreen();
  // Worked out from the same screen size that the system uses, so the presses below land where the
  // button really is.
  const plat::Rect close = AdsSystem::CloseButtonRect(screen.width, screen.height);
  EXPECT_GE(close.w, 120);
  EXPECT_GE(close.h, 120);

  struct Case {
    const char* name;
    bool escape;
  } cases[] = {{"Close button", false}, {"Escape", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseWindowedTiming();
    events.clear();
    auto ad = MakeInterstitial();
    ad->Load(AdRequest::Default());
    // Twenty frames are 0.333 s, just past the load delay of the windowed timing.
    Frames(20);
    EXPECT_FALSE(AdsSystem::CloseInterstitial()) << "nothing is up yet";
    ad->Show();
    Frames(1);
    ASSERT_TRUE(AdsSystem::InterstitialShowing());

    // A press beside the button is swallowed and closes nothing.
    Input::QueuePointer(InputEvent::Type::PointerDown, close.x - 20, close.y - 20);
    // Down and up are queued together and handled in the same frame, so no press is left over for
    // the real one below.
    Input::QueuePointer(InputEvent::Type::PointerUp, close.x - 20, close.y - 20);
    Frames(1);
    EXPECT_TRUE(Input::PointerConsumed());
    EXPECT_EQ(events.back(), "opening");

    if (c.escape) {
      // Only the key or pointer going down is sent, which shows that the ad closes on the press
      // and does not wait for the release.
      Input::QueueKey(plat::Key::Escape, true);
    } else {
      const plat::Vec2 at = close.Centre();
      Input::QueuePointer(InputEvent::Type::PointerDown, at.x, at.y);
    }
    Frames(1);
    EXPECT_EQ(events.back(), "closed") << "closed in the frame of the press";
    if (c.escape) {
      EXPECT_FALSE(Input::KeyWentDown(plat::Key::Escape)) << "the game does not see the Escape too";
    }
    EXPECT_FALSE(AdsSystem::InterstitialShowing());
    // Lets go of what was pressed, so nothing is still held when the pointer is checked or the
    // next case starts.
    if (c.escape) Input::QueueKey(plat::Key::Escape, false);
    else Input::QueuePointer(InputEvent::Type::PointerUp, 0, 0);
    Frames(1);
    EXPECT_FALSE(Input::PointerConsumed()) << "the pointer is free once the ad is gone";
  }
}

TEST_F(AdSdkTest, ExplicitCloseClosesAtTheNextLateUpdate) {
  UseWindowedTiming();
  auto ad = MakeInterstitial();
  ad->Load(AdRequest::Default());
  Frames(20);
  ad->Show();
  Frames(1);
  // The call returns true because an ad is open, but it only asks for the close; "closed" follows
  // in the next frame.
  EXPECT_TRUE(AdsSystem::CloseInterstitial());
  EXPECT_EQ(events.back(), "opening");
  Frames(1);
  EXPECT_EQ(events, (Events{"loaded", "opening", "closed"}));
}

}  // namespace
