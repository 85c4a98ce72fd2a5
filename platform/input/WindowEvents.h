#pragma once
#include "platform/core/Math.h"

namespace plat {

class Engine;

// What the window system tells about the window, without SDL's types.
enum class WindowChange { FocusLost, FocusGained, Minimized, Hidden, Shown, Restored, Background, Foreground };

// The window's owner, as the event pump sees it. The window's own events
// (focus, sight, size, the background) are not input: the pump hands them
// here, in the order they came, between the input events around them.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // The window's focus or visibility, or the application's foreground, changed.
  virtual void WindowChanged(Engine& app, WindowChange c) = 0;
  // The window was exposed or resized: its picture must be drawn again.
  virtual void WindowNeedsRedraw() = 0;
  // The full-screen key went down.
  virtual void ToggleFullScreen() = 0;
  // The view's size in design pixels (finger positions arrive as fractions of it).
  virtual Vec2 ViewSize() const = 0;
};

}  // namespace plat
