#pragma once
#include <string>

// Ad unit identifiers of the SDK mode. They are settings of the build
// (plat::AdSettings, CMake MD_AD_*), read at each use so a settings file
// loaded at start is honoured.
class AdConstants {
 public:
  static const std::string adMobInterstitialAmazon;  // unused: the plug-in knows its own units
  static const std::string& adMobBannerAndroid();
  static const std::string& adMobInterstitial();
};
