#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/json/Json.h"
#include "platform/render/SdlRender.h"
#include "platform/render/Sprite.h"

namespace plat {
namespace sdl {
namespace {
std::set<SdlTexture*>& LiveTextures() {
  static std::set<SdlTexture*> s;
  return s;
}
}  // namespace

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

SdlTexture::SdlTexture(SDL_Surface* surface) {
  if (surface && surface->format->format != SDL_PIXELFORMAT_RGBA32) {
    surface_ = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
  } else {
    surface_ = surface;
  }
  LiveTextures().insert(this);
}

SdlTexture::~SdlTexture() {
  LiveTextures().erase(this);
  for (auto& [id, t] : perRenderer_) SDL_DestroyTexture(t);
  if (surface_) SDL_FreeSurface(surface_);
}

bool SdlTexture::ReadPixel(int x, int y, Color& out) const {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return false;
  const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
  out = Color{p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
  return true;
}

SDL_Texture* SdlTexture::TextureFor(SDL_Renderer* r, uint64_t rendererId) {
  for (auto& [id, t] : perRenderer_)
    if (id == rendererId) return t;
  if (!surface_) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, surface_);
  if (!t) {
    Log::Write("Could not make a drawable texture of " + assetName() + ": " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  perRenderer_.push_back({rendererId, t});
  return t;
}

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
  for (int y = 0; y < h; ++y)
    std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, rgba.data() + size_t(y) * w * 4, size_t(w) * 4);
  return std::make_unique<sdl::SdlTexture>(s);
}

std::unique_ptr<Texture> Texture::LoadFile(const std::string& path) {
  sdl::EnsureImage();
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) {
    Log::Write("Could not read the image " + path + ": " + IMG_GetError());
    return nullptr;
  }
  return std::make_unique<sdl::SdlTexture>(s);
}

float Sprite::DefaultPixelsPerUnit() {
  if (App* app = App::Current())
    if (auto v = app->project()["pixelsPerUnit"].AsNumber(); v && *v > 0) return float(*v);
  return 108.0f;
}

namespace {

bool ReadFloats(const JsonValue& v, size_t n, float* out) {
  if (!v.IsArray() || v.Count() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    auto d = v[i].AsNumber();
    if (!d) return false;
    out[i] = float(*d);
  }
  return true;
}

const bool kTextureLoader = AssetLibrary::RegisterLoader<Texture>(
    [](AssetLibrary& lib, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
      std::string path = lib.FindFile("sprites/" + name, {".png"});
      if (path.empty()) {
        error = "no image sprites/" + name + ".png";
        return nullptr;
      }
      sdl::EnsureImage();
      SDL_Surface* s = IMG_Load(path.c_str());
      if (!s) {
        error = std::string("cannot read ") + path + ": " + IMG_GetError();
        return nullptr;
      }
      auto t = std::make_unique<sdl::SdlTexture>(s);
      if (!t->surface()) {
        error = "cannot convert " + path;
        return nullptr;
      }
      return t;
    });

const bool kSpriteLoader = AssetLibrary::RegisterLoader<Sprite>(
    [](AssetLibrary& lib, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
      std::string textureName = name;
      float ppu = Sprite::DefaultPixelsPerUnit();
      Vec2 pivot{0.5f, 0.5f};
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
      if (r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > tex->width() || r.y + r.h > tex->height()) {
        error = "rect lies outside the texture " + textureName;
        return nullptr;
      }
      return std::make_unique<Sprite>(tex, r, pivot, ppu);
    });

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
