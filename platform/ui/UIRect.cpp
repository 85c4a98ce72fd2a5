/*
 * Registers the rect's fields by name and answers where it is on screen by laying out its chain of
 * parents afresh on each call.
 */
#include "platform/ui/UIRect.h"

#include "platform/ui/UILayout.h"

namespace plat {

void UIRect::Reflect(ClassBuilder<UIRect>& c) {
  c.Field("anchorMin", &UIRect::anchorMin)
      .Field("anchorMax", &UIRect::anchorMax)
      .Field("pivot", &UIRect::pivot)
      .Field("size", &UIRect::size)
      .Field("bleed", &UIRect::bleed)
      .Field("fit", &UIRect::fit);
}

Rect UIRect::ScreenRect() const {
  auto f = ui::FrameOf(object(), ui::CurrentScreen());
  return f ? f->ScreenRect() : Rect{};
}

PLAT_REGISTER(UIRect);

}  // namespace plat
