#include "platform/ads/PluginClass.h"

#include <memory>

#include "platform/ads/AdSettings.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/core/Log.h"

namespace plat {
namespace {

// What the plug-in keeps between calls (the Java side holds this on a device).
struct DesktopPlugin {
  bool initialised = false;
  std::string key;
  std::unique_ptr<BannerView> banner;
  std::unique_ptr<InterstitialAd> interstitial;
};

DesktopPlugin& Plugin() {
  // Never destroyed: its ads unregister from the ad runtime, which must not
  // happen during static destruction. AdsSystem::Shutdown empties it.
  static DesktopPlugin* p = new DesktopPlugin();
  return *p;
}

// The placeholders show the last characters of the unit: for the plug-in
// that is the masked key.
std::string PluginUnit() { return "plugin " + AdSettings::Mask(Plugin().key); }

void LoadInterstitial() {
  DesktopPlugin& p = Plugin();
  if (!p.interstitial) {
    p.interstitial = std::make_unique<InterstitialAd>(PluginUnit());
    // The plug-in has the next ad ready after each one is dismissed. The load
    // is started from the close event and delivered frames later.
    p.interstitial->onClosed.push_back([] { Plugin().interstitial->Load(AdRequest::Default()); });
  }
  p.interstitial->Load(AdRequest::Default());
}

}  // namespace

PluginClass PluginClass::Find(const std::string& fullyQualifiedName) {
  PluginClass c;
  c.name_ = fullyQualifiedName;
  c.valid_ = fullyQualifiedName == AdSettings::pluginClassName();
  if (!c.valid_) Log::Write("Plugin class " + fullyQualifiedName + " not found");
  return c;
}

void PluginClass::CallStatic(const std::string& method, std::vector<std::string> args) const {
  std::string line = "Plugin " + name_ + "." + method + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    const bool secret = (method == "initialise" && i == 0) || args[i] == AdSettings::secondNetworkKey() ||
                        (!Plugin().key.empty() && args[i] == Plugin().key);
    line += (i ? ", " : "") + (secret ? AdSettings::Mask(args[i]) : args[i]);
  }
  line += ")";
  if (!valid_) {
    Log::Write(line + " ignored: no such class");
    return;
  }
  Log::Write(line);

  DesktopPlugin& p = Plugin();
  if (method == "initialise") {
    if (args.empty() || args[0].empty()) {
      Log::Write("Plugin initialise needs the application key");
      return;
    }
    p.key = args[0];
    p.initialised = true;
    return;
  }
  const bool known = method == "loadInterstitialAd" || method == "showInterstitialAd" ||
                     method == "loadNShowBannerAd" || method == "hideBannerAd";
  if (!known) {
    Log::Write("Plugin has no method " + method);
    return;
  }
  if (!p.initialised) {
    Log::Write("Plugin " + method + " before initialise ignored");
    return;
  }
  if (method == "loadInterstitialAd") {
    LoadInterstitial();
  } else if (method == "showInterstitialAd") {
    if (p.interstitial) p.interstitial->Show();
    else Log::Write("Plugin has no interstitial to show");
  } else if (method == "loadNShowBannerAd") {
    if (!p.banner) p.banner = std::make_unique<BannerView>(PluginUnit(), BannerSize::Smart, BannerPosition::Top);
    // A banner that failed before is asked for again.
    if (!p.banner->isLoaded()) p.banner->Load(AdRequest::Default());
    p.banner->Show();
  } else if (method == "hideBannerAd") {
    if (p.banner) p.banner->Hide();
  }
}

void PluginClass::ResetDesktopState() {
  DesktopPlugin& p = Plugin();
  p.banner.reset();
  p.interstitial.reset();
  p.key.clear();
  p.initialised = false;
}

}  // namespace plat
