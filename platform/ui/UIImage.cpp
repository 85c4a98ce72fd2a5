/*
 * Draws a sprite, or a plain rectangle when there is none, into a screen rect. Draw multiplies the
 * colours, takes the sprite's texture region and has Place fit and cut both rects before painting.
 */
#include "platform/ui/UIImage.h"

#include "platform/render/Sprite.h"

namespace plat {

void UIImage::Reflect(ClassBuilder<UIImage>& c) {
  c.Field("sprite", &UIImage::sprite_)
      .Field("color", &UIImage::color)
      .Field("fillAmount", &UIImage::fillAmount)
      .Field("fillHorizontal", &UIImage::fillHorizontal)
      .Field("preserveAspect", &UIImage::preserveAspect)
      .Field("raycastTarget", &UIImage::raycastTarget);
}

UIImage::Placement UIImage::Place(Rect rect, Rect src) const {
  Rect dst = rect;
  if (preserveAspect && src.w > 0 && src.h > 0 && rect.w > 0 && rect.h > 0) {
    float spriteAspect = src.w / src.h;
    // A 50x50 sprite in a 200x100 rect: 2 is wider than 1, so the width becomes 100 and x moves by
    // 50 to centre it.
    if (rect.w / rect.h > spriteAspect) {
      dst.w = rect.h * spriteAspect;
      dst.x += (rect.w - dst.w) / 2;
    } else {
      dst.h = rect.w / spriteAspect;
      dst.y += (rect.h - dst.h) / 2;
    }
  }
  float f = fillAmount;
  // The screen part and the texture part are cut by the same fraction, so the picture is cropped,
  // not squeezed.
  if (f < 1) {
    if (fillHorizontal) {
      dst.w *= f;
      src.w *= f;
    } else {
      // Screen and texture rows both run top-down: keep the bottom part.
      dst.y += dst.h * (1 - f);
      dst.h *= f;
      src.y += src.h * (1 - f);
      src.h *= f;
    }
  }
  return {dst, src};
}

void UIImage::Draw(Painter& p, Rect rect, Color tint) const {
  Color c{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
  if (c.a <= 0) return;
  Texture* tex = sprite_ ? sprite_->texture() : nullptr;
  if (sprite_ && !tex) return;  // its image failed to load (logged by the library)
  Rect src = tex ? sprite_->rect() : Rect{};
  Placement pl = Place(rect, src);
  if (pl.dst.w <= 0 || pl.dst.h <= 0) return;
  if (tex)
    p.DrawTexture(tex, pl.src, pl.dst, c);
  else
    p.FillRect(pl.dst, c);
}

PLAT_REGISTER(UIImage);

}  // namespace plat
