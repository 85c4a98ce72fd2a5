#include "platform/ui/UIText.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Assets.h"
#include "platform/text/Catalog.h"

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

float UIText::FitScale(Font* font, const std::string& shown, int pixelSize, float w, float h) {
  if (!font || pixelSize <= 0) return 1;
  const Vec2 size = font->Measure(shown, pixelSize);
  float k = 1;
  if (size.x > w + 1 && size.x > 0) k = std::min(k, w / size.x);
  if (size.y > h + 1 && size.y > 0) k = std::min(k, h / size.y);
  return std::max(k, 0.0f);
}

void UIText::Say(const Message& m) {
  said_ = m;
  saidEnglish_ = m.English();
  text = saidEnglish_;
}

std::string UIText::Shown() const {
  // A script or a later SetText may have written over what was said.
  if (!said_.empty() && text == saidEnglish_) return said_.Shown();
  return Catalog::Shown(text);
}

void UIText::Draw(Painter& p, Rect rect, float scale) const {
  if (text.empty() || color.a <= 0) return;
  // In the player's language; the field keeps the words as written.
  const std::string text = Shown();
  int px = int(std::lround(float(fontSize) * scale));
  if (px <= 0 || rect.w <= 0 || rect.h <= 0) return;
  Font* f = resolvedFont();
  if (!f) return;  // the library logged the missing font once
  if (fitFor_ != px || fitW_ != rect.w || fitH_ != rect.h || fitText_ != text) {
    fitText_ = text;
    fitFor_ = px;
    fitW_ = rect.w;
    fitH_ = rect.h;
    fitPx_ = std::max(1, int(std::floor(float(px) * FitScale(f, text, px, rect.w, rect.h))));
  }
  px = fitPx_;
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
        p.DrawText(f, px, text, r, a, va, Color{outline.r, outline.g, outline.b, outline.a * color.a});
      }
  }
  p.DrawText(f, px, text, rect, a, va, color);
}

PLAT_REGISTER(UIText);

}  // namespace plat
