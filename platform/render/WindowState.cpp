#include "platform/render/WindowState.h"

namespace plat {

WindowSignals WindowState::Apply(WindowChange c) {
  WindowSignals out;
  auto setAway = [&](bool away) {
    if (away == away_) return;
    away_ = away;
    out.appPaused = away;
  };
  auto setFocus = [&](bool f) {
    if (f == focused_) return;
    focused_ = f;
    out.focused = f;
  };
  switch (c) {
    case WindowChange::FocusLost: setFocus(false); break;
    case WindowChange::FocusGained: setFocus(true); break;
    // Out of sight is out of focus too, whatever order the events come in.
    case WindowChange::Minimized:
    case WindowChange::Hidden:
    case WindowChange::Background:
      setFocus(false);
      setAway(true);
      break;
    case WindowChange::Shown:
    case WindowChange::Restored:
    case WindowChange::Foreground: setAway(false); break;
  }
  return out;
}

}  // namespace plat
