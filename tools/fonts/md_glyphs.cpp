// md_glyphs FONT.glyphs.json
//
// Draws the glyph font described by FONT.glyphs.json ({"font", "size",
// "chars"}) from the TrueType font in the same assets folder into
// FONT.png beside it, and rewrites the JSON with the atlas name and the
// glyph table, so the game loads the drawn font as it stands.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/app/App.h"
#include "platform/json/Json.h"
#include "platform/render/GlyphFont.h"
#include "platform/render/Painter.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Assets.h"

namespace fs = std::filesystem;

namespace {

// Decodes UTF-8 into code points, in order and with repeats kept. A bad lead byte or a sequence
// cut off by the end of the string gives an empty list, not the part decoded so far.
std::vector<int> CodePoints(const std::string& s) {
  std::vector<int> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes after the lead byte, or -1 for a byte that cannot
    // start a character.
    const int n = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (n < 0 || i + n >= s.size() + (n ? 0 : 1)) return {};
    // The shift leaves only the lead byte's payload bits. For C3 A9, n is 1, the mask is 0x1F, C3
    // gives 3, and (3 << 6) | 0x29 is 233.
    int cp = n ? b & (0x3F >> n) : b;
    for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

// Prints at most three decimals without trailing zeros: 12.5 gives "12.5" and 3 gives "3". The
// format always writes a point, so stripping stops there and 100 keeps its zeros.
std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A tiny negative such as -0.0004 rounds to "-0.000" and is stripped to "-0".
  return s == "-0" ? "0" : s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: md_glyphs FONT.glyphs.json\n");
    return 2;
  }
  const fs::path json = fs::absolute(argv[1]);
  // If the suffix is absent, find returns npos and the whole file name becomes the stem.
  const std::string stem = json.filename().string().substr(0, json.filename().string().find(".glyphs.json"));
  plat::JsonParseResult pr = plat::ParseJsonFile(json.string());
  if (!pr.ok) {
    std::fprintf(stderr, "md_glyphs: %s\n", pr.error.c_str());
    return 1;
  }
  auto fontName = pr.value["font"].AsString();
  auto size = pr.value["size"].AsInt();
  auto chars = pr.value["chars"].AsString();
  if (!fontName || !size || !chars) {
    std::fprintf(stderr, "md_glyphs: %s needs \"font\", \"size\" and \"chars\"\n", argv[1]);
    return 1;
  }

  // The root is two levels up: /game for /game/assets/ui.glyphs.json.
  plat::App app(plat::AppOptions::Headless(json.parent_path().parent_path().string()));
  plat::Font* font = plat::AssetLibrary::Get().Load<plat::Font>(*fontName);
  auto gf = font ? plat::GlyphFont::Build(font, *size, *chars) : nullptr;
  if (!gf) {
    std::fprintf(stderr, "md_glyphs: cannot draw %s at %d\n", fontName->c_str(), *size);
    return 1;
  }
  plat::Texture* atlas = gf->material()->mainTexture;
  const int w = atlas->width(), h = atlas->height();

  // RGBA32 means R, G, B, A in memory order on either endianness, which the byte writes below rely
  // on.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      plat::Color c;
      atlas->ReadPixel(x, y, c);
      // Rows are stepped by pitch, in bytes, since SDL may pad them beyond w * 4.
      auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      p[0] = uint8_t(c.r * 255 + 0.5f), p[1] = uint8_t(c.g * 255 + 0.5f);
      p[2] = uint8_t(c.b * 255 + 0.5f), p[3] = uint8_t(c.a * 255 + 0.5f);
    }
  const fs::path png = json.parent_path() / (stem + ".png");
  // The result is kept so that the surface is freed on success and failure alike. The JSON is
  // written only after this succeeds.
  const bool saved = IMG_SavePNG(s, png.string().c_str()) == 0;
  SDL_FreeSurface(s);
  if (!saved) {
    std::fprintf(stderr, "md_glyphs: cannot write %s\n", png.string().c_str());
    return 1;
  }

  std::ostringstream out;
  // Dump writes the parsed values back as JSON, so quotes and backslashes in chars stay escaped
  // and the output can be fed in again.
  out << "{\"font\": " << pr.value["font"].Dump() << ", \"size\": " << *size << ",\n \"chars\": "
      << pr.value["chars"].Dump() << ",\n \"texture\": \"" << stem << ".png\",\n \"glyphs\": [";
  bool first = true;
  for (int code : CodePoints(*chars)) {
    plat::GlyphInfo g;
    if (!gf->GetCharacterInfo(code, g)) continue;
    // uv is scaled from atlas fractions to pixels: 0.25 of a 256-wide atlas is 64. vert and
    // advance are written unscaled.
    out << (first ? "\n" : ",\n") << "  {\"code\": " << code << ", \"atlas\": [" << Num(g.uv.x * w) << ", "
        << Num(g.uv.y * h) << ", " << Num(g.uv.w * w) << ", " << Num(g.uv.h * h) << "], \"vert\": [" << Num(g.vert.x)
        << ", " << Num(g.vert.y) << ", " << Num(g.vert.w) << ", " << Num(g.vert.h) << "], \"advance\": "
        << Num(g.advance) << "}";
    // Cleared only after an entry is written, so skipped leading glyphs leave no stray comma.
    first = false;
  }
  out << "\n ]}\n";
  std::ofstream(json) << out.str();
  std::printf("md_glyphs: %s, %dx%d\n", png.string().c_str(), w, h);
  return 0;
}
