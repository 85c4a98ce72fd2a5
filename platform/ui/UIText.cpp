/*
 * Draws one string inside a rect, converting its size from reference to screen pixels. Draw skips
 * empty or invisible text before it resolves a font, then paints the outline copies and finally
 * the text over them.
 */
#include "platform/ui/UIText.h"

#include <cmath>

#include "platform/scene/Assets.h"

namespace plat {

void UIText::Reflect(ClassBuilder<UIText>& c) {
  c.Field("text", &UIText::text)
      .Field("font", &UIText::font)
      .Field("fontSize", &UIText::fontSize)
      .Field("color", &UIText::color)
      .Field("align", &UIText::align)
      .Field("valign", &UIText::valign)
      .Field("outline", &UIText::outline);
}

// Any word other than left and right, a misspelt one included, centres the text.
TextAlign UIText::horizontalAlign() const {
  if (align == "left") return TextAlign::Left;
  if (align == "right") return TextAlign::Right;
  return TextAlign::Centre;
}

TextVAlign UIText::verticalAlign() const {
  if (valign == "top") return TextVAlign::Top;
  if (valign == "bottom") return TextVAlign::Bottom;
  return TextVAlign::Middle;
}

Font* UIText::resolvedFont() const { return font ? font : AssetLibrary::Get().Load<Font>("DejaVuSans-Bold"); }

void UIText::Draw(Painter& p, Rect rect, float scale) const {
  if (text.empty() || color.a <= 0) return;
  // Size 36 at scale 0.5 gives 18 pixels; a result that rounds to 0 draws nothing.
  int px = int(std::lround(float(fontSize) * scale));
  if (px <= 0 || rect.w <= 0 || rect.h <= 0) return;
  Font* f = resolvedFont();
  if (!f) return;  // the library logged the missing font once
  TextAlign a = horizontalAlign();
  TextVAlign va = verticalAlign();
  if (outline.a > 0) {
    // Eight copies around the text: cheap, and enough for a cartoon outline.
    float d = px >= 28 ? 2.0f : 1.0f;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        Rect r = rect;
        r.x += float(dx) * d;
        r.y += float(dy) * d;
        // The outline's alpha is multiplied by the text's, so both fade out together.
        p.DrawText(f, px, text, r, a, va, Color{outline.r, outline.g, outline.b, outline.a * color.a});
      }
  }
  p.DrawText(f, px, text, rect, a, va, color);
}

PLAT_REGISTER(UIText);

}  // namespace plat
