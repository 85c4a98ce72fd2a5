#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/core/EngineSystem.h"
#include "platform/render/Painter.h"

namespace plat {

class Sprite;

// The game's own advertisement, which the stand-ins draw in place of a test
// ad: a picture, a headline and a line under it, in the game's colours.
// `target` is told back when the player taps it (AdsSystem::TakeHouseAdTap).
struct HouseAd {
  Sprite* picture = nullptr;
  std::string headline;
  std::string detail;
  int target = -1;
};
// Asked once each time a banner or an interstitial comes on screen, at a
// step (so what it shows, and what a tap on it asks for, replay exactly).
using HouseAdSource = std::function<std::optional<HouseAd>(bool interstitial)>;

// Drives the ad stand-ins and the toast (order 800): reads the ad settings at
// start, delivers the ads' events in LateUpdate (after the frame's behaviours,
// routines and tweens, so handlers see a settled frame), and draws the banner
// and interstitial placeholders (draw pass 200) and the toast (pass 300).
class AdsSystem : public EngineSystem {
 public:
  void Start(Engine& app) override;
  void LateUpdate(Engine& app, float scaledDelta) override;
  void Shutdown(Engine& app) override;

  // An interstitial's placeholder is on screen (opening delivered, not closed).
  static bool InterstitialShowing();
  // As if the player pressed Close: onClosed comes at this frame's
  // LateUpdate. False when no placeholder is up.
  static bool CloseInterstitial();

  // Placeholder layout in screen pixels, shared by drawing and hit tests.
  static Rect CloseButtonRect(int screenWidth, int screenHeight);
  static Rect InterstitialPanelRect(int screenWidth, int screenHeight);

  // Where house ads come from (the game's shop and maps). With none, or when
  // it has nothing to offer, the stand-ins draw their own test placeholders
  // ("Test banner - unit ...0001"), which the ad facility's own tests read.
  static void SetHouseAds(HouseAdSource source);
  // What the house ad on screen shows: the open interstitial's, or a visible banner's.
  static std::optional<HouseAd> ShownHouseAd(bool interstitial);
  // The target of a house ad tapped since the last call (a tap on an
  // interstitial's picture also closes it), once.
  static std::optional<int> TakeHouseAdTap();

  // The draw passes: visible banners and the open interstitial (200), the
  // toast (300). Text needs the "DejaVuSans-Bold" font; without it only the
  // shapes are drawn.
  static void DrawAds(Painter& p);
  static void DrawToast(Painter& p);
  // Where the toast's text goes: its size in pixels and, for a line too long
  // for the screen, the share of its full size it is drawn at (1: full size).
  struct ToastLayout {
    int fullSize = 0, size = 0;
    float fit = 1;
    std::string text;  // as drawn: in the roomy layout a long one breaks into lines
  };
  static ToastLayout LayToast(Font* font, const std::string& text, int screenW, int screenH);

 private:
  int adsPass_ = -1;
  int toastPass_ = -1;
};

// While an interstitial is up it owns the pointer: this system (order 10, so
// its Simulate runs before any system that hit-tests pointer presses: physics
// colliders, the UI at 50) marks the frame's pointer events consumed, and
// turns a press on the Close button, or Escape, into a close. It runs in
// Simulate because Input::Sample clears the consumed mark every frame.
// Escape is not consumed (the input layer has no such mark for keys).
class AdInputGuard : public EngineSystem {
 public:
  void Simulate(Engine& app, float scaledDelta) override;
};

}  // namespace plat
