/*
 * Moves an interstitial from loading to closed, with Load and Show only checking the state,
 * setting the next one and scheduling an event. The later states are set, and the handlers run,
 * when AdRuntime delivers.
 */
#include "platform/ads/InterstitialAd.h"

#include "platform/ads/AdRuntime.h"
#include "platform/ads/AdSettings.h"
#include "platform/core/Log.h"

namespace plat {

using ads_detail::AdEvent;
using ads_detail::AdRuntime;

InterstitialAd::InterstitialAd(std::string unitId) : unitId_(std::move(unitId)) {
  id_ = AdRuntime::Get().Register(this);
}

InterstitialAd::~InterstitialAd() {
  AdRuntime& rt = AdRuntime::Get();
  if (rt.presenting() == id_) rt.ClearPresenting();
  rt.Unregister(id_);
}

void InterstitialAd::Load(const AdRequest&) {
  switch (state_) {
    case State::Destroyed:
      Log::Write("Interstitial " + unitId_ + " was destroyed; load ignored");
      return;
    case State::Loading:
    case State::Opening:
    case State::Showing:
      Log::Write("Interstitial " + unitId_ + " is busy; load ignored");
      return;
    // The loaded ad stays ready for Show, and onLoaded does not fire again.
    case State::Loaded:
      return;
    // A failed or closed ad gets here, so the same object can be loaded again.
    default:
      break;
  }
  state_ = State::Loading;
  AdRuntime::Get().Schedule(id_, AdSettings::failLoads() ? AdEvent::FailedToLoad : AdEvent::Loaded, true);
}

void InterstitialAd::Show() {
  AdRuntime& rt = AdRuntime::Get();
  if (state_ == State::Destroyed) {
    Log::Write("Interstitial " + unitId_ + " was destroyed; show ignored");
    return;
  }
  if (state_ != State::Loaded) {
    Log::Write("Interstitial " + unitId_ + " is not loaded; show ignored");
    return;
  }
  // A refused ad stays loaded and can be shown later.
  if (rt.presenting() != 0) {
    Log::Write("Another interstitial is open; show of " + unitId_ + " ignored");
    return;
  }
  state_ = State::Opening;
  // Claimed now rather than at the opening, so a second ad's Show in the same frame is refused.
  rt.SetPresenting(id_);
  rt.Schedule(id_, AdEvent::Opening, false);
}

void InterstitialAd::Destroy() {
  if (state_ == State::Destroyed) return;
  AdRuntime& rt = AdRuntime::Get();
  if (rt.presenting() == id_) rt.ClearPresenting();
  // A pending load result or opening is dropped, and no handler is called for it.
  rt.Drop(id_);
  state_ = State::Destroyed;
}

void InterstitialAd::Fire(const Handlers& list) {
  // A handler may delete this ad: work on copies and stop once it is gone.
  Handlers handlers = list;
  // Copied because the member cannot be read once a handler has deleted the ad.
  const uint64_t id = id_;
  for (auto& h : handlers) {
    if (!AdRuntime::Get().Alive(id)) return;
    if (h) h();
  }
}

namespace ads_detail {

void AdAccess::Deliver(InterstitialAd& ad, AdEvent e) {
  using State = InterstitialAd::State;
  switch (e) {
    case AdEvent::Loaded:
      // Set before the handlers run, so onLoaded may call Show directly.
      ad.state_ = State::Loaded;
      ad.Fire(ad.onLoaded);
      break;
    case AdEvent::FailedToLoad:
      ad.state_ = State::Failed;
      Log::Write("Interstitial " + ad.unitId_ + " failed to load");
      ad.Fire(ad.onFailedToLoad);
      break;
    case AdEvent::Opening:
      ad.state_ = State::Showing;
      // Comes before the handlers, so a close requested from onOpening is accepted.
      AdRuntime::Get().MarkShown();
      ad.Fire(ad.onOpening);
      break;
    default:
      break;
  }
}

void AdAccess::DeliverClosed(InterstitialAd& ad) {
  // With the state already closed, an onClosed handler can call Load for the next showing.
  ad.state_ = InterstitialAd::State::Closed;
  ad.Fire(ad.onClosed);
}

}  // namespace ads_detail
}  // namespace plat
