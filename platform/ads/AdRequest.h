#pragma once

namespace plat {

// What a banner or interstitial load asks the ad network for. The game only
// ever sends the default request (no targeting, keywords or test devices), so
// the stand-in carries nothing; loads take it to keep the SDK's call shape.
class AdRequest {
 public:
  static AdRequest Default() { return AdRequest{}; }
};

}  // namespace plat
