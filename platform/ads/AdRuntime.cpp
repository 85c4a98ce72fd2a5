/*
 * Keeps a registry of live ads and a queue of their future events, both keyed by id, so a queued
 * event never holds a pointer to an ad that may be gone. Schedule fills the queue, and DeliverDue
 * empties it of whatever is due on the current frame, looking each id up again just before the
 * call. A separate set of fields follows the one interstitial being presented, from SetPresenting
 * through MarkShown to its close, which DeliverDue handles after the queue.
 */
#include "platform/ads/AdRuntime.h"

#include <algorithm>

#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/core/EngineSystem.h"
#include "platform/render/Painter.h"
#include "platform/render/Screen.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace plat::ads_detail {

ScreenInfo CurrentScreen() {
  ScreenInfo s{Screen::width(), Screen::height(), Screen::dpi()};
  // One bad dimension replaces both, so width and height come from the same source.
  if (s.width <= 0 || s.height <= 0) {
    s.width = 1920;
    s.height = 1080;
    if (World* w = World::Current()) {
      s.width = w->settings().designWidth;
      s.height = w->settings().designHeight;
    }
  }
  if (s.dpi <= 0) s.dpi = 160;
  return s;
}

AdRuntime& AdRuntime::Get() {
  static AdRuntime* runtime = new AdRuntime();
  return *runtime;
}

uint64_t AdRuntime::Register(BannerView* b) {
  // Ids start at 1 and are not reused, which leaves 0 free to mean that nothing is presenting.
  objects_.push_back({nextId_, b, nullptr});
  return nextId_++;
}

uint64_t AdRuntime::Register(InterstitialAd* i) {
  objects_.push_back({nextId_, nullptr, i});
  return nextId_++;
}

void AdRuntime::Unregister(uint64_t id) {
  Drop(id);
  if (presenting_ == id) ClearPresenting();
  std::erase_if(objects_, [id](const Entry& e) { return e.id == id; });
}

const AdRuntime::Entry* AdRuntime::Find(uint64_t id) const {
  for (const Entry& e : objects_)
    if (e.id == id) return &e;
  return nullptr;
}

bool AdRuntime::Alive(uint64_t id) const { return Find(id) != nullptr; }

void AdRuntime::Schedule(uint64_t id, AdEvent e, bool afterLoadDelay) {
  // A dueTime of 0 leaves the frame as the only condition. With the delay, a load requested at
  // 10.0 s is due from 10.3 s; unscaled time keeps it running while the game's time scale is 0.
  Pending p{id, e, Time::frameCount() + 1, 0.0};
  if (afterLoadDelay && !headless_) p.dueTime = double(Time::unscaledTime()) + kLoadDelaySeconds;
  pending_.push_back(p);
}

void AdRuntime::Drop(uint64_t id) {
  std::erase_if(pending_, [id](const Pending& p) { return p.id == id; });
}

bool AdRuntime::HasPending(uint64_t id) const {
  return std::any_of(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
}

void AdRuntime::SetPresenting(uint64_t id) {
  presenting_ = id;
  presentingShown_ = false;
  closeRequested_ = false;
}

void AdRuntime::MarkShown() {
  presentingShown_ = true;
  shownFrame_ = Time::frameCount();
}

void AdRuntime::ClearPresenting() {
  presenting_ = 0;
  presentingShown_ = false;
  closeRequested_ = false;
}

InterstitialAd* AdRuntime::PresentingAd() const {
  const Entry* e = Find(presenting_);
  return e ? e->interstitial : nullptr;
}

bool AdRuntime::RequestClose() {
  // Refused until MarkShown has run, so an ad that is still opening cannot be closed.
  if (!presenting_ || !presentingShown_) return false;
  closeRequested_ = true;
  return true;
}

std::vector<BannerView*> AdRuntime::Banners() const {
  std::vector<BannerView*> out;
  for (const Entry& e : objects_)
    if (e.banner) out.push_back(e.banner);
  return out;
}

void AdRuntime::BeginRun(bool headless) {
  EndRun();
  headless_ = headless;
}

void AdRuntime::EndRun() {
  // Registered ads stay in objects_, since they can outlive a run.
  pending_.clear();
  ClearPresenting();
}

void AdRuntime::Deliver(const Pending& p) {
  const Entry* e = Find(p.id);
  if (!e) return;
  if (e->banner) AdAccess::Deliver(*e->banner, p.event);
  else if (e->interstitial) AdAccess::Deliver(*e->interstitial, p.event);
}

void AdRuntime::DeliverDue() {
  const uint64_t frame = Time::frameCount();
  const double now = Time::unscaledTime();
  // One at a time: a handler may schedule, drop or destroy anything, so the
  // queue is searched again after every delivery. Events a handler schedules
  // are due a frame later at the earliest, which ends the loop.
  for (;;) {
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [&](const Pending& p) { return p.dueFrame <= frame && p.dueTime <= now; });
    if (it == pending_.end()) break;
    // Copied out before the erase, which invalidates the iterator; the handler may also reallocate
    // the queue.
    Pending p = *it;
    pending_.erase(it);
    Deliver(p);
  }
  // Headless, an ad shown at frame 100 closes by itself at frame 130.
  if (presenting_ && presentingShown_ &&
      (closeRequested_ || (headless_ && frame >= shownFrame_ + uint64_t(kHeadlessCloseFrames)))) {
    // Looked up before the state is cleared, because the lookup uses presenting_. Clearing comes
    // before delivery so that an ad presented from the close handler is not wiped.
    InterstitialAd* ad = PresentingAd();
    ClearPresenting();
    if (ad) AdAccess::DeliverClosed(*ad);
  }
}

}  // namespace plat::ads_detail
