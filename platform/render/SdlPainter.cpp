/*
 * Keeps the process-wide list of draw passes and turns the drawing they ask for into SDL2 renderer
 * calls. RunDrawPasses hands one Painter to the passes in order; a tiled draw is cut into pieces
 * that go through DrawTexture. Clear starts a picture and empties the clip stack, which PushClip
 * and PopClip then narrow and widen for the draws between them. The painter holds two caches of
 * textures made for its renderer, the text lines and the scaled backdrop, so it has to be
 * destroyed before that renderer.
 */
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/Log.h"
#include "platform/render/SdlRender.h"

namespace plat {
namespace {

struct PassEntry {
  int id;
  int order;
  DrawPass fn;
};
std::vector<PassEntry>& Passes() {
  // A function-local static is built on first use, so passes can be registered during static
  // initialisation in any order.
  static std::vector<PassEntry> p;
  return p;
}
int g_nextPassId = 0;

// Rounds rather than truncates: 0.5 gives 127.5, which becomes 128.
Uint8 Byte(float v) { return Uint8(std::lround(Clamp01(v) * 255.0f)); }

// A rect with a negative width or height turned into a positive one that
// spans the same pixels, and whether it mirrored.
Rect Normalised(Rect r, bool& mirrorX, bool& mirrorY) {
  mirrorX = r.w < 0, mirrorY = r.h < 0;
  // x moves before w changes sign, as it needs the negative width: x 60, w -50 becomes x 10, w 50.
  if (mirrorX) r.x += r.w, r.w = -r.w;
  if (mirrorY) r.y += r.h, r.h = -r.h;
  return r;
}

struct Span {
  float texStart, texLen;  // in texture sizes, within [0, 1]
  float dstStart, dstLen;  // in pixels from the rect's edge
};

// Splits [offset, offset + tiles) at the texture's seams (whole numbers).
std::vector<Span> Spans(float offset, float tiles, float dstLen, bool wrap) {
  // With wrap, offset 0.75, tiles 1.5 and dstLen 300 run from 0.75 to 2.25 and give three spans:
  // texture 0.75 to 1 on pixels 0 to 50, the whole texture on 50 to 250, and 0 to 0.25 on 250 to
  // 300.
  std::vector<Span> out;
  if (wrap) offset -= std::floor(offset);  // same picture, and keeps floor() small below
  float end = offset + tiles;
  for (float k = std::floor(offset); k < end; k += 1) {
    float a = std::max(offset, k), b = std::min(end, k + 1);
    // Rounding can leave a sliver at a seam; it would only cost a draw.
    if (b - a <= 1e-6f) continue;
    // Without wrapping only tile 0, the texture itself, is kept; the rest of the rect stays
    // undrawn.
    if (!wrap && k != 0) continue;
    out.push_back({a - k, b - a, (a - offset) / tiles * dstLen, (b - a) / tiles * dstLen});
  }
  return out;
}

}  // namespace

int AddDrawPass(int order, DrawPass pass) {
  auto& v = Passes();
  int id = ++g_nextPassId;
  // upper_bound lands after entries of equal order, so passes sharing an order run in the order
  // they were added. Ids start at 1, so removing id 0 does nothing.
  auto at = std::upper_bound(v.begin(), v.end(), order, [](int o, const PassEntry& e) { return o < e.order; });
  v.insert(at, PassEntry{id, order, std::move(pass)});
  return id;
}

void RemoveDrawPass(int id) {
  auto& v = Passes();
  v.erase(std::remove_if(v.begin(), v.end(), [id](const PassEntry& e) { return e.id == id; }), v.end());
}

void Painter::DrawTextureTiled(Texture* tex, Rect dst, Vec2 offset, Vec2 tiling, Color tint, float degrees) {
  if (!tex || tex->width() <= 0 || tex->height() <= 0) return;
  // Written as !(x > 0) so that a NaN tiling is refused too; a comparison with NaN is false.
  if (!(tiling.x > 0 && tiling.y > 0) || !std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
  // A runaway tiling would issue millions of draws; nobody needs that many.
  if (tiling.x > 1024 || tiling.y > 1024) {
    Log::Write("Tiling " + ToText(tiling) + " is out of range (at most 1024)");
    return;
  }
  bool mx, my;
  Rect r = Normalised(dst, mx, my);
  const float tw = float(tex->width()), th = float(tex->height());
  const Vec2 c = r.Centre();
  const float rad = degrees * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
  for (const Span& u : Spans(offset.x, tiling.x, r.w, true))
    for (const Span& v : Spans(offset.y, tiling.y, r.h, true)) {
      // A mirrored rect lays its pieces out from the far edge: in a width of 300, the piece at 0
      // to 50 goes to 250 to 300. The pixels inside each piece are flipped separately, by the
      // negative size set below.
      float lx = mx ? r.w - u.dstStart - u.dstLen : u.dstStart;
      float ly = my ? r.h - v.dstStart - v.dstLen : v.dstStart;
      // Each piece turns about the whole rect's centre.
      Vec2 pc{r.x + lx + u.dstLen / 2 - c.x, r.y + ly + v.dstLen / 2 - c.y};
      // DrawTexture turns a piece about the piece's own centre, so that centre is first carried
      // round the whole rect's centre by the same angle. Together the pieces then turn as one
      // picture.
      Vec2 rc{c.x + pc.x * cs - pc.y * sn, c.y + pc.x * sn + pc.y * cs};
      Rect piece{rc.x - u.dstLen / 2, rc.y - v.dstLen / 2, u.dstLen, v.dstLen};
      if (mx) piece.x += piece.w, piece.w = -piece.w;
      if (my) piece.y += piece.h, piece.h = -piece.h;
      DrawTexture(tex, Rect{u.texStart * tw, v.texStart * th, u.texLen * tw, v.texLen * th}, piece, tint, degrees);
    }
}

namespace sdl {
namespace {
// Textures file their per-renderer copies under this number, not the renderer's address, which a
// later renderer could be given again.
uint64_t g_rendererUid = 0;
}

void RunDrawPasses(Painter& p) {
  // The ids are copied first because a pass may change the list while it runs. A pass added
  // meanwhile waits for the next run, and one removed before its turn is skipped.
  std::vector<int> ids;
  for (auto& e : Passes()) ids.push_back(e.id);
  for (int id : ids) {
    auto& v = Passes();
    auto it = std::find_if(v.begin(), v.end(), [id](const PassEntry& e) { return e.id == id; });
    if (it == v.end()) continue;
    DrawPass fn = it->fn;  // the pass may remove itself
    fn(p);
  }
}

size_t SdlPainter::TextKeyHash::operator()(const TextKey& k) const {
  return std::hash<std::string>()(k.text) ^ (std::hash<uint64_t>()(k.font) * 31) ^ (size_t(k.size) << 20);
}

SdlPainter::SdlPainter(SDL_Renderer* r, int w, int h) : r_(r), w_(w), h_(h), id_(++g_rendererUid) {}

SdlPainter::~SdlPainter() {
  for (auto& [k, e] : textCache_) SDL_DestroyTexture(e.tex);
  if (backdrop_.scaled) SDL_DestroyTexture(backdrop_.scaled);
  SdlTexture::ForgetRenderer(id_);
}

void SdlPainter::Clear(Color c) {
  // A clip left over from the last picture would otherwise cut the draws that follow.
  SDL_RenderSetClipRect(r_, nullptr);
  clips_.clear();
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, Byte(c.r), Byte(c.g), Byte(c.b), 255);
  SDL_RenderClear(r_);
}

void SdlPainter::DrawTexture(Texture* tex, Rect src, Rect dst, Color tint, float degrees) {
  auto* st = dynamic_cast<SdlTexture*>(tex);
  if (!st || tint.a <= 0 || ClippedAway()) return;
  SDL_Texture* t = st->TextureFor(r_, id_);
  if (!t) return;
  bool mx, my;
  Rect d = Normalised(dst, mx, my);
  if (d.w <= 0 || d.h <= 0) return;
  bool sx, sy;
  Rect s = Normalised(src, sx, sy);
  // Mirroring both source and destination cancels out.
  mx ^= sx, my ^= sy;
  // SDL takes whole source pixels, so the edges are rounded, not the width: x 10.4 with w 20.3
  // reads pixels 10 to 31. Neighbouring pieces that share an edge round it alike.
  int x0 = std::clamp(int(std::lround(s.x)), 0, st->width()), y0 = std::clamp(int(std::lround(s.y)), 0, st->height());
  int x1 = std::clamp(int(std::lround(s.x + s.w)), 0, st->width());
  int y1 = std::clamp(int(std::lround(s.y + s.h)), 0, st->height());
  if (x1 <= x0 || y1 <= y0) return;
  SDL_Rect sr{x0, y0, x1 - x0, y1 - y0};
  SDL_FRect dr{d.x, d.y, d.w, d.h};
  // The colour and alpha stay set on the texture, which other draws share, so they are set anew
  // for every draw.
  SDL_SetTextureColorMod(t, Byte(tint.r), Byte(tint.g), Byte(tint.b));
  SDL_SetTextureAlphaMod(t, Byte(tint.a));
  int flip = (mx ? SDL_FLIP_HORIZONTAL : 0) | (my ? SDL_FLIP_VERTICAL : 0);
  if (degrees == 0 && flip == 0)
    SDL_RenderCopyF(r_, t, &sr, &dr);
  else
    SDL_RenderCopyExF(r_, t, &sr, &dr, degrees, nullptr, SDL_RendererFlip(flip));
}

void SdlPainter::DrawBackdrop(Texture* tex, Rect src, Rect dst) {
  auto* st = dynamic_cast<SdlTexture*>(tex);
  float sx = 1, sy = 1;
  SDL_RenderGetScale(r_, &sx, &sy);
  // The target's size in real output pixels: 1920 logical pixels at scale 0.5 are 960.
  const int ow = int(std::lround(w_ * sx)), oh = int(std::lround(h_ * sy));
  Backdrop& b = backdrop_;
  auto same = [](const Rect& a, const Rect& c) { return a.x == c.x && a.y == c.y && a.w == c.w && a.h == c.h; };
  if (b.tex != tex || !same(b.src, src) || !same(b.dst, dst) || b.ow != ow || b.oh != oh) {
    if (b.scaled) SDL_DestroyTexture(b.scaled);
    b = Backdrop{tex, src, dst, ow, oh, 0, nullptr};
  }
  // A backdrop on the move is drawn as it is: scaling it anew each frame
  // would cost more.
  if (!st || !clips_.empty() || ++b.frames < 2 || (!b.scaled && !MakeBackdrop(*st))) {
    DrawTexture(tex, src, dst, Color{1, 1, 1, 1}, 0);
    return;
  }
  SDL_FRect all{0, 0, float(w_), float(h_)};
  SDL_RenderCopyF(r_, b.scaled, nullptr, &all);
}

bool SdlPainter::MakeBackdrop(SdlTexture& st) {
  Backdrop& b = backdrop_;
  SDL_Surface* from = st.surface();
  if (!from || b.ow <= 0 || b.oh <= 0 || b.src.w <= 0 || b.src.h <= 0) return false;
  // The part of the source the target shows, in source pixels.
  const float kx = b.src.w / b.dst.w, ky = b.src.h / b.dst.h;
  // Maps the target's corner back through dst into the source. For a 1920x1080 target, src 0,0
  // 1000x1000 and dst -40,0 2000x2000 give kx and ky 0.5, so the part is 20,0 960x540.
  SDL_Rect part{int(std::lround(b.src.x - b.dst.x * kx)), int(std::lround(b.src.y - b.dst.y * ky)),
                int(std::lround(w_ * kx)), int(std::lround(h_ * ky))};
  if (part.x < 0 || part.y < 0 || part.x + part.w > from->w || part.y + part.h > from->h || part.w <= 0 ||
      part.h <= 0)
    return false;
  SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, b.ow, b.oh, 32, from->format->format);
  if (!scaled) return false;
  SDL_Rect to{0, 0, b.ow, b.oh};
  bool ok = SDL_SoftStretchLinear(from, &part, scaled, &to) == 0;
  if (ok) b.scaled = SDL_CreateTextureFromSurface(r_, scaled);
  SDL_FreeSurface(scaled);
  if (!b.scaled) {
    // Far below the 2 that DrawBackdrop waits for, so the stretch is not retried each frame. A
    // change of texture, rects or output size sets the count back to 0.
    b.frames = -1000000;  // not possible here: draw it directly from now on
    return false;
  }
  SDL_SetTextureBlendMode(b.scaled, SDL_BLENDMODE_BLEND);
  // The texture already has the output's size, so filtering has nothing to add.
  SDL_SetTextureScaleMode(b.scaled, SDL_ScaleModeNearest);
  return true;
}

void SdlPainter::FillRect(Rect dst, Color color) {
  bool mx, my;
  Rect d = Normalised(dst, mx, my);
  if (d.w <= 0 || d.h <= 0 || color.a <= 0 || ClippedAway()) return;
  // Clear leaves the renderer's blend mode at none, which would ignore the alpha here.
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r_, Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a));
  SDL_FRect fr{d.x, d.y, d.w, d.h};
  SDL_RenderFillRectF(r_, &fr);
}

// The returned entry stays valid until it is evicted, which a later call may do, so use it before
// asking for another line.
SdlPainter::TextEntry* SdlPainter::RenderedLine(SdlFont& font, TTF_Font* ttf, int size, const std::string& line) {
  TextKey key{font.uid(), size, line};
  if (auto it = textCache_.find(key); it != textCache_.end()) {
    // splice moves the node without invalidating the iterator kept in the entry.
    lru_.splice(lru_.begin(), lru_, it->second.lru);
    return &it->second;
  }
  // Rendered white once; the colour is applied as a tint at draw time.
  SDL_Surface* s = TTF_RenderUTF8_Blended(ttf, line.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, s);
  int w = s->w, h = s->h;
  SDL_FreeSurface(s);
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  if (textCache_.size() >= kTextCacheSize) {
    // The key at the back of the list finds the entry, so the list node goes last.
    auto old = textCache_.find(lru_.back());
    SDL_DestroyTexture(old->second.tex);
    textCache_.erase(old);
    lru_.pop_back();
  }
  lru_.push_front(key);
  auto [it, ok] = textCache_.emplace(key, TextEntry{t, w, h, lru_.begin()});
  return &it->second;
}

void SdlPainter::DrawText(Font* font, int pixelSize, const std::string& text, Rect box, TextAlign align,
                          TextVAlign valign, Color color) {
  auto* sf = dynamic_cast<SdlFont*>(font);
  if (!sf || text.empty() || color.a <= 0 || ClippedAway()) return;
  TTF_Font* ttf = sf->At(pixelSize);
  if (!ttf) return;
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  const int skip = TTF_FontLineSkip(ttf);
  // Three lines with a skip of 30 and a height of 28 take 88 pixels; in a box 100 high, Middle
  // starts them 6 down. An empty line, also one after a final newline, counts.
  const float total = float(int(lines.size() - 1) * skip + TTF_FontHeight(ttf));
  float y = valign == TextVAlign::Top ? box.y : valign == TextVAlign::Middle ? box.y + (box.h - total) / 2 : box.y + box.h - total;
  for (auto& line : lines) {
    if (!line.empty()) {
      if (TextEntry* e = RenderedLine(*sf, ttf, pixelSize, line)) {
        float x = align == TextAlign::Left ? box.x : align == TextAlign::Centre ? box.x + (box.w - e->w) / 2 : box.x + box.w - e->w;
        SDL_SetTextureColorMod(e->tex, Byte(color.r), Byte(color.g), Byte(color.b));
        SDL_SetTextureAlphaMod(e->tex, Byte(color.a));
        SDL_FRect dr{std::round(x), std::round(y), float(e->w), float(e->h)};
        SDL_RenderCopyF(r_, e->tex, nullptr, &dr);
      }
    }
    y += skip;
  }
}

void SdlPainter::ApplyClip() {
  if (clips_.empty())
    SDL_RenderSetClipRect(r_, nullptr);
  else
    SDL_RenderSetClipRect(r_, &clips_.back());
}

void SdlPainter::PushClip(Rect r) {
  bool mx, my;
  Rect n = Normalised(r, mx, my);
  // Rounds outwards so that partly covered pixels stay visible: x 10.3 with w 5.2 clips to 10 to
  // 16.
  int x0 = int(std::floor(n.x)), y0 = int(std::floor(n.y));
  int x1 = int(std::ceil(n.x + n.w)), y1 = int(std::ceil(n.y + n.h));
  SDL_Rect c{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  if (!clips_.empty()) {
    SDL_Rect out;
    // The top of the stack already lies within all the clips below it, so one intersection is
    // enough. An empty result is still pushed, which keeps pushes and pops paired and makes
    // ClippedAway skip the draws.
    if (!SDL_IntersectRect(&c, &clips_.back(), &out)) out = SDL_Rect{0, 0, 0, 0};
    c = out;
  }
  clips_.push_back(c);
  ApplyClip();
}

void SdlPainter::PopClip() {
  if (clips_.empty()) {
    Log::Write("PopClip without a matching PushClip");
    return;
  }
  clips_.pop_back();
  ApplyClip();
}

}  // namespace sdl
}  // namespace plat
