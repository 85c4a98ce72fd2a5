/*
 * Checks what the ad and toast draw passes paint without a renderer: each test hands them a
 * painter that only records, then reads back the rectangles and strings it gathered. The records
 * pile up over successive passes, so a test that draws twice relies on the first pass having left
 * nothing, or clears the list in between. Between passes the fixture runs frames, which lets ads
 * open and toasts expire.
 */
#include <cmath>
#include <memory>

#include "platform/ads/AdRuntime.h"
#include "platform/ads/AdsSystem.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/scene/Assets.h"
#include "platform/ui/Toast.h"
#include "tests/platform/ads/AdsFixture.h"

namespace {

using plat::Color;
using plat::Rect;

// Records what the draw passes ask for, on a 1280 x 720 target.
class RecordingPainter : public plat::Painter {
 public:
  struct Fill {
    Rect r;
    Color c;
  };
  struct Text {
    std::string text;
    Rect box;
  };
  int width() const override { return 1280; }
  int height() const override { return 720; }
  void DrawTexture(plat::Texture*, Rect, Rect, Color, float) override {}
  void FillRect(Rect r, Color c) override { fills.push_back({r, c}); }
  void DrawText(plat::Font*, int, const std::string& t, Rect box, plat::TextAlign, plat::TextVAlign, Color) override {
    texts.push_back({t, box});
  }
  void PushClip(Rect) override {}
  void PopClip() override {}

  // Matches any part of a string and returns the earliest hit, or null. The pointer leads into
  // texts, so a further DrawText or a clear leaves it dangling.
  const Text* FindText(const std::string& part) const {
    for (const Text& t : texts)
      if (t.text.find(part) != std::string::npos) return &t;
    return nullptr;
  }
  // Kept in call order, so front() is the rectangle painted first, beneath all later ones.
  std::vector<Fill> fills;
  std::vector<Text> texts;
};

class FixedFont : public plat::Font {
 public:
  // Sizes can be worked out by hand: "Close" at 20 px is 5 * 20 * 0.6 = 60 wide and 20 high.
  plat::Vec2 Measure(const std::string& text, int px) override { return {float(text.size()) * px * 0.6f, float(px)}; }
};

class AdsDrawTest : public adstest::AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    plat::AssetLibrary::Get().Put<plat::Font>("DejaVuSans-Bold", std::make_unique<FixedFont>());
  }
  RecordingPainter painter;
};

TEST_F(AdsDrawTest, VisibleBannerIsAFullWidthStripAtTheTopWithItsLabel) {
  plat::BannerView banner("ca-app-pub-1111111111111111/2222229876", plat::BannerSize::Smart,
                          plat::BannerPosition::Top);
  banner.Load(plat::AdRequest::Default());
  plat::AdsSystem::DrawAds(painter);
  EXPECT_TRUE(painter.fills.empty()) << "nothing before it is loaded and shown";

  banner.Show();
  Frames(1);
  plat::AdsSystem::DrawAds(painter);
  ASSERT_FALSE(painter.fills.empty());
  const Rect strip = painter.fills.front().r;
  EXPECT_EQ(strip.x, 0);
  EXPECT_EQ(strip.y, 0);
  EXPECT_EQ(strip.w, 1280);
  EXPECT_FLOAT_EQ(strip.h, std::round(plat::BannerView::SmartHeightPixels(720, plat::ads_detail::CurrentScreen().dpi)));
  EXPECT_NE(painter.FindText("Ad"), nullptr);
  ASSERT_NE(painter.FindText("9876"), nullptr) << "the unit's last digits";
  // The strip starts at y 0, so its height is also its bottom edge, and the label has to end above
  // it.
  EXPECT_LE(painter.FindText("9876")->box.y + painter.FindText("9876")->box.h, strip.h);
}

TEST_F(AdsDrawTest, OpenInterstitialCoversTheScreenWithAPanelAndCloseButton) {
  plat::InterstitialAd ad("ca-app-pub-1111111111111111/3333330042");
  ad.Load(plat::AdRequest::Default());
  Frames(1);
  ad.Show();
  plat::AdsSystem::DrawAds(painter);
  EXPECT_TRUE(painter.fills.empty()) << "not up until opening is delivered";
  // Show only asks for the ad; this frame delivers the opening, and the next pass paints it.
  Frames(1);
  plat::AdsSystem::DrawAds(painter);
  ASSERT_FALSE(painter.fills.empty());
  // The shade has to be the first fill, since it would dim anything painted before it.
  const auto& shade = painter.fills.front();
  EXPECT_EQ(shade.r.w, 1280);
  EXPECT_EQ(shade.r.h, 720);
  EXPECT_GT(shade.c.a, 0.5f);
  EXPECT_LT(shade.c.a, 1.0f) << "translucent: the game shows through";
  EXPECT_NE(painter.FindText("Advertisement"), nullptr);
  const auto* close = painter.FindText("Close");
  ASSERT_NE(close, nullptr);
  const Rect button = plat::AdsSystem::CloseButtonRect(1280, 720);
  EXPECT_EQ(close->box.x, button.x);
  EXPECT_GE(button.w, 120);
  EXPECT_GE(button.h, 120);
  EXPECT_LE(button.y + button.h, 720);
}

TEST_F(AdsDrawTest, ToastIsDrawnNearTheBottomWhileItLasts) {
  plat::AdsSystem::DrawToast(painter);
  EXPECT_TRUE(painter.texts.empty());
  plat::Toast::Show("You've just clicked showBanner", plat::Toast::kShort);
  Frames(30);
  plat::AdsSystem::DrawToast(painter);
  const auto* t = painter.FindText("You've just clicked showBanner");
  ASSERT_NE(t, nullptr);
  EXPECT_GT(t->box.y, 720 / 2);
  EXPECT_LT(t->box.y + t->box.h, 720);
  ASSERT_FALSE(painter.fills.empty());
  EXPECT_LT(painter.fills.front().c.r, 0.3f) << "a dark box behind the text";
  painter.texts.clear();
  // With the 30 frames above, 130 have passed since Show. The texts were cleared first because the
  // painter would otherwise still hold the string from the earlier pass.
  Frames(100);
  plat::AdsSystem::DrawToast(painter);
  EXPECT_TRUE(painter.texts.empty());
}

}  // namespace
