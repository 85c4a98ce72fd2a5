#pragma once
#include <cstdint>

namespace plat {

// Parts of the screen a notch or a rounded corner may hide, in screen pixels.
struct ScreenInsets {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ScreenInsets&) const = default;
};

// The window (or offscreen target) size and density.
//
// A window's screen takes the window's shape between 4:3 and 21:9 (beyond
// that it is letterboxed) and always holds the whole design view: the design
// height on screens wider than the design, the design width on narrower ones.
// So the 16:9 layout fits every screen and the rest of the screen is extra
// world and room for the edges' anchors. A run being recorded or replayed
// keeps the size it started with (its replay's pointers land where they did).
class Screen {
 public:
  static int width();
  static int height();
  static float dpi();  // 160 where the system gives none
  // Screen pixels per design pixel: the design view fitted inside the screen.
  static float designScale();
  // What a notch or a rounded corner hides; none outside a page.
  static ScreenInsets safeInsets();
  static void SetSafeInsets(ScreenInsets insets);
  // Counts changes of the size or the insets: what lays itself out for the
  // screen once does so again when it moves.
  static uint64_t changes();
  // The window's full-screen state; headless only remembered.
  static bool fullScreen();
  static void SetFullScreen(bool on);

  // The screen a window of this many pixels gets, for a design view of
  // designW x designH (see above).
  static void FitToWindow(int windowW, int windowH, int designW, int designH, int& w, int& h);
};

}  // namespace plat
