#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Painter.h"
#include "platform/render/Sprite.h"

namespace plat {

// One character of a glyph font.
struct GlyphInfo {
  int index = 0;  // the character code
  Rect uv;        // where the glyph lies in the atlas, 0..1, origin top left
  // Placement relative to the pen on the baseline: x to the right, y = the
  // glyph's top above the baseline, height negative (the glyph extends down
  // from its top). A screen rect {pen.x + vert.x, baseline - vert.y, vert.w,
  // -vert.h} holds the glyph upright in y-down screen pixels.
  Rect vert;
  float advance = 0;  // pen movement after the glyph, in pixels
};

// A font rendered once into a glyph atlas at a default size, for drawing text
// glyph by glyph through Gui::DrawTexture. Loaded from
// assets/fonts/<name>.glyphs.json {"font":"DejaVuSans-Bold","size":48,"chars":" !..~"}
// or, without that file, from the TrueType font <name> at size 32 with the
// printable ASCII characters. A file that also has "texture" (a PNG beside it)
// and "glyphs" ([{"code", "atlas": [x, y, w, h] in atlas pixels, "vert",
// "advance"}]) is a font drawn ahead of time (tools/fonts): it is used as it
// stands. Glyphs are white; tint them with Gui::SetColor.
class GlyphFont : public Asset {
 public:
  GlyphFont();
  ~GlyphFont() override;

  // Renders `chars` (UTF-8) of `font` at `pixelSize` into a new atlas. Null,
  // with a log line, when the font or the size is unusable.
  static std::unique_ptr<GlyphFont> Build(Font* font, int pixelSize, const std::string& chars);
  // A font over an atlas made ahead of time; the glyphs' uv are already 0..1.
  static std::unique_ptr<GlyphFont> FromAtlas(std::unique_ptr<Texture> atlas, int pixelSize,
                                              const std::vector<GlyphInfo>& glyphs);

  // The material whose main texture is the atlas; may be null (a font made in
  // code without one).
  Material* material() const { return material_; }
  void SetMaterial(Material* m) { material_ = m; }
  int size() const { return size_; }  // the default pixel size the atlas was made at

  // False when the font has no glyph for `code`.
  bool GetCharacterInfo(int code, GlyphInfo& out) const;
  // For fonts made in code.
  void AddGlyph(const GlyphInfo& g) { glyphs_[g.index] = g; }

 private:
  Material* material_ = nullptr;
  std::unique_ptr<Material> ownMaterial_;
  std::unique_ptr<Texture> atlas_;
  std::map<int, GlyphInfo> glyphs_;
  int size_ = 0;
};

}  // namespace plat
