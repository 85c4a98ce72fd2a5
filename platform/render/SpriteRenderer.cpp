/*
 * Works out one quad in the object's local space and uses it in two ways: WorldBounds carries its
 * corners into the world for the visibility tests, and Draw projects its centre through a camera
 * and hands the painter a pixel rectangle with an angle. Both start from LocalQuad, so it alone
 * decides whether there is something to draw. The bounds are kept between calls and worked out
 * again when the placement stamp or one of the inputs differs.
 */
#include "platform/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/StepMotion.h"
#include "platform/scene/World.h"

namespace plat {

void SpriteRenderer::Reflect(ClassBuilder<SpriteRenderer>& c) {
  c.Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY)
      .Field("material", &SpriteRenderer::material)
      .Field("size", &SpriteRenderer::size);
}
PLAT_REGISTER(SpriteRenderer);

// A material with a texture wins over the sprite. Its quad is centred on the object, so the
// sprite's pivot plays no part even when the sprite gives the size.
bool SpriteRenderer::LocalQuad(Vec2& origin, Vec2& extent) const {
  if (material && material->mainTexture) {
    Texture* t = material->mainTexture;
    // One non-zero component is enough to take size whole: {5, 0} gives a zero height and so
    // false, not the sprite's size.
    if (size.x != 0 || size.y != 0)
      extent = size;
    else if (sprite)
      extent = sprite->worldSize();
    else
      extent = Vec2{float(t->width()), float(t->height())} * (1.0f / Sprite::DefaultPixelsPerUnit());
    origin = extent * -0.5f;
    return extent.x > 0 && extent.y > 0;
  }
  if (!sprite || !sprite->texture()) return false;
  extent = sprite->worldSize();
  // With a pivot of {0.5, 0} and an extent of 2 x 3 the corner lies at {-1, 0}: the object's
  // position is the middle of the bottom edge.
  origin = Vec2{-sprite->pivot().x * extent.x, -sprite->pivot().y * extent.y};
  return extent.x > 0 && extent.y > 0;
}

bool SpriteRenderer::WorldBounds(Rect& out) const {
  if (!object()) return false;
  const uint64_t stamp = object()->placementStamp();
  const Texture* tex = material ? material->mainTexture : nullptr;
  // Placements drawn between two steps are not the step's own: bounds worked
  // out then are used for that draw only, never kept for the game's queries.
  BoundsCache scratch;
  BoundsCache& k = StepMotion::blending() ? scratch : bounds_;
  if (k.stamp == stamp && k.sprite == sprite && k.material == material && k.texture == tex && k.size == size) {
    if (k.drawable) out = k.bounds;
    return k.drawable;
  }
  // Stored as not drawable first, so a failed LocalQuad is remembered as well and the next call
  // with the same inputs stops at the comparison.
  k = BoundsCache{stamp, sprite, material, tex, size, false, {}};
  Vec2 o, e;
  if (!LocalQuad(o, e)) return false;
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  // Bit 0 of i picks the right edge and bit 1 the top. All four corners are needed because
  // rotation can make any of them the outermost.
  for (int i = 0; i < 4; ++i) {
    Vec3 p = object()->TransformPoint(Vec3{o.x + (i & 1 ? e.x : 0), o.y + (i & 2 ? e.y : 0), 0});
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  out = Rect{x0, y0, x1 - x0, y1 - y0};
  k.drawable = true;
  k.bounds = out;
  return true;
}

bool SpriteRenderer::IsVisibleFrom(const Camera& cam) const {
  Rect b;
  if (!isActiveAndEnabled() || !WorldBounds(b)) return false;
  Rect v = cam.ViewRect();
  return b.x <= v.x + v.w && v.x <= b.x + b.w && b.y <= v.y + v.h && v.y <= b.y + b.h;
}

bool SpriteRenderer::isVisible() const {
  if (!isActiveAndEnabled()) return false;
  for (Camera* c : Camera::All())
    if (c->isActiveAndEnabled() && IsVisibleFrom(*c)) return true;
  return false;
}

void SpriteRenderer::Draw(Painter& p, const Camera& cam) const {
  Vec2 o, e;
  if (!object() || !LocalQuad(o, e)) return;
  const SceneObject& so = *object();
  Vec3 scale = so.worldScale();
  Vec2 centre = cam.WorldToPixel(so.TransformPoint(Vec3{o.x + e.x / 2, o.y + e.y / 2, 0}));
  float ppu = cam.pixelsPerUnit();
  float w = std::fabs(e.x * scale.x) * ppu, h = std::fabs(e.y * scale.y) * ppu;
  if (w <= 0 || h <= 0) return;
  // A flip and a negative scale cancel each other. The sizes above are absolute, so the mirroring
  // is carried by these two flags alone.
  bool mx = flipX != (scale.x < 0), my = flipY != (scale.y < 0);
  Rect dst{centre.x - w / 2, centre.y - h / 2, w, h};
  // The same span measured from its other edge: x 10, width 4 becomes x 14, width -4.
  if (mx) dst.x += w, dst.w = -w;
  if (my) dst.y += h, dst.h = -h;
  // World angles turn counter-clockwise with y up; on screen that is clockwise negative.
  float degrees = -so.euler().z;
  if (material && material->mainTexture) {
    Vec2 off = material->GetTextureOffset("_MainTex");
    // Texture v runs up in the material and down in the painter.
    if (material->repeat) {
      p.DrawTextureTiled(material->mainTexture, dst, Vec2{off.x, -off.y}, material->tiling, color, degrees);
    } else {
      Texture* t = material->mainTexture;
      p.DrawTexture(t, Rect{0, 0, float(t->width()), float(t->height())}, dst, color, degrees);
    }
    return;
  }
  // The sprite and its texture are not null here: without a material texture, LocalQuad returns
  // true only when both are set.
  p.DrawTexture(sprite->texture(), sprite->rect(), dst, color, degrees);
}

}  // namespace plat
