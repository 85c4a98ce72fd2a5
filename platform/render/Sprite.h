#pragma once
#include <map>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Painter.h"
#include "platform/scene/Assets.h"
#include "platform/scene/StepMotion.h"

namespace plat {

// A region of a texture placed in the world: "menu/btn_play" is the whole of
// assets/sprites/menu/btn_play.png, unless assets/sprites/menu/btn_play.sprite.json
// ({"rect":[x,y,w,h],"pivot":[px,py],"ppu":108,"texture":"other/name"}) cuts
// it out of a shared atlas. The pivot is a fraction of the region from its
// bottom left (y up); pixelsPerUnit defaults to project.json "pixelsPerUnit".
class Sprite : public Asset {
 public:
  Sprite() = default;
  Sprite(Texture* texture, Rect rect, Vec2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 108.0f)
      : texture_(texture), rect_(rect), pivot_(pivot), ppu_(pixelsPerUnit > 0 ? pixelsPerUnit : 108.0f) {}

  Texture* texture() const { return texture_; }
  Rect rect() const { return rect_; }  // texture pixels, origin top left
  Vec2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return ppu_; }
  // Size in world units at scale 1.
  Vec2 worldSize() const { return {rect_.w / ppu_, rect_.h / ppu_}; }

  // The project's default pixels per unit (108 when project.json names none).
  static float DefaultPixelsPerUnit();

 private:
  Texture* texture_ = nullptr;
  Rect rect_;
  Vec2 pivot_{0.5f, 0.5f};
  float ppu_ = 108.0f;
};

// Drawing settings shared by every renderer that names them:
// assets/materials/<name>.json {"texture":"bg/level0","repeat":true,"tiling":[1,1]}.
// Changing an offset changes it for all of them at once.
class Material : public Asset {
 public:
  Texture* mainTexture = nullptr;
  bool repeat = true;     // wrap the texture; false stretches it once across (offset unused)
  Vec2 tiling{1, 1};      // texture sizes across the renderer's rect

  ~Material() override {
    for (auto& [name, offset] : offsets_) StepMotion::ForgetOffset(&offset);
  }

  // "_MainTex" is the main texture's offset, in texture sizes (u right, v up).
  // A window frame draws it between its last two steps, as it does placements.
  void SetTextureOffset(const std::string& property, Vec2 offset) {
    Vec2& slot = offsets_[property];
    StepMotion::RecordOffset(&slot);
    slot = offset;
  }
  Vec2 GetTextureOffset(const std::string& property) const {
    auto it = offsets_.find(property);
    return it == offsets_.end() ? Vec2{} : it->second;
  }

 private:
  std::map<std::string, Vec2> offsets_;
};

}  // namespace plat
