#pragma once
#include <cstdint>
#include <vector>

// Engine side of the ad stand-ins, shared by BannerView, InterstitialAd and
// AdsSystem; game code never includes this.

namespace plat {

class BannerView;
class InterstitialAd;

namespace ads_detail {

enum class AdEvent { BannerLoaded, BannerFailed, Loaded, FailedToLoad, Opening };

// The screen the placeholders are laid out on: the window, or the design
// size where no renderer reports one (headless runs).
struct ScreenInfo {
  int width;
  int height;
  float dpi;
};
ScreenInfo CurrentScreen();

// Live ad objects by id, and their pending events. Events are delivered in
// request order by AdsSystem::LateUpdate; an event whose object is gone is
// dropped, so an ad may be destroyed at any time, also inside its own handler.
class AdRuntime {
 public:
  // Never destroyed: ad objects held in statics may outlive everything else.
  static AdRuntime& Get();

  uint64_t Register(BannerView* b);
  uint64_t Register(InterstitialAd* i);
  // Forgets the object and drops its pending events.
  void Unregister(uint64_t id);
  bool Alive(uint64_t id) const;

  // Load results come after the simulated network delay (the next frame
  // headless); other events at the next frame.
  void Schedule(uint64_t id, AdEvent e, bool afterLoadDelay);
  void Drop(uint64_t id);
  bool HasPending(uint64_t id) const;

  // The one interstitial that is opening or on screen (0: none).
  uint64_t presenting() const { return presenting_; }
  bool presentingShown() const { return presentingShown_; }
  void SetPresenting(uint64_t id);  // Show() accepted: opening is pending
  void MarkShown();                  // opening delivered: the placeholder is up
  void ClearPresenting();
  InterstitialAd* PresentingAd() const;
  // The player closed the placeholder; the close is delivered at LateUpdate.
  bool RequestClose();

  std::vector<BannerView*> Banners() const;

  // Frame loop (AdsSystem).
  void BeginRun(bool headless);
  void EndRun();
  void DeliverDue();
  bool headless() const { return headless_; }

  static constexpr float kLoadDelaySeconds = 0.3f;
  static constexpr int kHeadlessCloseFrames = 30;

 private:
  AdRuntime() = default;
  struct Pending {
    uint64_t id;
    AdEvent event;
    uint64_t dueFrame;
    double dueTime;
  };
  struct Entry {
    uint64_t id;
    BannerView* banner;
    InterstitialAd* interstitial;
  };
  const Entry* Find(uint64_t id) const;
  void Deliver(const Pending& p);

  uint64_t nextId_ = 1;
  std::vector<Entry> objects_;
  std::vector<Pending> pending_;
  uint64_t presenting_ = 0;
  bool presentingShown_ = false;
  uint64_t shownFrame_ = 0;
  bool closeRequested_ = false;
  bool headless_ = true;
};

// The stand-ins' private delivery entry points.
struct AdAccess {
  static void Deliver(BannerView& b, AdEvent e);
  static void Deliver(InterstitialAd& i, AdEvent e);
  static void DeliverClosed(InterstitialAd& i);
};

}  // namespace ads_detail
}  // namespace plat
