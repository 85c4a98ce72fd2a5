#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ads/AdRequest.h"

namespace plat {

namespace ads_detail { struct AdAccess; }

// The mobile ad SDK's full-screen ad. Events are delivered on the main thread
// by AdsSystem::LateUpdate, never from inside Load/Show: a load completes
// after a short simulated delay (the next frame headless); Show() on a loaded
// ad opens it at the next frame and the placeholder stays up until the player
// closes it (the Close button or Escape; headless it closes itself
// AdRuntime::kHeadlessCloseFrames frames after opening). A shown ad is used
// up: isLoaded() is false again once Show() is accepted.
class InterstitialAd {
 public:
  using Handlers = std::vector<std::function<void()>>;

  explicit InterstitialAd(std::string unitId);
  // Pending events are dropped and an open placeholder goes away (no onClosed).
  ~InterstitialAd();
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  // Ignored (one log line) while loading or open, and after Destroy().
  void Load(const AdRequest& request);
  // Does nothing but log one line unless the ad is loaded and no other
  // interstitial is open.
  void Show();
  // Releases the ad: pending events are dropped, an open placeholder goes
  // away, and later calls do nothing. Safe inside its own event handlers.
  void Destroy();

  bool isLoaded() const { return state_ == State::Loaded; }
  bool isOpen() const { return state_ == State::Opening || state_ == State::Showing; }
  bool isDestroyed() const { return state_ == State::Destroyed; }
  const std::string& unitId() const { return unitId_; }

  // Called in subscription order. Handlers may destroy or even delete the ad.
  Handlers onLoaded;
  Handlers onFailedToLoad;
  Handlers onOpening;
  Handlers onClosed;

 private:
  friend struct ads_detail::AdAccess;
  enum class State { Idle, Loading, Loaded, Failed, Opening, Showing, Closed, Destroyed };
  void Fire(const Handlers& list);

  std::string unitId_;
  uint64_t id_;
  State state_ = State::Idle;
};

}  // namespace plat
