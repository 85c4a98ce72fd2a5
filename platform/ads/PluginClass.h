#pragma once
#include <string>
#include <vector>

namespace plat {

// A handle to an Android plug-in class, called through its static methods.
// On the desktop the only class there is the second ad network's plug-in
// (AdSettings::pluginClassName()); its calls are logged as one line each, with
// the application key masked, and drive the same placeholders as the ad SDK:
//   initialise(key)      remembers the key
//   loadInterstitialAd   loads the plug-in's interstitial (again after each close)
//   showInterstitialAd   shows it when loaded
//   loadNShowBannerAd    loads its banner once and shows it
//   hideBannerAd         hides the banner
// Other methods, and calls before "initialise", log and do nothing.
class PluginClass {
 public:
  PluginClass() = default;
  // An invalid handle (one log line) when no such class exists.
  static PluginClass Find(const std::string& fullyQualifiedName);

  bool valid() const { return valid_; }
  const std::string& name() const { return name_; }
  void CallStatic(const std::string& method, std::vector<std::string> args = {}) const;

  // Engine side: forgets the plug-in's state (key, banner, interstitial), as
  // a fresh process starts. Called by AdsSystem at start and shutdown.
  static void ResetDesktopState();

 private:
  std::string name_;
  bool valid_ = false;
};

}  // namespace plat
