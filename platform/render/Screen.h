#pragma once

namespace plat {

// The window (or offscreen target) size and density.
class Screen {
 public:
  static int width();
  static int height();
  static float dpi();  // 160 where the system gives none
  // The window's full-screen state; headless only remembered.
  static bool fullScreen();
  static void SetFullScreen(bool on);
};

}  // namespace plat
