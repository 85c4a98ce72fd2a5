#pragma once
#include <string>

namespace plat {

// The build's ad settings: unit identifiers, the second network's application
// key and the package of its plug-in class. Defaults come from the build
// (CMake cache variables); assets/ads.json may override any of them and is
// read when the application starts (AdsSystem::Start).
class AdSettings {
 public:
  static const std::string& bannerUnitId();
  static const std::string& interstitialUnitId();
  // Secret: log it only through Mask().
  static const std::string& secondNetworkKey();
  static const std::string& pluginPackage();
  // pluginPackage() + ".amazonplugin.AmazonAds", the class the plug-in calls go to.
  static std::string pluginClassName();

  // When set, every banner and interstitial load fails (failure paths in
  // tests; MEADOWDASH_ADS_FAIL=1 sets it for a whole run).
  static bool failLoads();
  static void SetFailLoads(bool fail);

  // Back to the build's values; failLoads from the environment.
  static void Reset();
  // Applies the members of a settings file over the current values. A member
  // of the wrong type is skipped; a file that cannot be read or parsed changes
  // nothing. Both log one line and return false.
  static bool LoadFile(const std::string& path);

  // All but the last 4 characters as '*' (all of them when 4 or fewer).
  static std::string Mask(const std::string& secret);
};

}  // namespace plat
