#pragma once
#include "platform/core/Math.h"
#include "platform/render/Painter.h"

namespace plat {

// Immediate-mode drawing for OnGui(): only valid while the GUI pass of a
// rendered frame runs (after the UI). Outside it a call logs once and draws
// nothing.
class Gui {
 public:
  // Draws the `texCoords` region of `tex` (0..1, origin top left) into a
  // screen rect (pixels, origin top left, y down). A negative width or height
  // mirrors the image along that axis, the rect then extending left or up
  // from x or y.
  static void DrawTexture(Rect screen, Texture* tex, Rect texCoords);
  static bool inGuiPass();
  // Tint of the following draws; back to white at the start of each GUI pass.
  static void SetColor(Color c);
  static Color color();

  // Used by the renderer around the GUI pass.
  static void BeginPass(Painter& p);
  static void EndPass();
};

}  // namespace plat
