#pragma once
#include <memory>
#include <string>

#include "platform/ads/AdRequest.h"
#include "platform/ads/PluginClass.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class BannerView;
class InterstitialAd;
}  // namespace plat

// The advertising service: a banner and one interstitial through the mobile
// ad SDK, or, with isForAmazon, every request forwarded to the second
// network's Android plug-in. Callers reach it through GetInstance().
class AdsHandler : public plat::Behaviour {
 public:
  AdsHandler();
  ~AdsHandler() override;

  bool isForAmazon = false;
  bool isAdVisible = false;
  bool ageGate = false;
  bool autocache = true;
  std::unique_ptr<plat::BannerView> banner;
  plat::AdRequest req;
  std::unique_ptr<plat::InterstitialAd> interstitialAd;
  bool isadMob = false;
  // The plug-in's application key, a build setting; never bound by scenes or
  // readable by name, and only ever logged masked (by the plug-in).
  std::string adKey;

  static AdsHandler* adsHandler;
  static plat::PluginClass jc;

  static void Reflect(plat::ClassBuilder<AdsHandler>& c);
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

  static AdsHandler* GetInstance();
  void ShowBannerAd(bool isToShow);
  void ShowInterstitial();
  static float CalculateBannerHeight();
  // The smart-banner height rule on a given screen (CalculateBannerHeight on
  // the current one).
  static float BannerHeightFor(float heightPixels, float dpi);
  void InitializeBannerad();

  // The platform's pause and resume notification.
  void OnApplicationPause(bool paused);

 private:
  void CreateInterstitial();
  void HandleInterstitialClosed();
  void HandleInterstitialLoaded();
  void HandleInterstitialFailedToLoad();
  void HandleInterstitialOpening();

  // Lets the pause subscription, which outlives this object in the app's
  // list, tell that it is gone.
  std::shared_ptr<AdsHandler*> alive_;
};
