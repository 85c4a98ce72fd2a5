#include "game/services/AdsHandler.h"
#include "game/services/HouseAds.h"

#include <vector>

#include "game/services/AdConstants.h"
#include "platform/ads/AdSettings.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/app/App.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/render/Painter.h"
#include "platform/render/Screen.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

AdsHandler* AdsHandler::adsHandler = nullptr;
plat::PluginClass AdsHandler::jc;

namespace {
const char* BoolText(bool b) { return b ? "True" : "False"; }
}  // namespace

AdsHandler::AdsHandler() : alive_(std::make_shared<AdsHandler*>(this)) {}

AdsHandler::~AdsHandler() = default;

void AdsHandler::Reflect(plat::ClassBuilder<AdsHandler>& c) {
  c.Field("isForAmazon", &AdsHandler::isForAmazon)
      .Field("isAdVisible", &AdsHandler::isAdVisible)
      .Field("ageGate", &AdsHandler::ageGate)
      .Field("autocache", &AdsHandler::autocache)
      .Field("isadMob", &AdsHandler::isadMob)
      .Static("adsHandler", &AdsHandler::adsHandler)
      .Op("ShowInterstitial", &AdsHandler::ShowInterstitial)
      .Op("InitializeBannerad", &AdsHandler::InitializeBannerad);
}

namespace {

// Every ad service that exists, as weak tokens: a destroyed one drops out by
// itself, whether or not its OnDestroy ran.
std::vector<std::weak_ptr<AdsHandler*>>& Services() {
  static std::vector<std::weak_ptr<AdsHandler*>> list;
  return list;
}

// The one subscription to an app's pause notification; it passes each
// notification to the services that exist at that moment.
struct PauseForwarder {
  void operator()(bool paused) const {
    auto& list = Services();
    std::erase_if(list, [](const std::weak_ptr<AdsHandler*>& w) { return w.expired(); });
    for (auto live = list; auto& w : live)
      if (auto self = w.lock()) (*self)->OnApplicationPause(paused);
  }
};

void Subscribe(plat::App& app) {
  // A new app starts with an empty list, so this finds only its own forwarder.
  for (auto& f : app.onPause)
    if (f.target<PauseForwarder>()) return;
  app.onPause.push_back(PauseForwarder{});
}

}  // namespace

void AdsHandler::OnCreate() {
  Services().push_back(alive_);
  // What the stand-ins show players: the game's own ads, not test ones.
  HouseAds::Install();
  if (plat::App* app = plat::App::Current()) Subscribe(*app);
}

void AdsHandler::OnStart() {
  if (!isForAmazon) {
    plat::Log::Write("AdsHandler -> call for cache here");
    CreateInterstitial();
    InitializeBannerad();
    return;
  }
  adKey = plat::AdSettings::secondNetworkKey();
  jc = plat::PluginClass::Find(plat::AdSettings::pluginClassName());
  jc.CallStatic("initialise", {adKey});
  jc.CallStatic("loadInterstitialAd");
}

void AdsHandler::OnDestroy() {
  if (adsHandler == this) adsHandler = nullptr;
  alive_.reset();
  // The ads belong to this scene's service; the next scene's service makes its own.
  interstitialAd.reset();
  banner.reset();
}

AdsHandler* AdsHandler::GetInstance() {
  if (!adsHandler) adsHandler = plat::FindFirst<AdsHandler>();
  return adsHandler;
}

void AdsHandler::CreateInterstitial() {
  interstitialAd = std::make_unique<plat::InterstitialAd>(AdConstants::adMobInterstitial());
  interstitialAd->Load(plat::AdRequest::Default());
  isadMob = true;
  interstitialAd->onClosed.push_back([this] { HandleInterstitialClosed(); });
  interstitialAd->onLoaded.push_back([this] { HandleInterstitialLoaded(); });
  interstitialAd->onFailedToLoad.push_back([this] { HandleInterstitialFailedToLoad(); });
  interstitialAd->onOpening.push_back([this] { HandleInterstitialOpening(); });
}

void AdsHandler::InitializeBannerad() {
  if (banner) return;
  plat::Log::Write("<color=red>AdsHandler : LOADING BANNER ANDROID</color>");
  banner = std::make_unique<plat::BannerView>(AdConstants::adMobBannerAndroid(), plat::BannerSize::Smart,
                                              plat::BannerPosition::Top);
  req = plat::AdRequest::Default();
  banner->Load(req);
}

void AdsHandler::ShowBannerAd(bool isToShow) {
  if (isForAmazon) {
    plat::Log::Write(std::string("IS FOR AMAZON ") + BoolText(isForAmazon));
    jc.CallStatic(isToShow ? "loadNShowBannerAd" : "hideBannerAd");
    return;
  }
  if (!banner) return;
  if (isToShow) {
    plat::Log::Write("AdsHandler : Show BannerAd");
    isAdVisible = true;
    banner->Show();
  } else {
    banner->Hide();
    isAdVisible = false;
    plat::Log::Write("AdsHandler : hide BannerAd");
  }
}

void AdsHandler::ShowInterstitial() {
  if (isForAmazon) {
    jc.CallStatic("showInterstitialAd");
    return;
  }
  plat::Log::Write("ADSHANDLER -> ShowInterstitial");
  if (interstitialAd) interstitialAd->Show();
}

void AdsHandler::HandleInterstitialOpening() { plat::Audio::SetPaused(true); }

void AdsHandler::HandleInterstitialClosed() {
  plat::Audio::SetPaused(false);
  // Deleting the ad inside its own handler is allowed by the SDK. No second
  // interstitial is loaded for this scene.
  interstitialAd.reset();
  isadMob = false;
}

void AdsHandler::HandleInterstitialLoaded() {
  plat::Log::Write(std::string("isadmob: ") + BoolText(isadMob));
  isadMob = true;
}

void AdsHandler::HandleInterstitialFailedToLoad() { isadMob = false; }

void AdsHandler::OnApplicationPause(bool paused) {
  if (isActiveAndEnabled()) ShowInterstitial();
}

float AdsHandler::BannerHeightFor(float heightPixels, float dpi) {
  // No usable density: no estimate.
  if (!(dpi > 0)) return 0;
  const float inches = heightPixels / dpi;
  // Exactly 4.5 in falls in neither upper band and keeps the smallest height.
  float b = 32;
  if (inches > 4.5f) b = 90;
  else if (inches > 2.5f && inches < 4.5f) b = 50;
  return b * (dpi / 160.0f) * 0.5f;
}

float AdsHandler::CalculateBannerHeight() { return BannerHeightFor(float(plat::Screen::height()), plat::Screen::dpi()); }

PLAT_REGISTER(AdsHandler);
