#include "game/ui/TexturedGUILabel.h"

#include <cstdint>

#include "platform/render/GlyphFont.h"
#include "platform/render/Gui.h"
#include "platform/render/Sprite.h"

namespace {

// The next UTF-8 character of s from i on, advancing i; -1 for a byte that
// starts no valid character (it is skipped like a glyph the font lacks).
int NextCode(const std::string& s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0 || b >= 0xF8) return -1;
  int code = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return -1;
    code = (code << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return code;
}

}  // namespace

TexturedGUILabel::TexturedGUILabel(plat::Rect r1, const std::string& s, const plat::GlyphFont* f) {
  plat::Texture* tex = f && f->material() ? f->material()->mainTexture : nullptr;
  if (!tex) return;
  float pen = 0;
  for (size_t i = 0; i < s.size();) {
    const int code = NextCode(s, i);
    plat::GlyphInfo g;
    if (code < 0 || !f->GetCharacterInfo(code, g)) continue;  // no gap for what the font lacks
    if (g.index != 32)
      plat::Gui::DrawTexture(plat::Rect{r1.x + pen + g.vert.x, r1.y - g.vert.y, g.vert.w, -g.vert.h}, tex, g.uv);
    pen = (pen + g.vert.w) + (g.advance - g.vert.w);
  }
}
