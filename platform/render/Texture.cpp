/*
 * Turns image files and raw pixel buffers into textures, and registers the loaders for textures,
 * sprites and materials. CheckImage validates a file and gives its size; a PNG opened through
 * OpenFile keeps just its path until SdlTexture::surface decodes it at first use. TextureFor then
 * makes one drawable copy per renderer, which ForgetRenderer must drop before that renderer goes.
 * PreloadChecks may do the file checks ahead, but has to finish before images are opened, as its
 * table is shared without a lock.
 */
#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>

#include "platform/core/EngineSystem.h"
#include "platform/core/Log.h"
#include "platform/json/Json.h"
#include "platform/render/SdlRender.h"
#include "platform/render/Sprite.h"

namespace plat {
namespace sdl {
namespace {
// Never destroyed: a texture held by a cache that outlives the App (a fuzz
// target's) goes at exit, after function-local statics made later are gone.
std::set<SdlTexture*>& LiveTextures() {
  static auto* s = new std::set<SdlTexture*>;
  return *s;
}
}  // namespace

// Tried once, on the first call, and the outcome is kept. Callers here ignore the result and go by
// whether IMG_Load returns a surface.
bool EnsureImage() {
  static bool ok = [] {
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
      Log::Write(std::string("Could not start the PNG loader: ") + IMG_GetError());
      return false;
    }
    return true;
  }();
  return ok;
}

// Takes ownership of the surface. After a failed conversion surface_ is null and there is no path
// to decode from, which OpenFile tests for.
SdlTexture::SdlTexture(SDL_Surface* surface) {
  Adopt(surface);
  if (surface_) w_ = surface_->w, h_ = surface_->h;
  LiveTextures().insert(this);
}

SdlTexture::SdlTexture(std::string path, int w, int h) : path_(std::move(path)), w_(w), h_(h) {
  LiveTextures().insert(this);
}

// Owns the surface from here on: the source is freed even when the conversion gives null. The
// fixed RGBA32 layout lets ReadPixel take four bytes a pixel in the order red, green, blue, alpha.
void SdlTexture::Adopt(SDL_Surface* surface) const {
  if (surface && surface->format->format != SDL_PIXELFORMAT_RGBA32) {
    surface_ = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
  } else {
    surface_ = surface;
  }
}

SDL_Surface* SdlTexture::surface() const {
  // Ends here when the pixels are present, when no file stands behind the texture, or when
  // decoding failed before, so a broken image is not decoded and logged at each use.
  if (surface_ || path_.empty() || decodeFailed_) return surface_;
  EnsureImage();
  Adopt(IMG_Load(path_.c_str()));
  // The header promised this size; sprites were cut to it.
  if (surface_ && (surface_->w != w_ || surface_->h != h_)) {
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
    // IMG_GetError returns SDL's own error text, so setting it here makes the log line below give
    // this reason.
    SDL_SetError("the pixels are not the size the header gives");
  }
  if (!surface_) {
    decodeFailed_ = true;
    Log::Write("Could not read the image " + path_ + ": " + IMG_GetError());
  }
  return surface_;
}

SdlTexture::~SdlTexture() {
  LiveTextures().erase(this);
  for (auto& [id, t] : perRenderer_) SDL_DestroyTexture(t);
  if (surface_) SDL_FreeSurface(surface_);
}

bool SdlTexture::ReadPixel(int x, int y, Color& out) const {
  if (!surface() || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return false;
  // Rows are pitch bytes apart, which may exceed w * 4. With a pitch of 16, pixel (2, 1) starts at
  // byte 16 + 8 = 24.
  const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
  out = Color{p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
  return true;
}

// An SDL texture belongs to the renderer that made it, hence one copy per id. A failed creation
// adds no entry, so the next call tries again.
SDL_Texture* SdlTexture::TextureFor(SDL_Renderer* r, uint64_t rendererId) {
  for (auto& [id, t] : perRenderer_)
    if (id == rendererId) return t;
  if (!surface()) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, surface_);
  if (!t) {
    Log::Write("Could not make a drawable texture of " + assetName() + ": " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  perRenderer_.push_back({rendererId, t});
  return t;
}

// Call this while the renderer still exists: SDL frees a renderer's textures along with it, and
// the handles kept here would then be destroyed a second time. The surfaces stay, so another
// renderer needs no new decoding.
void SdlTexture::ForgetRenderer(uint64_t rendererId) {
  for (SdlTexture* tex : LiveTextures()) {
    auto& v = tex->perRenderer_;
    for (auto it = v.begin(); it != v.end();) {
      if (it->first == rendererId) {
        SDL_DestroyTexture(it->second);
        it = v.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // namespace sdl

std::unique_ptr<Texture> Texture::FromPixels(int w, int h, const std::vector<uint8_t>& rgba) {
  // The byte count must match exactly, since the copy below relies on it: a 2x3 image needs 2 * 3
  // * 4 = 24 bytes.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || rgba.size() != size_t(w) * size_t(h) * 4) {
    Log::Write("Cannot make a texture of " + std::to_string(w) + "x" + std::to_string(h) + " from " +
               std::to_string(rgba.size()) + " bytes");
    return nullptr;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    Log::Write(std::string("Cannot make a texture: ") + SDL_GetError());
    return nullptr;
  }
  // Copied row by row because SDL may pad the surface's rows, while those in rgba are packed.
  for (int y = 0; y < h; ++y)
    std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, rgba.data() + size_t(y) * w * 4, size_t(w) * 4);
  return std::make_unique<sdl::SdlTexture>(s);
}

std::unique_ptr<Texture> Texture::LoadFile(const std::string& path) {
  int w = 0, h = 0;
  std::string error;
  // Checked first, so an oversized or damaged file is refused before IMG_Load allocates its
  // pixels. Unlike OpenFile, this decodes a PNG at once.
  if (!CheckFile(path, w, h, error)) {
    Log::Write("Could not read the image: " + error);
    return nullptr;
  }
  sdl::EnsureImage();
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) {
    Log::Write("Could not read the image " + path + ": " + IMG_GetError());
    return nullptr;
  }
  return std::make_unique<sdl::SdlTexture>(s);
}

float Sprite::DefaultPixelsPerUnit() {
  if (Engine* app = Engine::Current())
    if (auto v = app->project()["pixelsPerUnit"].AsNumber(); v && *v > 0) return float(*v);
  return 108.0f;
}

namespace {

// A few kilobytes of PNG can promise gigabytes of pixels. The largest art is
// 1920x2312; anything past this is refused before it is decoded.
constexpr int64_t kMaxTexturePixels = int64_t(4096) * 4096;
constexpr int kMaxTextureSide = 8192;
// The largest shipped image file is well under a megabyte.
constexpr int64_t kMaxImageFileBytes = int64_t(64) << 20;

// True means refused. Both limits apply: 8192x2048 is exactly the 16777216 pixels permitted, while
// 8192x4096 passes on its sides and fails on area. Testing the sides first keeps the product from
// overflowing.
bool TooLarge(int64_t w, int64_t h, const std::string& path, std::string& error) {
  if (w <= kMaxTextureSide && h <= kMaxTextureSide && w * h <= kMaxTexturePixels) return false;
  error = path + " is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than an image may have (" +
          std::to_string(kMaxTexturePixels) + " pixels, " + std::to_string(kMaxTextureSide) + " a side)";
  return true;
}

// The PNG checksum, eight bytes a step: every image a scene opens is summed
// whole, so this is most of what loading its images costs.
uint32_t Crc32(const unsigned char* p, size_t n) {
  // table[0] holds the effect of one byte on the checksum, and table[k] that of the same byte
  // followed by k zero bytes, derived from table[k - 1]. This lets eight lookups be joined by xor
  // in one step.
  static const auto table = [] {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xff];
    return t;
  }();
  uint32_t c = 0xffffffffu;
  for (; n >= 8; p += 8, n -= 8) {
    // Folds the running checksum into the first four bytes, assembled low byte first whatever the
    // host's byte order. p[0] has seven bytes after it in the step, so it uses table[7]; p[7] has
    // none and uses table[0].
    const uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    c = table[7][lo & 0xff] ^ table[6][(lo >> 8) & 0xff] ^ table[5][(lo >> 16) & 0xff] ^ table[4][lo >> 24] ^
        table[3][p[4]] ^ table[2][p[5]] ^ table[1][p[6]] ^ table[0][p[7]];
  }
  // The remainder goes byte by byte: 20 bytes take two steps of eight, then four single ones.
  for (; n > 0; ++p, --n) c = table[0][(c ^ *p) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

uint32_t Be32(const unsigned char* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }

// Every image file the engine opens comes through here: a PNG whose header
// gives a size within the cap, and whose chunks are whole and pass their
// checksums, so a damaged or cut file fails where it is loaded, by name,
// instead of drawing nothing later; or a BMP (tools write them) of a size
// within the cap. The pixels are not decoded.
// PNGs checked ahead by Texture::PreloadChecks, by normalised path: their
// sizes. Filled once before anything opens an image, then only read.
std::map<std::string, std::pair<int, int>>& Prechecked() {
  static std::map<std::string, std::pair<int, int>> sizes;
  return sizes;
}

bool CheckImage(const std::string& path, int& w, int& h, bool& png, std::string& error) {
  error.clear();
  png = false;
  // A hit answers without opening the file, so one changed since the preload still reports its old
  // size; surface() notices a mismatch when it decodes.
  if (!Prechecked().empty()) {
    auto it = Prechecked().find(std::filesystem::path(path).lexically_normal().string());
    if (it != Prechecked().end()) {
      w = it->second.first;
      h = it->second.second;
      png = true;
      return true;
    }
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::unique_ptr<unsigned char[]> bytes;  // not zeroed first: it is read over at once
  std::span<const unsigned char> b;
  // Asked of the open descriptor, so type and size belong to the file read next. The branches set
  // error instead of returning, so the descriptor is closed on each path.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + " is not a regular file";
  } else if (st.st_size > kMaxImageFileBytes) {
    error = path + " is larger than an image file may be (" + std::to_string(kMaxImageFileBytes >> 20) + " MiB)";
  } else {
    const size_t size = size_t(st.st_size);
    bytes.reset(new unsigned char[size + 1]);
    size_t got = 0;
    // One read may deliver less than asked. An error or early end stops the loop, and b then
    // covers just the bytes that arrived.
    while (got < size) {
      const ssize_t n = ::read(fd, bytes.get() + got, size - got);
      if (n <= 0) break;
      got += size_t(n);
    }
    b = {bytes.get(), got};
  }
  ::close(fd);
  if (!error.empty()) return false;

  if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
    auto le32 = [&](size_t at) {
      return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
    };
    // A BMP stored top down has a negative height: -480 means 480 rows. Widening before std::abs
    // matters, as the lowest 32-bit value has no positive counterpart.
    const int64_t bw = le32(18), bh = std::abs(int64_t(le32(22)));
    if (bw <= 0 || bh <= 0) {
      error = path + " is a BMP image of a size that does not read";
      return false;
    }
    if (TooLarge(bw, bh, path, error)) return false;
    w = int(bw);
    h = int(bh);
    return true;
  }
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 33 bytes are the signature's 8 plus the IHDR chunk: 4 of length, 4 of type, 13 of data and 4
  // of checksum. The fixed offsets below depend on them.
  if (b.size() < 33 || std::memcmp(b.data(), kSignature, 8) != 0 || Be32(&b[8]) != 13 ||
      std::memcmp(&b[12], "IHDR", 4) != 0) {
    error = path + " is not a PNG or BMP image";
    return false;
  }
  const uint32_t uw = Be32(&b[16]), uh = Be32(&b[20]);
  const int depth = b[24], colour = b[25];
  const bool known = (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                     (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
                     ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
  if (uw == 0 || uh == 0 || uw > 0x7fffffffu || uh > 0x7fffffffu || !known) {
    error = path + " is a PNG image of a size or pixel format that does not read";
    return false;
  }
  if (TooLarge(uw, uh, path, error)) return false;

  bool data = false, ended = false;
  // Steps over whole chunks, starting after the signature: IHDR at 8 leads to 8 + 12 + 13 = 33.
  // The length test keeps at within b.size(), so the subtraction cannot wrap. Bytes after IEND are
  // not looked at.
  for (size_t at = 8; !ended;) {
    if (b.size() - at < 12) {
      error = path + " is cut off: it ends before its last chunk";
      return false;
    }
    const uint32_t length = Be32(&b[at]);
    const std::string type(reinterpret_cast<const char*>(&b[at + 4]), 4);
    // Has to come before the checksum, which reads that many bytes. Comparing with what remains
    // avoids a sum that a huge length could wrap.
    if (length > b.size() - at - 12) {
      error = path + " is cut off: its " + type + " chunk at byte " + std::to_string(at) + " runs past the end";
      return false;
    }
    if (Crc32(&b[at + 4], length + 4) != Be32(&b[at + 8 + length])) {
      error = path + " is damaged: its " + type + " chunk at byte " + std::to_string(at) + " fails its checksum";
      return false;
    }
    data |= type == "IDAT";
    ended = type == "IEND";
    at += 12 + size_t(length);
  }
  if (!data) {
    error = path + " holds no pixels (no IDAT chunk)";
    return false;
  }
  w = int(uw);
  h = int(uh);
  png = true;
  return true;
}

}  // namespace

bool Texture::CheckFile(const std::string& path, int& w, int& h, std::string& error) {
  bool png = false;
  return CheckImage(path, w, h, png, error);
}

size_t Texture::PreloadChecks(const std::string& dir) {
  namespace fs = std::filesystem;
  // Gathered apart and merged after the walk, so the table CheckImage consults does not change
  // meanwhile.
  std::map<std::string, std::pair<int, int>> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".png") continue;
    // Must be the form CheckImage looks up: assets/./a.png and assets/a.png share a key, but a
    // relative and an absolute path to one file do not.
    const std::string path = it->path().lexically_normal().string();
    int w = 0, h = 0;
    bool png = false;
    std::string error;
    // One that fails is checked again (and refused) where it is opened.
    if (CheckImage(path, w, h, png, error) && png) found[path] = {w, h};
  }
  Prechecked().insert(found.begin(), found.end());
  return found.size();
}

namespace {

// Needs exactly n numbers. After false, out may be partly filled, so callers must not use it.
bool ReadFloats(const JsonValue& v, size_t n, float* out) {
  if (!v.IsArray() || v.Count() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    auto d = v[i].AsNumber();
    if (!d) return false;
    out[i] = float(*d);
  }
  return true;
}

}  // namespace

std::unique_ptr<Texture> Texture::OpenFile(const std::string& path, std::string& error) {
  int w = 0, h = 0;
  bool png = false;
  if (!CheckImage(path, w, h, png, error)) return nullptr;
  // A PNG that passes its checksums but does not decode is therefore found out at its first use,
  // in surface().
  if (png) return std::make_unique<sdl::SdlTexture>(path, w, h);
  // Not a PNG: decoded now, so it fails here.
  sdl::EnsureImage();
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) {
    error = "cannot read " + path + ": " + IMG_GetError();
    return nullptr;
  }
  auto t = std::make_unique<sdl::SdlTexture>(s);
  if (!t->surface()) {
    error = "cannot convert " + path;
    return nullptr;
  }
  return t;
}

namespace {

const bool kTextureLoader = AssetLibrary::RegisterLoader<Texture>(
    [](AssetLibrary& lib, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
      std::string path = lib.FindFile("sprites/" + name, {".png"});
      if (path.empty()) {
        error = "no image sprites/" + name + ".png";
        return nullptr;
      }
      // A checked file is enough to know the size; the pixels wait for their first use.
      return Texture::OpenFile(path, error);
    });

// Without a .sprite.json the sprite is the whole texture of the same name with a centred pivot.
// The side file overrides values one by one; a malformed rect or pivot, or a ppu not above zero,
// fails the load.
const bool kSpriteLoader = AssetLibrary::RegisterLoader<Sprite>(
    [](AssetLibrary& lib, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
      std::string textureName = name;
      float ppu = Sprite::DefaultPixelsPerUnit();
      Vec2 pivot{0.5f, 0.5f};
      // The negative width stands for "no rect given" until the texture's size is known.
      float rect[4] = {0, 0, -1, -1};
      std::string side = lib.FindFile("sprites/" + name, {".sprite.json"});
      if (!side.empty()) {
        JsonParseResult pr = ParseJsonFile(side);
        if (!pr.ok) {
          error = pr.error;
          return nullptr;
        }
        const JsonValue& d = pr.value;
        if (auto t = d["texture"].AsString()) textureName = *t;
        if (d.Has("rect") && !ReadFloats(d["rect"], 4, rect)) {
          error = side + ": rect needs [x, y, w, h]";
          return nullptr;
        }
        float pv[2];
        if (d.Has("pivot")) {
          if (!ReadFloats(d["pivot"], 2, pv)) {
            error = side + ": pivot needs [px, py]";
            return nullptr;
          }
          pivot = {pv[0], pv[1]};
        }
        if (auto p = d["ppu"].AsNumber()) {
          if (*p <= 0) {
            error = side + ": ppu must be positive";
            return nullptr;
          }
          ppu = float(*p);
        }
      }
      Texture* tex = lib.Load<Texture>(textureName);
      if (!tex) {
        error = "no texture " + textureName;
        return nullptr;
      }
      Rect r{rect[0], rect[1], rect[2], rect[3]};
      if (r.w < 0) r = Rect{0, 0, float(tex->width()), float(tex->height())};
      // Touching the border is allowed: in a texture 64 wide, x 32 with w 32 ends at 64 and
      // passes, while x 40 ends at 72 and fails.
      if (r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > tex->width() || r.y + r.h > tex->height()) {
        error = "rect lies outside the texture " + textureName;
        return nullptr;
      }
      return std::make_unique<Sprite>(tex, r, pivot, ppu);
    });

// More lenient than the sprite loader: a texture that does not load leaves mainTexture null, and a
// bad tiling keeps the default.
const bool kMaterialLoader = AssetLibrary::RegisterLoader<Material>(
    [](AssetLibrary& lib, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
      auto f = lib.ReadJson("materials/" + name, ".json", error);
      if (!f) return nullptr;
      const JsonValue& doc = f->document;
      auto m = std::make_unique<Material>();
      if (auto t = doc["texture"].AsString()) m->mainTexture = lib.Load<Texture>(*t);  // a miss is logged
      if (auto r = doc["repeat"].AsBool()) m->repeat = *r;
      float tl[2];
      if (doc.Has("tiling")) {
        if (!ReadFloats(doc["tiling"], 2, tl) || tl[0] <= 0 || tl[1] <= 0) {
          Log::Write("Material " + name + ": tiling needs two positive numbers; using [1, 1]");
        } else {
          m->tiling = {tl[0], tl[1]};
        }
      }
      return m;
    });

}  // namespace
}  // namespace plat
