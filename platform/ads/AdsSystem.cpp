#include "platform/ads/AdsSystem.h"
#include "platform/text/Catalog.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "platform/ads/AdRuntime.h"
#include "platform/ads/AdSettings.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/ads/PluginClass.h"
#include "platform/input/Input.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Assets.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIRoomy.h"
#include "platform/ui/UIText.h"

namespace plat {

using ads_detail::AdRuntime;

namespace {

// House ads: where they come from, what each ad on screen shows (chosen at
// the step it came on screen) and the last tap on one.
struct HouseAds {
  HouseAdSource source;
  std::map<const BannerView*, std::optional<HouseAd>> banners;
  uint64_t interstitialKey = 0;  // the presenting ad the choice below is for
  std::optional<HouseAd> interstitial;
  std::optional<int> tapped;
};
HouseAds& House() {
  static HouseAds h;
  return h;
}

// The banner strip's rect on a screen of that size.
// In the roomy layout (a phone) the strip is at least a phone's banner, 50 CSS
// px where a reference pixel is 0.36 of one, so its words are 12 CSS px and more.
constexpr float kRoomyBanner = 138;

Rect BannerRect(const BannerView& b, int screenW, int screenH) {
  float h = std::round(BannerView::SmartHeightPixels(screenH, ads_detail::CurrentScreen().dpi));
  if (Roomy::On()) {
    const float design = std::min(float(screenW) / 1920.0f, float(screenH) / 1080.0f);
    h = std::max(h, std::round(kRoomyBanner * design));
  }
  return {0, b.position() == BannerPosition::Top ? 0.0f : float(screenH) - h, float(screenW), h};
}

const Color kCream{1.0f, 0.953f, 0.839f, 1}, kWood{0.353f, 0.2f, 0.07f, 1}, kBrown{0.29f, 0.165f, 0.063f, 1};
const Color kLeaf{0.2f, 0.55f, 0.2f, 1};

void DrawPicture(Painter& p, Sprite* s, Rect box) {
  if (!s || !s->texture()) return;
  const Rect src = s->rect();
  if (src.w <= 0 || src.h <= 0) return;
  // Kept in shape, centred in the box.
  const float k = std::min(box.w / src.w, box.h / src.h);
  const Rect dst{box.x + (box.w - src.w * k) / 2, box.y + (box.h - src.h * k) / 2, src.w * k, src.h * k};
  p.DrawTexture(s->texture(), src, dst, {1, 1, 1, 1});
}

Font* PlaceholderFont() { return AssetLibrary::Get().Load<Font>("DejaVuSans-Bold"); }

std::string LastChars(const std::string& s, size_t n) { return s.size() <= n ? s : s.substr(s.size() - n); }

void Text(Painter& p, const std::string& text, int size, Rect box, Color color, TextAlign align = TextAlign::Centre) {
  if (Font* f = PlaceholderFont()) p.DrawText(f, size, text, box, align, TextVAlign::Middle, color);
}

// Rounded corners from one-pixel rows: the painter only fills rectangles.
// Snapped to whole pixels so rows neither overlap (darker seams in
// translucent boxes) nor leave gaps.
void FillRounded(Painter& p, Rect r, float radius, Color c) {
  r = {std::round(r.x), std::round(r.y), std::round(r.w), std::round(r.h)};
  // Capped at half the shorter side, so the top and bottom corner rows cannot cross; a larger
  // radius gives fully round ends.
  const int rows = int(std::round(std::min({radius, r.w / 2, r.h / 2})));
  const float rad = float(rows);
  for (int i = 0; i < rows; ++i) {
    // The half pixel samples each row at its centre. With a radius of 10, row 0 has dy 9.5 and an
    // inset of 7, and row 9 has dy 0.5 and an inset of 0.
    const float dy = rad - (float(i) + 0.5f);
    const float inset = std::round(rad - std::sqrt(std::max(0.0f, rad * rad - dy * dy)));
    p.FillRect({r.x + inset, r.y + float(i), r.w - 2 * inset, 1}, c);
    p.FillRect({r.x + inset, r.y + r.h - float(i) - 1, r.w - 2 * inset, 1}, c);
  }
  // Fills what is left between the two sets of corner rows, without touching them, so a
  // translucent colour is not laid down twice.
  p.FillRect({r.x, r.y + rad, r.w, r.h - 2 * rad}, c);
}

void DrawHouseBanner(Painter& p, const HouseAd& ad, Rect strip) {
  const float h = strip.h, pad = std::max(4.0f, h * 0.12f);
  p.FillRect(strip, kCream);
  p.FillRect({strip.x, strip.y, strip.w, 3}, kWood);
  p.FillRect({strip.x, strip.y + strip.h - 3, strip.w, 3}, kWood);
  const Rect pic{pad, strip.y + pad, h * 1.3f, h - 2 * pad};
  DrawPicture(p, ad.picture, pic);
  const int text = std::max(10, int(h * 0.36f));
  const float x = pic.x + pic.w + pad * 2;
  Text(p, ad.headline, text, {x, strip.y, strip.w * 0.4f, h}, kBrown, TextAlign::Left);
  Text(p, ad.detail, std::max(10, int(h * 0.3f)), {x + strip.w * 0.4f, strip.y, strip.w - x - strip.w * 0.4f - h, h},
       kLeaf, TextAlign::Left);
  // Still an advertisement, and said so.
  const Rect badge{strip.w - h * 0.9f - pad, strip.y + h * 0.25f, h * 0.9f, h * 0.5f};
  FillRounded(p, badge, badge.h * 0.3f, kWood);
  Text(p, "Ad", std::max(9, int(h * 0.28f)), badge, kCream);
}

void DrawHouseInterstitial(Painter& p, const HouseAd& ad, int screenW, int screenH) {
  const float w = float(screenW), h = float(screenH);
  p.FillRect({0, 0, w, h}, {0.02f, 0.05f, 0.02f, 0.7f});
  const Rect panel = AdsSystem::InterstitialPanelRect(screenW, screenH);
  const float r = std::min(w, h) * 0.03f, edge = std::max(4.0f, h * 0.012f);
  FillRounded(p, panel, r, kWood);
  FillRounded(p, {panel.x + edge, panel.y + edge, panel.w - 2 * edge, panel.h - 2 * edge}, r - edge, kCream);
  const int title = std::max(18, int(h * 0.075f));
  Text(p, ad.headline, title, {panel.x, panel.y + panel.h * 0.05f, panel.w, float(title) * 1.5f}, kBrown);
  DrawPicture(p, ad.picture, {panel.x + panel.w * 0.3f, panel.y + panel.h * 0.2f, panel.w * 0.4f, panel.h * 0.38f});
  Text(p, ad.detail, std::max(14, title / 2), {panel.x, panel.y + panel.h * 0.6f, panel.w, float(title)}, kLeaf);
  const Rect badge{panel.x + panel.w - h * 0.11f - edge * 3, panel.y + edge * 3, h * 0.11f, h * 0.055f};
  FillRounded(p, badge, badge.h * 0.3f, kWood);
  Text(p, "Ad", std::max(10, int(h * 0.03f * (Roomy::On() ? Roomy::kTextScale : 1.0f))), badge, kCream);
  const Rect close = AdsSystem::CloseButtonRect(screenW, screenH);
  FillRounded(p, close, close.h * 0.2f, {0.85f, 0.2f, 0.2f, 1});
  Text(p, "Close", std::max(16, int(close.h * 0.45f)), close, {1, 1, 1, 1});
}

void DrawBanner(Painter& p, const BannerView& b, int screenW, int screenH) {
  // Laid out on the target being drawn, which may be an offscreen shot.
  const Rect strip = BannerRect(b, screenW, screenH);
  if (auto it = House().banners.find(&b); it != House().banners.end() && it->second)
    return DrawHouseBanner(p, *it->second, strip);
  const float h = strip.h;
  p.FillRect(strip, {0.96f, 0.96f, 0.93f, 1});
  p.FillRect({strip.x, strip.y + strip.h - 2, strip.w, 2}, {0.55f, 0.55f, 0.5f, 1});
  const float pad = std::max(4.0f, h * 0.15f);
  const Rect badge{pad, strip.y + pad, h * 1.2f, h - 2 * pad};
  p.FillRect(badge, {0.98f, 0.75f, 0.1f, 1});
  const int text = std::max(10, int(h * 0.45f));
  Text(p, "Ad", text, badge, {0.1f, 0.1f, 0.1f, 1});
  Text(p, "Test banner  -  unit ..." + LastChars(b.unitId(), 4), text,
       {badge.x + badge.w + pad, strip.y, strip.w - badge.w - 3 * pad, h}, {0.2f, 0.2f, 0.2f, 1}, TextAlign::Left);
}

void DrawInterstitial(Painter& p, const InterstitialAd& ad, int screenW, int screenH) {
  if (House().interstitial && House().interstitialKey == AdRuntime::Get().presenting())
    return DrawHouseInterstitial(p, *House().interstitial, screenW, screenH);
  const float w = float(screenW), h = float(screenH);
  p.FillRect({0, 0, w, h}, {0.02f, 0.02f, 0.05f, 0.82f});
  const Rect panel = AdsSystem::InterstitialPanelRect(screenW, screenH);
  FillRounded(p, panel, std::min(w, h) * 0.02f, {0.95f, 0.95f, 0.97f, 1});
  const int title = std::max(18, int(h * 0.07f));
  Text(p, "Advertisement", title, {panel.x, panel.y + panel.h * 0.08f, panel.w, float(title) * 1.4f},
       {0.12f, 0.12f, 0.18f, 1});
  Text(p, "Test interstitial  -  unit ..." + LastChars(ad.unitId(), 4), std::max(12, title / 3),
       {panel.x, panel.y + panel.h * 0.35f, panel.w, float(title)}, {0.35f, 0.35f, 0.4f, 1});
  const Rect close = AdsSystem::CloseButtonRect(screenW, screenH);
  FillRounded(p, close, close.h * 0.2f, {0.85f, 0.2f, 0.2f, 1});
  Text(p, "Close", std::max(16, int(close.h * 0.45f)), close, {1, 1, 1, 1});
}

}  // namespace

void AdsSystem::DrawAds(Painter& p) {
  const int w = p.width(), h = p.height();
  for (BannerView* b : AdRuntime::Get().Banners())
    if (b->isVisible()) DrawBanner(p, *b, w, h);
  // The presenting slot is already taken while the opening is still pending, so the shown state is
  // checked before drawing.
  if (AdsSystem::InterstitialShowing())
    if (InterstitialAd* ad = AdRuntime::Get().PresentingAd()) DrawInterstitial(p, *ad, w, h);
}

AdsSystem::ToastLayout AdsSystem::LayToast(Font* font, const std::string& text, int screenW, int screenH) {
  ToastLayout l;
  l.fullSize = std::max(14, int(float(screenH) * 0.03f * (Roomy::On() ? Roomy::kTextScale : 1.0f)));
  l.size = l.fullSize;
  // One line across at most 90 % of the screen; a longer one (a long
  // translation) is drawn smaller rather than spilling past its box. The
  // roomy layout's larger text breaks it into lines first.
  const float room = float(screenW) * 0.9f - 2 * float(l.fullSize);
  l.text = Roomy::On() ? UIText::Wrap(font, text, l.fullSize, room) : text;
  const float wide = font ? font->Measure(l.text, l.fullSize).x : 0;
  if (wide > room && wide > 0) {
    l.fit = room / wide;
    l.size = std::max(1, int(std::floor(float(l.fullSize) * l.fit)));
  }
  return l;
}

void AdsSystem::DrawToast(Painter& p) {
  const float alpha = Toast::opacity();
  if (alpha <= 0) return;
  const std::string text = Toast::shown();
  if (text.empty()) return;
  Font* font = PlaceholderFont();
  if (!font) return;
  const float w = float(p.width()), h = float(p.height());
  const ToastLayout l = LayToast(font, text, p.width(), p.height());
  const int size = l.size;
  const Vec2 m = font->Measure(l.text, size);
  const float padY = float(l.fullSize) * 0.6f;
  const float boxW = std::min(m.x + 2 * float(l.fullSize), w * 0.9f), boxH = m.y + 2 * padY;
  // Along the bottom edge, below the frames of the panels, so a refusal never
  // covers the buttons it is about (the shop's price pills).
  const Rect box{(w - boxW) / 2, h * 0.97f - boxH, boxW, boxH};
  FillRounded(p, box, boxH / 2, {0.13f, 0.13f, 0.13f, 0.85f * alpha});
  p.DrawText(font, size, l.text, box, TextAlign::Centre, TextVAlign::Middle, {1, 1, 1, alpha});
}

void AdsSystem::Start(Engine& app) {
  // A replay keeps the timing of the run it repeats.
  AdRuntime::Get().BeginRun(!app.windowRules());
  PluginClass::ResetDesktopState();
  Toast::Clear();
  AdSettings::Reset();
  const std::string path = AssetLibrary::Get().PathOf("ads.json");
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) AdSettings::LoadFile(path);
  // Also registered headless: screenshots of a headless run show the placeholders.
  adsPass_ = AddDrawPass(200, &AdsSystem::DrawAds);
  toastPass_ = AddDrawPass(300, &AdsSystem::DrawToast);
}

void AdsSystem::LateUpdate(Engine&, float) {
  AdRuntime::Get().DeliverDue();
  // Each ad that came on screen in this step gets its house ad now.
  HouseAds& house = House();
  for (auto it = house.banners.begin(); it != house.banners.end();) {
    const auto& all = AdRuntime::Get().Banners();
    const bool shown = std::find(all.begin(), all.end(), it->first) != all.end() && it->first->isVisible();
    it = shown ? std::next(it) : house.banners.erase(it);
  }
  for (BannerView* b : AdRuntime::Get().Banners())
    if (b->isVisible() && !house.banners.count(b)) house.banners[b] = house.source ? house.source(false) : std::nullopt;
  const uint64_t key = InterstitialShowing() ? AdRuntime::Get().presenting() : 0;
  if (key != house.interstitialKey) {
    house.interstitialKey = key;
    house.interstitial = key && house.source ? house.source(true) : std::nullopt;
  }
}

void AdsSystem::SetHouseAds(HouseAdSource source) {
  House().source = std::move(source);
  House().banners.clear();
  House().interstitialKey = 0;
  House().interstitial.reset();
}

std::optional<HouseAd> AdsSystem::ShownHouseAd(bool interstitial) {
  HouseAds& house = House();
  if (interstitial) return house.interstitialKey ? house.interstitial : std::nullopt;
  for (auto& [b, ad] : house.banners)
    if (ad) return ad;
  return std::nullopt;
}

std::optional<int> AdsSystem::TakeHouseAdTap() {
  std::optional<int> t = House().tapped;
  House().tapped.reset();
  return t;
}

void AdsSystem::Shutdown(Engine&) {
  House() = HouseAds{};
  if (adsPass_ >= 0) RemoveDrawPass(adsPass_);
  if (toastPass_ >= 0) RemoveDrawPass(toastPass_);
  adsPass_ = toastPass_ = -1;
  PluginClass::ResetDesktopState();
  AdRuntime::Get().EndRun();
  Toast::Clear();
}

bool AdsSystem::InterstitialShowing() {
  const AdRuntime& rt = AdRuntime::Get();
  return rt.presenting() != 0 && rt.presentingShown();
}

bool AdsSystem::CloseInterstitial() { return AdRuntime::Get().RequestClose(); }

Rect AdsSystem::InterstitialPanelRect(int screenWidth, int screenHeight) {
  const float w = float(screenWidth), h = float(screenHeight);
  return {w * 0.15f, h * 0.12f, w * 0.7f, h * 0.76f};
}

Rect AdsSystem::CloseButtonRect(int screenWidth, int screenHeight) {
  const float w = std::max(240.0f, float(screenWidth) * 0.18f);
  const float h = std::max(120.0f, float(screenHeight) * 0.12f);
  // At 1920 by 1080 the button is 345.6 by 129.6 at x 787.2, y 766.8. Its bottom edge lies 5% of
  // the height above the panel's, which ends at 88%; keep that figure in step with
  // DrawInterstitial.
  return {(float(screenWidth) - w) / 2, float(screenHeight) * 0.88f - h - float(screenHeight) * 0.05f, w, h};
}

void AdInputGuard::Simulate(Engine&, float) {
  const ads_detail::ScreenInfo s = ads_detail::CurrentScreen();
  HouseAds& house = House();
  if (!AdsSystem::InterstitialShowing()) {
    // A tap on a house banner is the ad's, not the game's underneath.
    for (auto& [b, ad] : house.banners) {
      if (!ad) continue;
      const Rect strip = BannerRect(*b, s.width, s.height);
      for (const InputEvent& e : Input::FrameEvents())
        if (e.type == InputEvent::Type::PointerDown && strip.Contains({e.x, e.y})) {
          house.tapped = ad->target;
          Input::ConsumePointer();
        }
    }
    return;
  }
  Input::ConsumePointer();
  const Rect close = AdsSystem::CloseButtonRect(s.width, s.height);
  const Rect panel = AdsSystem::InterstitialPanelRect(s.width, s.height);
  const bool house_ad = house.interstitial && house.interstitialKey == AdRuntime::Get().presenting();
  bool hit = Input::KeyWentDown(Key::Escape);
  Input::ConsumeKey(Key::Escape);  // the game underneath must not take it as its own
  for (const InputEvent& e : Input::FrameEvents()) {
    if (e.type != InputEvent::Type::PointerDown) continue;
    if (close.Contains({e.x, e.y})) {
      hit = true;
    } else if (house_ad && panel.Contains({e.x, e.y})) {
      // The player wants what it shows: told to the game, and the ad makes way.
      house.tapped = house.interstitial->target;
      hit = true;
    }
  }
  if (hit) AdsSystem::CloseInterstitial();
}

PLAT_SYSTEM(AdInputGuard, SystemOrder::AdInputGuard);
PLAT_SYSTEM(AdsSystem, SystemOrder::Ads);

}  // namespace plat
