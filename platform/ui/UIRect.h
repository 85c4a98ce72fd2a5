#pragma once
#include "platform/render/Painter.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace plat {

// Where a UI object sits inside its parent's rect (the canvas rect for the
// canvas's children), in reference pixels with the origin at the bottom left
// and y up. The anchors are fractions of the parent rect; `size` is added to
// the span between them. The object's localPosition x,y is the offset of its
// pivot from the anchor point, and its localScale scales it and its children
// about the pivot, so tweens that move or scale objects move UI too.
//
// An object under a canvas without a UIRect fills its parent's rect (still
// offset by its position and scaled by its scale).
class UIRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size{100, 100};
  // Laid out in the canvas's whole screen instead of the parent's rect, and
  // neither moved nor scaled by its parents: dimming and backdrops that must
  // reach under a notch.
  bool bleed = false;
  // Scaled down (never up) so it fits inside its parent's rect: a panel on a
  // screen whose insets leave less than the design's height.
  bool fit = false;

  static void Reflect(ClassBuilder<UIRect>& c);

  // The current rect in screen pixels (top-left origin, y down); empty when
  // the object is not under a canvas.
  Rect ScreenRect() const;
};

}  // namespace plat
