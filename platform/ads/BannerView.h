#pragma once
#include <cstdint>
#include <string>

#include "platform/ads/AdRequest.h"

namespace plat {

namespace ads_detail { struct AdAccess; }

// Smart: the full screen width, and a height the SDK picks from the screen.
enum class BannerSize { Smart };
enum class BannerPosition { Top, Bottom };

// The mobile ad SDK's banner view. On the desktop a load completes after a
// short simulated delay (the next frame headless), delivered inside the frame
// loop, and a visible banner is drawn as a placeholder strip. A banner is
// visible once it is loaded and shown; it starts hidden.
class BannerView {
 public:
  BannerView(std::string unitId, BannerSize size, BannerPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  // Ignored while a load is under way. A failed load logs one line and leaves
  // the banner not loaded (no retry).
  void Load(const AdRequest& request);
  // May come before the load completes: the banner appears when it does.
  void Show();
  void Hide();

  bool isVisible() const { return shown_ && loaded_; }
  bool isLoaded() const { return loaded_; }
  bool isLoading() const { return loading_; }
  // The height it takes on the current screen, loaded or not.
  float heightPixels() const;

  const std::string& unitId() const { return unitId_; }
  BannerSize size() const { return size_; }
  BannerPosition position() const { return position_; }

  // The smart-banner rule: 32, 50 or 90 density-independent pixels for a
  // screen up to 400, up to 720 or above 720 of them high, in pixels.
  static float SmartHeightPixels(int screenHeightPixels, float dpi);

 private:
  friend struct ads_detail::AdAccess;
  std::string unitId_;
  BannerSize size_;
  BannerPosition position_;
  uint64_t id_;
  bool loading_ = false;
  bool loaded_ = false;
  bool shown_ = false;
};

}  // namespace plat
