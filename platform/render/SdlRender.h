#pragma once
// Renderer internals over SDL2. Only files of platform/render include this.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/render/Painter.h"

namespace plat::sdl {

// SDL_image and SDL_ttf are set up once per process, on first use, and kept
// until it ends (fonts may outlive any one application run).
bool EnsureImage();
bool EnsureTtf();

// A texture kept as an RGBA32 surface (for ReadPixel and offscreen drawing);
// the drawable copy is made lazily for each renderer that draws it. A texture
// made from a PNG file knows its size from the file's header and decodes the
// pixels on their first use (a draw, a read), so what is loaded but never
// drawn costs no decoding.
class SdlTexture : public Texture {
 public:
  explicit SdlTexture(SDL_Surface* surface);  // takes ownership; converted to RGBA32
  // Decoded from `path` when first needed.
  SdlTexture(std::string path, int w, int h);
  ~SdlTexture() override;
  int width() const override { return w_; }
  int height() const override { return h_; }
  bool ReadPixel(int x, int y, Color& out) const override;

  // The pixels, decoded now if they were not yet; null if that fails (logged once).
  SDL_Surface* surface() const;
  bool decoded() const { return surface_ != nullptr; }
  SDL_Texture* TextureFor(SDL_Renderer* r, uint64_t rendererId);
  // Every texture drops what it made for a renderer about to be destroyed.
  static void ForgetRenderer(uint64_t rendererId);

 private:
  void Adopt(SDL_Surface* surface) const;

  mutable SDL_Surface* surface_ = nullptr;
  std::string path_;  // still to decode while surface_ is null
  mutable bool decodeFailed_ = false;
  int w_ = 0, h_ = 0;
  std::vector<std::pair<uint64_t, SDL_Texture*>> perRenderer_;
};

// A TrueType file opened once per pixel size.
class SdlFont : public Font {
 public:
  explicit SdlFont(std::string path);
  ~SdlFont() override;
  Vec2 Measure(const std::string& text, int pixelSize) override;
  int LineHeight(int pixelSize) override;
  std::u32string Missing(const std::string& utf8) override;
  // Null (logged once per size) when the size is out of range or the file fails.
  TTF_Font* At(int pixelSize);
  uint64_t uid() const { return uid_; }

 private:
  std::string path_;
  std::map<int, TTF_Font*> sizes_;
  uint64_t uid_;
};

// Painter over one SDL renderer of `w` x `h` logical pixels.
class SdlPainter : public Painter {
 public:
  SdlPainter(SDL_Renderer* r, int w, int h);
  ~SdlPainter() override;  // call before the renderer is destroyed
  int width() const override { return w_; }
  int height() const override { return h_; }
  void DrawTexture(Texture* tex, Rect src, Rect dst, Color tint, float degrees = 0) override;
  void FillRect(Rect dst, Color color) override;
  void DrawText(Font* font, int pixelSize, const std::string& text, Rect box, TextAlign align, TextVAlign valign,
                Color color) override;
  void PushClip(Rect r) override;
  void PopClip() override;

  void Clear(Color c);
  // Draws a texture region that covers the whole target, opaque tint, not
  // rotated. While the same region stays in the same place it is scaled once
  // into a texture of the window's own pixel size and copied 1:1 after that,
  // which spares the scaling of a large image every frame.
  void DrawBackdrop(Texture* tex, Rect src, Rect dst);
  void SetSize(int w, int h) { w_ = w; h_ = h; }
  SDL_Renderer* renderer() const { return r_; }

 private:
  struct TextKey {
    uint64_t font;
    int size;
    std::string text;
    bool operator==(const TextKey&) const = default;
  };
  struct TextKeyHash {
    size_t operator()(const TextKey& k) const;
  };
  struct TextEntry {
    SDL_Texture* tex;
    int w, h;
    std::list<TextKey>::iterator lru;
  };
  TextEntry* RenderedLine(SdlFont& font, TTF_Font* ttf, int size, const std::string& line);
  void ApplyClip();
  // Inside a clip that leaves nothing visible.
  bool ClippedAway() const { return !clips_.empty() && (clips_.back().w <= 0 || clips_.back().h <= 0); }

  struct Backdrop {
    Texture* tex = nullptr;
    Rect src, dst;
    int ow = 0, oh = 0;  // output pixels of the view
    int frames = 0;      // drawn unchanged this many frames in a row
    SDL_Texture* scaled = nullptr;
  };
  bool MakeBackdrop(SdlTexture& st);

  SDL_Renderer* r_;
  int w_, h_;
  uint64_t id_;
  Backdrop backdrop_;
  std::vector<SDL_Rect> clips_;
  std::unordered_map<TextKey, TextEntry, TextKeyHash> textCache_;
  std::list<TextKey> lru_;  // most recent first
  static constexpr size_t kTextCacheSize = 256;
};

// The registered draw passes, run in order (ids looked up as they run, so a
// pass may add or remove passes).
void RunDrawPasses(Painter& p);

}  // namespace plat::sdl
