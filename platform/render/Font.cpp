/*
 * Opens TrueType fonts through SDL_ttf, renders glyph atlases from them, and registers the asset
 * loaders for both kinds of font. An SdlFont opens its file once per pixel size, when that size is
 * first asked for, and holds the handles until it is destroyed. A glyph font comes either from a
 * JSON file with a ready texture, by LoadPrebuilt, or from Build, which draws the characters of a
 * loaded font and packs them into one image. Both ways end in FromAtlas, which sets up the glyph
 * table and the material.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/core/Log.h"
#include "platform/json/Json.h"
#include "platform/render/GlyphFont.h"
#include "platform/render/SdlRender.h"

namespace plat {
namespace sdl {
namespace {
uint64_t g_fontUid = 0;
constexpr int kMaxFontPixels = 1024;

// There is at least one line, even for empty text, so Measure can subtract one from the count. A
// trailing newline adds an empty last line: "a\n" gives "a" and "".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}
}  // namespace

bool EnsureTtf() {
  // The static runs the start-up once and keeps its answer, so a failure is logged once and not
  // tried again.
  static bool ok = [] {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
      Log::Write(std::string("Could not start the font renderer: ") + TTF_GetError());
      return false;
    }
    return true;
  }();
  return ok;
}

SdlFont::SdlFont(std::string path) : path_(std::move(path)), uid_(++g_fontUid) {}

SdlFont::~SdlFont() {
  for (auto& [size, f] : sizes_)
    if (f) TTF_CloseFont(f);
}

// The handle stays owned by this font, so callers must not close it. Null means the size is out of
// range or the file did not open.
TTF_Font* SdlFont::At(int pixelSize) {
  auto it = sizes_.find(pixelSize);
  if (it != sizes_.end()) return it->second;
  TTF_Font* f = nullptr;
  if (pixelSize < 1 || pixelSize > kMaxFontPixels) {
    Log::Write("Font size " + std::to_string(pixelSize) + " of " + assetName() + " is out of range (1.." +
               std::to_string(kMaxFontPixels) + ")");
  } else if (EnsureTtf()) {
    f = TTF_OpenFont(path_.c_str(), pixelSize);
    if (!f) Log::Write("Could not open the font " + path_ + ": " + TTF_GetError());
  }
  sizes_[pixelSize] = f;  // a failure is remembered, so it is logged once
  return f;
}

Vec2 SdlFont::Measure(const std::string& text, int pixelSize) {
  TTF_Font* f = At(pixelSize);
  if (!f) return {};
  auto lines = SplitLines(text);
  int wmax = 0;
  for (auto& l : lines) {
    int w = 0, h = 0;
    if (!l.empty() && TTF_SizeUTF8(f, l.c_str(), &w, &h) == 0) wmax = std::max(wmax, w);
  }
  // The last line counts with its full height, the ones before it with the line skip: three lines
  // at skip 20 and height 18 give 2 * 20 + 18 = 58. Empty text is as tall as one line and 0 wide.
  return {float(wmax), float(int(lines.size() - 1) * TTF_FontLineSkip(f) + TTF_FontHeight(f))};
}

int SdlFont::LineHeight(int pixelSize) {
  TTF_Font* f = At(pixelSize);
  // Without a handle the base class estimates from the size alone: 20 gives int(23.4 + 0.5) = 23.
  return f ? TTF_FontLineSkip(f) : Font::LineHeight(pixelSize);
}

}  // namespace sdl

namespace {

// The variable exists for its initializer, which registers the loader during static
// initialization.
const bool kFontLoader = AssetLibrary::RegisterLoader<Font>(
    [](AssetLibrary& lib, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
      std::string path = lib.FindFile("fonts/" + name, {".ttf", ".otf"});
      // The system folder is tried only for a bare name, so the joined path stays directly inside
      // that folder.
      if (path.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos) {
        std::string sys = "/usr/share/fonts/truetype/dejavu/" + name + ".ttf";
        std::error_code ec;
        if (std::filesystem::is_regular_file(sys, ec)) path = sys;
      }
      if (path.empty()) {
        error = "no font fonts/" + name + ".ttf";
        return nullptr;
      }
      auto f = std::make_unique<sdl::SdlFont>(path);
      // Constructing the SdlFont opened nothing, so SDL_ttf must be started before the probe
      // below.
      if (!sdl::EnsureTtf()) {
        error = "the font renderer is unavailable";
        return nullptr;
      }
      // Open one size now, so a broken file fails the load instead of every draw.
      TTF_Font* probe = TTF_OpenFont(path.c_str(), 16);
      if (!probe) {
        error = std::string("cannot open ") + path + ": " + TTF_GetError();
        return nullptr;
      }
      TTF_CloseFont(probe);
      return f;
    });

// Code points of UTF-8 text; a malformed byte is skipped.
std::vector<uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    // n is the number of continuation bytes the lead byte announces by its top bits; -1 marks a
    // byte that cannot start a character, such as a stray continuation byte.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size()) {
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for n = 1, 2 or 3. For C3 A9 that
    // leaves 3, and the loop makes it 3 * 64 + 0x29 = 0xE9.
    uint32_t cp = n == 0 ? c : (c & (0x3F >> n));
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      unsigned char cc = s[i + k];
      if ((cc >> 6) != 2) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // A broken sequence gives up only its first byte, so in C3 41 the 'A' is still decoded.
    i += ok ? n + 1 : 1;
    if (ok) out.push_back(cp);
  }
  return out;
}

// A glyph font whose atlas and glyph table were made ahead of time.
std::unique_ptr<Asset> LoadPrebuilt(AssetLibrary& lib, const std::string& path, const JsonValue& doc, int size,
                                    std::string& error) {
  auto texName = doc["texture"].AsString();
  JsonValue list = doc["glyphs"];
  if (!texName || !list.IsArray()) {
    error = path + ": a drawn font needs \"texture\" and a \"glyphs\" list";
    return nullptr;
  }
  const std::string texPath = lib.PathOf("fonts/" + *texName);
  std::error_code ec;
  std::string why = "no such file";
  auto atlas = std::filesystem::is_regular_file(texPath, ec) ? Texture::OpenFile(texPath, why) : nullptr;
  if (!atlas) {
    error = path + ": cannot read its texture " + *texName + " (" + why + ")";
    return nullptr;
  }
  const float aw = float(atlas->width()), ah = float(atlas->height());
  // Reads [x, y, w, h]; r is written only when all four are numbers.
  auto rect = [](const JsonValue& v, Rect& r) {
    if (!v.IsArray() || v.Count() != 4) return false;
    float f[4];
    for (size_t k = 0; k < 4; ++k) {
      auto n = v[k].AsNumber();
      if (!n) return false;
      f[k] = float(*n);
    }
    r = Rect{f[0], f[1], f[2], f[3]};
    return true;
  };
  std::vector<GlyphInfo> glyphs;
  for (size_t i = 0; i < list.Count(); ++i) {
    JsonValue g = list[i];
    GlyphInfo info;
    Rect px;
    auto code = g["code"].AsInt();
    auto advance = g["advance"].AsNumber();
    // One incomplete glyph fails the whole font, and the error names it by its place in the list,
    // counted from 0.
    if (!code || !advance || !rect(g["atlas"], px) || !rect(g["vert"], info.vert)) {
      error = path + ": glyph " + std::to_string(i) + " needs code, atlas, vert and advance";
      return nullptr;
    }
    info.index = *code;
    info.advance = float(*advance);
    // Atlas pixels become fractions of the atlas: x 128 in a texture 512 wide gives 0.25. The vert
    // rectangle and the advance stay in pixels.
    info.uv = Rect{px.x / aw, px.y / ah, px.w / aw, px.h / ah};
    glyphs.push_back(info);
  }
  return GlyphFont::FromAtlas(std::move(atlas), size, glyphs);
}

const bool kGlyphFontLoader = AssetLibrary::RegisterLoader<GlyphFont>(
    [](AssetLibrary& lib, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
      std::string fontName = name;
      int size = 32;
      std::string chars;
      // The defaults, codes 32 to 126 at size 32, hold when there is no JSON file or it leaves a
      // key out.
      for (int c = 32; c < 127; ++c) chars += char(c);
      std::string path = lib.FindFile("fonts/" + name, {".glyphs.json"});
      if (!path.empty()) {
        JsonParseResult pr = ParseJsonFile(path);
        if (!pr.ok) {
          error = pr.error;
          return nullptr;
        }
        if (auto f = pr.value["font"].AsString()) fontName = *f;
        if (pr.value.Has("size")) {
          auto s = pr.value["size"].AsInt();
          if (!s || *s < 1 || *s > 512) {
            error = path + ": size needs a whole number of pixels, 1..512";
            return nullptr;
          }
          size = *s;
        }
        if (auto c = pr.value["chars"].AsString()) chars = *c;
        // With a ready texture no TrueType font is loaded; the font and chars read above then play
        // no part, while the size is passed on.
        if (pr.value.Has("texture")) return LoadPrebuilt(lib, path, pr.value, size, error);
      }
      Font* font = lib.Load<Font>(fontName);
      if (!font) {
        error = "no font " + fontName;
        return nullptr;
      }
      auto g = GlyphFont::Build(font, size, chars);
      if (!g) error = "could not render the glyphs of " + fontName;
      return g;
    });

}  // namespace

std::unique_ptr<GlyphFont> GlyphFont::FromAtlas(std::unique_ptr<Texture> atlas, int pixelSize,
                                                const std::vector<GlyphInfo>& glyphs) {
  auto out = std::make_unique<GlyphFont>();
  // If a code occurs twice, the later glyph replaces the earlier.
  for (const GlyphInfo& g : glyphs) out->glyphs_[g.index] = g;
  // The atlas moves in before the material is set up, because mainTexture borrows the pointer from
  // atlas_. The font owns both, and the material must not outlive it.
  out->atlas_ = std::move(atlas);
  out->ownMaterial_ = std::make_unique<Material>();
  out->ownMaterial_->mainTexture = out->atlas_.get();
  out->ownMaterial_->repeat = false;
  out->material_ = out->ownMaterial_.get();
  out->size_ = pixelSize;
  return out;
}

GlyphFont::GlyphFont() = default;
GlyphFont::~GlyphFont() = default;

bool GlyphFont::GetCharacterInfo(int code, GlyphInfo& out) const {
  auto it = glyphs_.find(code);
  if (it == glyphs_.end()) return false;
  out = it->second;
  return true;
}

std::unique_ptr<GlyphFont> GlyphFont::Build(Font* font, int pixelSize, const std::string& chars) {
  // Only an SdlFont can supply the SDL_ttf handle; a null font or another kind of Font ends in the
  // same failure below.
  auto* sf = dynamic_cast<sdl::SdlFont*>(font);
  TTF_Font* ttf = sf ? sf->At(pixelSize) : nullptr;
  if (!ttf) {
    Log::Write("Cannot build a glyph font without a usable font at size " + std::to_string(pixelSize));
    return nullptr;
  }
  struct Piece {
    GlyphInfo info;
    // Owned by hand: each image must be freed after its blit or on the failure path. Null for a
    // glyph with no ink.
    SDL_Surface* img = nullptr;
    SDL_Rect crop{0, 0, 0, 0};
    int ax = 0, ay = 0;  // place in the atlas
  };
  std::vector<Piece> pieces;
  const int ascent = TTF_FontAscent(ttf);
  const SDL_Color white{255, 255, 255, 255};
  std::vector<uint32_t> seen;
  for (uint32_t cp : DecodeUtf8(chars)) {
    if (std::find(seen.begin(), seen.end(), cp) != seen.end()) continue;
    seen.push_back(cp);
    // A character the font lacks gets no entry, so GetCharacterInfo returns false for it instead
    // of giving an empty box.
    if (!TTF_GlyphIsProvided32(ttf, cp)) continue;
    int minx, maxx, miny, maxy, advance;
    if (TTF_GlyphMetrics32(ttf, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) continue;
    Piece p;
    p.info.index = int(cp);
    p.info.advance = float(advance);
    SDL_Surface* raw = TTF_RenderGlyph32_Blended(ttf, cp, white);
    if (raw) {
      // RGBA32 fixes the byte order on every platform, so the scan below finds alpha in the fourth
      // byte of each pixel.
      SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(raw);
      // The rendered cell is a whole line tall with its top on the ascent;
      // keep only the inked part.
      int x0 = img ? img->w : 0, y0 = img ? img->h : 0, x1 = -1, y1 = -1;
      // The bounds start inside out and close in on pixels with nonzero alpha; x1 still at -1
      // afterwards means there was no ink.
      for (int y = 0; img && y < img->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(img->pixels) + y * img->pitch;
        for (int x = 0; x < img->w; ++x)
          if (row[x * 4 + 3]) {
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
          }
      }
      if (x1 >= 0) {
        p.img = img;
        p.crop = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
        // For a negative minx the pen is taken to lie -minx columns into the cell. With minx -2
        // and ink from column 0, vert.x is -2; with minx 3 and ink from column 3 it is 3.
        int penInCell = std::max(0, -minx);
        p.info.vert = Rect{float(x0 - penInCell), float(ascent - y0), float(p.crop.w), -float(p.crop.h)};
      } else if (img) {
        // A blank glyph such as the space keeps its advance, so the pen still moves, but takes no
        // room in the atlas.
        SDL_FreeSurface(img);
      }
    }
    pieces.push_back(p);
  }
  // Shelf packing with a 2-pixel gap, so filtering never bleeds a neighbour in.
  const int kPad = 2, kWidth = 1024;
  int x = kPad, y = kPad, shelf = 0, usedW = 1;
  for (auto& p : pieces) {
    if (!p.img) continue;
    // At x = 1000 a glyph 30 wide would need 1032 pixels, so it opens a new shelf below the
    // tallest glyph of this one.
    if (x + p.crop.w + kPad > kWidth) {
      x = kPad;
      y += shelf + kPad;
      shelf = 0;
    }
    p.ax = x, p.ay = y;
    x += p.crop.w + kPad;
    usedW = std::max(usedW, x);
    shelf = std::max(shelf, p.crop.h);
  }
  // The image shrinks to what was used, right and bottom gaps included. If no glyph has ink it is
  // 1 by 2 + 0 + 2 = 4 pixels, still a valid surface.
  int atlasW = usedW, atlasH = std::max(1, y + shelf + kPad);
  SDL_Surface* atlas = SDL_CreateRGBSurfaceWithFormat(0, atlasW, atlasH, 32, SDL_PIXELFORMAT_RGBA32);
  if (!atlas) {
    for (auto& p : pieces)
      if (p.img) SDL_FreeSurface(p.img);
    Log::Write(std::string("Cannot make a glyph atlas: ") + SDL_GetError());
    return nullptr;
  }
  SDL_FillRect(atlas, nullptr, 0);
  std::vector<GlyphInfo> glyphs;
  for (auto& p : pieces) {
    if (p.img) {
      // Without blending the pixels are copied with their alpha as it is; blending onto the
      // transparent black atlas would darken the soft edges.
      SDL_SetSurfaceBlendMode(p.img, SDL_BLENDMODE_NONE);
      SDL_Rect dst{p.ax, p.ay, p.crop.w, p.crop.h};
      SDL_BlitSurface(p.img, &p.crop, atlas, &dst);
      SDL_FreeSurface(p.img);
      // This has to wait for the final atlas size, hence the separate pass after packing.
      p.info.uv = Rect{float(p.ax) / atlasW, float(p.ay) / atlasH, float(p.crop.w) / atlasW, float(p.crop.h) / atlasH};
    }
    glyphs.push_back(p.info);
  }
  return GlyphFont::FromAtlas(std::make_unique<sdl::SdlTexture>(atlas), pixelSize, glyphs);
}

}  // namespace plat
