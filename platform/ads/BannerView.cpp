/*
 * Keeps what the game wants (shown) apart from what the network delivered (loaded), and derives
 * the banner's height from the screen. Load schedules a result under the id taken at construction,
 * and AdAccess::Deliver later ends the load.
 */
#include "platform/ads/BannerView.h"

#include "platform/ads/AdRuntime.h"
#include "platform/ads/AdSettings.h"
#include "platform/core/Log.h"

namespace plat {

BannerView::BannerView(std::string unitId, BannerSize size, BannerPosition position)
    : unitId_(std::move(unitId)), size_(size), position_(position) {
  id_ = ads_detail::AdRuntime::Get().Register(this);
}

BannerView::~BannerView() { ads_detail::AdRuntime::Get().Unregister(id_); }

void BannerView::Load(const AdRequest&) {
  if (loading_) return;
  loading_ = true;
  ads_detail::AdRuntime::Get().Schedule(
      id_, AdSettings::failLoads() ? ads_detail::AdEvent::BannerFailed : ads_detail::AdEvent::BannerLoaded, true);
}

void BannerView::Show() { shown_ = true; }
void BannerView::Hide() { shown_ = false; }

float BannerView::heightPixels() const {
  ads_detail::ScreenInfo s = ads_detail::CurrentScreen();
  return SmartHeightPixels(s.height, s.dpi);
}

float BannerView::SmartHeightPixels(int screenHeightPixels, float dpi) {
  if (dpi <= 0 || screenHeightPixels <= 0) return 0;
  // At 320 dpi a screen 1080 pixels high has scale 2 and 540 density-independent pixels, so the
  // banner is 50 of them, or 100 pixels.
  const float scale = dpi / 160.0f;
  const float heightDp = float(screenHeightPixels) / scale;
  const float bannerDp = heightDp <= 400 ? 32 : (heightDp <= 720 ? 50 : 90);
  return bannerDp * scale;
}

namespace ads_detail {
void AdAccess::Deliver(BannerView& b, AdEvent e) {
  b.loading_ = false;
  // A reload keeps the old banner visible until its result arrives; a failure then hides it.
  b.loaded_ = e == AdEvent::BannerLoaded;
  if (!b.loaded_) Log::Write("Ad banner " + b.unitId_ + " failed to load");
}
}  // namespace ads_detail

}  // namespace plat
