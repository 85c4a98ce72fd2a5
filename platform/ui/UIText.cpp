/*
 * Turns a component's words into text painted inside a rect: takes them in the player's language,
 * breaks lines where the roomy layout asks for it, shrinks the result until it fits and draws it,
 * over an outline if one is set. Draw asks FitIn for words and size; FitIn keeps its last result
 * and passes changed input on to FitText, which wraps at full size first and scales second. The
 * fields are open to change between calls, so a kept fit is checked against its inputs instead of
 * being marked stale by a setter.
 */
#include "platform/ui/UIText.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/scene/Assets.h"
#include "platform/scene/SceneObject.h"
#include "platform/text/Catalog.h"
#include "platform/ui/UIRoomy.h"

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

// Any word but left and right, a misspelt one included, centres the text.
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
  // An overrun of up to one pixel passes at full size. Beyond that the tighter side decides: 300 x
  // 40 in a box of 200 x 30 gives min(0.667, 0.75) = 0.667.
  if (size.x > w + 1 && size.x > 0) k = std::min(k, w / size.x);
  if (size.y > h + 1 && size.y > 0) k = std::min(k, h / size.y);
  return std::max(k, 0.0f);
}

int UIText::drawnSize() const {
  const UIRoomy* room = object() ? object()->Get<UIRoomy>() : nullptr;
  return Roomy::TextSize(fontSize, room ? room->fontSize : 0);
}

void UIText::Say(const Message& m) {
  said_ = m;
  // Kept as the mark Shown compares with `text`: the message counts only while the two are equal.
  saidEnglish_ = m.English();
  text = saidEnglish_;
}

std::string UIText::Shown() const {
  // A script or a later SetText may have written over what was said.
  if (!said_.empty() && text == saidEnglish_) return said_.Shown();
  return Catalog::Shown(text);
}

namespace {
// One line broken greedily at spaces to fit `w`.
std::vector<std::string> Greedy(Font* font, const std::string& given, int px, float w) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  bool first = true;
  // With <= an empty text still makes one pass, and a trailing space adds an empty last word
  // instead of being dropped.
  while (at <= given.size()) {
    size_t sp = given.find(' ', at);
    if (sp == std::string::npos) sp = given.size();
    const std::string word = given.substr(at, sp - at);
    const std::string longer = first ? word : line + " " + word;
    // The first word is taken whatever its width, or an empty line would come before it. A word
    // wider than `w` stays whole on its line; FitText's scaling deals with it.
    if (!first && font->Measure(longer, px).x > w) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    first = false;
    at = sp + 1;
  }
  lines.push_back(line);
  return lines;
}
}  // namespace

std::string UIText::Wrap(Font* font, const std::string& text, int pixelSize, float w) {
  if (!font || pixelSize <= 0) return text;
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    const std::string given = text.substr(start, nl - start);
    std::vector<std::string> lines = Greedy(font, given, pixelSize, w);
    // As many lines, as even as they come: the narrowest width that still
    // takes no more lines (a lone short word on the last line looks lost).
    if (lines.size() > 1) {
      // `hi` is always a width that needs no more lines than before, so it is the one used. From w
      // = 400 nine halvings bring the gap under a pixel (400 / 512).
      float lo = 0, hi = w;
      for (int k = 0; k < 12 && hi - lo > 1; ++k) {
        const float mid = (lo + hi) / 2;
        if (Greedy(font, given, pixelSize, mid).size() <= lines.size()) hi = mid;
        else lo = mid;
      }
      lines = Greedy(font, given, pixelSize, hi);
    }
    for (const std::string& l : lines) {
      // The test of `start` keeps a leading line break: after an empty first line `out` is still
      // empty.
      if (!out.empty() || start > 0) out += '\n';
      out += l;
    }
    start = nl + 1;
  }
  return out;
}

namespace {
bool Wraps(const UIText& t) {
  const UIRoomy* room = t.object() ? t.object()->Get<UIRoomy>() : nullptr;
  return room && room->wrap && room->enabled() && Roomy::On();
}
}  // namespace

UIText::Fitted UIText::FitText(std::string shown, float w, float h, float scale) const {
  Fitted f;
  f.text = std::move(shown);
  f.fullPx = f.px = int(std::lround(float(drawnSize()) * scale));
  Font* font = resolvedFont();
  if (!font || f.px <= 0 || w <= 0 || h <= 0) return f;
  if (Wraps(*this)) f.text = Wrap(font, f.text, f.px, w);
  f.share = FitScale(font, f.text, f.px, w, h);
  // Rounded down, as rounding up could pass the box edge again: 40 px at a share of 0.667 gives
  // 26.
  f.px = std::max(1, int(std::floor(float(f.px) * f.share)));
  return f;
}

UIText::Fitted UIText::FitIn(float w, float h, float scale) const {
  std::string shown = Shown();
  const int fullPx = int(std::lround(float(drawnSize()) * scale));
  const bool wrap = Wraps(*this);
  if (fitFrom_ == shown && fit_.fullPx == fullPx && fitW_ == w && fitH_ == h && fitWrap_ == wrap) return fit_;
  fitFrom_ = shown;
  fitW_ = w;
  fitH_ = h;
  fitWrap_ = wrap;
  fit_ = FitText(std::move(shown), w, h, scale);
  return fit_;
}

void UIText::Draw(Painter& p, Rect rect, float scale) const {
  if (text.empty() || color.a <= 0) return;
  // In the player's language; the field keeps the words as written.
  if (drawnSize() <= 0 || rect.w <= 0 || rect.h <= 0) return;
  Font* f = resolvedFont();
  if (!f) return;  // the library logged the missing font once
  const Fitted fit = FitIn(rect.w, rect.h, scale);
  // From here on `text` means the fitted words and hides the field of that name.
  const std::string& text = fit.text;
  const int px = fit.px;
  if (px <= 0) return;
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
        // The outline fades along with the text: alpha 1 under a text of alpha 0.5 is drawn at
        // 0.5.
        p.DrawText(f, px, text, r, a, va, Color{outline.r, outline.g, outline.b, outline.a * color.a});
      }
  }
  p.DrawText(f, px, text, rect, a, va, color);
}

PLAT_REGISTER(UIText);

}  // namespace plat
