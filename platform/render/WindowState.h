#pragma once
#include <optional>

#include "platform/input/WindowEvents.h"

namespace plat {

struct WindowSignals {
  std::optional<bool> appPaused;  // the application's pause notification
  std::optional<bool> focused;    // the focus notification
};

// Turns window changes into the two notifications. The application pause
// (which asks for an interstitial) means the game went out of sight:
// minimised, hidden or sent to the background, as a phone app does; a mere
// focus change on a desktop is not one. Each notification fires only when
// its state changes.
class WindowState {
 public:
  WindowSignals Apply(WindowChange c);
  bool appPaused() const { return away_; }
  bool focused() const { return focused_; }

 private:
  bool away_ = false;
  bool focused_ = true;
};

}  // namespace plat
