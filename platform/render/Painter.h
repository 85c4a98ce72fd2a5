#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Assets.h"

namespace plat {

// A rectangle in pixels. Screen rectangles have their origin at the top left
// of the window (y down); texture rectangles at the top left of the image.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
  Vec2 Centre() const { return {x + w / 2, y + h / 2}; }
};

// An image in memory, drawable by the renderer. Loaded from PNG by name
// ("menu/btn_play" -> assets/sprites/menu/btn_play.png) or made in code.
class Texture : public Asset {
 public:
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Premultiplied? No: plain RGBA8, row by row from the top (for tests).
  virtual bool ReadPixel(int x, int y, Color& out) const = 0;

  // A texture made in code from RGBA8 pixels, row by row from the top
  // (4 * w * h bytes). Null, with a log line, for a bad size.
  static std::unique_ptr<Texture> FromPixels(int w, int h, const std::vector<uint8_t>& rgba);
  // Whether an image file may be opened: a PNG whose header gives a size
  // within the one cap for every image (4096x4096 pixels, 8192 a side) and
  // whose chunks are whole and pass their checksums. Reads the file, decodes
  // nothing; false with `error` naming the file and what is wrong.
  static bool CheckFile(const std::string& path, int& w, int& h, std::string& error);
  // Checks every PNG under `dir` once and keeps the sizes of those that pass,
  // so later checks of them read nothing: for a process that forks a run at
  // a time (--serve-runs). Call it before any image is opened; the files must
  // not change after. Returns how many it kept.
  static size_t PreloadChecks(const std::string& dir);
  // A PNG at any path (screenshots read back, tools), checked, then decoded.
  // Null, with a log line, on failure.
  static std::unique_ptr<Texture> LoadFile(const std::string& path);
  // A checked PNG opened: the pixels are decoded at their first draw or read
  // (as for named textures). Null, with `error`, when the check fails.
  static std::unique_ptr<Texture> OpenFile(const std::string& path, std::string& error);
};

enum class TextAlign { Left, Centre, Right };
enum class TextVAlign { Top, Middle, Bottom };

// A TrueType font ("DejaVuSans-Bold" -> assets/fonts/DejaVuSans-Bold.ttf).
class Font : public Asset {
 public:
  // Size in pixels of `text` at `pixelSize`.
  virtual Vec2 Measure(const std::string& text, int pixelSize) = 0;
  // Distance between the baselines of two lines at `pixelSize`.
  virtual int LineHeight(int pixelSize) { return int(pixelSize * 1.17f + 0.5f); }
  // The characters of `utf8` the font has no glyph for (empty: it covers them all).
  virtual std::u32string Missing(const std::string& utf8) { return {}; }
};

// Draws in screen pixels during the frame's draw passes. Implemented by the
// renderer over the window or over an offscreen surface (screenshots).
class Painter {
 public:
  virtual ~Painter() = default;
  virtual int width() const = 0;   // target size in pixels
  virtual int height() const = 0;
  // Draws the `src` region of a texture (texture pixels) into `dst`, tinted,
  // rotated by `degrees` clockwise about the centre of `dst`. A negative
  // width or height of `dst` mirrors the image along that axis, the rect then
  // extending left or up from x or y.
  virtual void DrawTexture(Texture* tex, Rect src, Rect dst, Color tint, float degrees = 0) = 0;
  virtual void FillRect(Rect dst, Color color) = 0;
  // One line or several (split at '\n'), aligned inside `box`.
  virtual void DrawText(Font* font, int pixelSize, const std::string& text, Rect box, TextAlign align,
                        TextVAlign valign, Color color) = 0;
  // Restricts drawing to a rectangle until PopClip.
  virtual void PushClip(Rect r) = 0;
  virtual void PopClip() = 0;

  // Fills `dst` with the texture repeated: `tiling` texture sizes across dst,
  // shifted by `offset` (in texture sizes; any value, negative too). Offsets
  // and tiling are along the texture's axes (u right, v down). Drawn as one
  // DrawTexture per tile piece, so it is seamless at any offset.
  void DrawTextureTiled(Texture* tex, Rect dst, Vec2 offset, Vec2 tiling, Color tint, float degrees = 0);
};

// Draw passes run every rendered frame in increasing order: world sprites at 0,
// screen-space UI at 100, ad placeholders at 200, toasts at 300.
using DrawPass = std::function<void(Painter&)>;
int AddDrawPass(int order, DrawPass pass);  // returns an id
void RemoveDrawPass(int id);

}  // namespace plat
