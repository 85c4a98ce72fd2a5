#pragma once
#include "platform/core/Math.h"
#include "platform/render/Painter.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace plat {

class Camera;

// Draws a sprite at its object's placement in the world pass (pass 0), or,
// with a material whose main texture is set, that texture repeated across
// `size` and shifted by the material's "_MainTex" offset (a scrolling
// background). Rotation about z and scale apply; a negative scale mirrors.
//
// Drawing order: sortingOrder, then z (farther first), then creation order.
class SpriteRenderer : public Component {
 public:
  Sprite* sprite = nullptr;
  Color color;
  int sortingOrder = 0;
  bool flipX = false;
  bool flipY = false;
  Material* material = nullptr;
  // World size of the material quad at scale 1; zero: the sprite's size, or
  // the texture's at the default pixels per unit.
  Vec2 size;

  static void Reflect(ClassBuilder<SpriteRenderer>& c);

  void SetSprite(Sprite* s) { sprite = s; }
  Material* sharedMaterial() const { return material; }
  void SetSharedMaterial(Material* m) { material = m; }

  // Whether the world bounds meet the view of any active camera now. Purely
  // geometric, so it holds headless too; false while inactive or with
  // nothing to draw.
  bool isVisible() const;
  bool IsVisibleFrom(const Camera& cam) const;
  // The axis-aligned world rectangle covered (x,y bottom left); false when
  // there is nothing to draw.
  bool WorldBounds(Rect& out) const;

  // Draws through `cam` (the world pass calls this).
  void Draw(Painter& p, const Camera& cam) const;

 private:
  // The local quad: bottom-left corner and size in world units, before the
  // object's placement.
  bool LocalQuad(Vec2& origin, Vec2& extent) const;

  // The last bounds worked out, and what they were worked out from: the
  // world pass tests every sprite against the view each drawn frame, and
  // level sprites never move.
  struct BoundsCache {
    uint64_t stamp = 0;  // placementStamp; 0 never matches (stamps start at 1)
    const Sprite* sprite = nullptr;
    const Material* material = nullptr;
    const Texture* texture = nullptr;
    Vec2 size;
    bool drawable = false;
    Rect bounds;
  };
  mutable BoundsCache bounds_;
};

}  // namespace plat
