/*
 * Turns a tree of UI objects into screen rectangles, then draws them or finds the one under a
 * point. A canvas supplies the root frame, and each child's frame is computed from its parent's,
 * so position, scale and the pressed shrink pass down the tree. Drawing and hit testing share the
 * same walk and canvas order, which keeps what is hit in step with what is seen. Frames are built
 * afresh on every call and nothing is cached, so a moved object or changed layout shows at the
 * next call.
 */
#include "platform/ui/UILayout.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Screen.h"
#include "platform/scene/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIHoldButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIRoomy.h"
#include "platform/ui/UIText.h"

#if __has_include("platform/render/Camera.h")
#include "platform/render/Camera.h"
#define PLAT_UI_HAS_CAMERA 1
#endif

namespace plat::ui {
namespace {

// The pressed look: the button and its content shrink by this much.
constexpr float kPressedScale = 0.94f;

// Zero or negative settings fall back to 1920 x 1080, because the callers divide by both values.
Vec2 DesignSize() {
  World* w = World::Current();
  int dw = w ? w->settings().designWidth : 1920, dh = w ? w->settings().designHeight : 1080;
  return {float(dw > 0 ? dw : 1920), float(dh > 0 ? dh : 1080)};
}

bool PressedButton(const SceneObject& o) {
  UIButton* b = o.Get<UIButton>();
  if (b && b->pressed() && b->isActiveAndEnabled()) return true;
  UIHoldButton* h = o.Get<UIHoldButton>();
  return h && h->pressed() && h->isActiveAndEnabled();
}

}  // namespace

// The y axis flips on the way to the screen, so the rect's bottom-left corner maps to the lower
// screen edge. Taking the smaller coordinate and the absolute difference gives a top-left origin
// whatever the signs of the scales.
Rect Frame::ScreenRect() const {
  Vec2 a = toScreen.Apply(rect.min), b = toScreen.Apply(rect.min + rect.size);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

float Frame::pixelScale() const { return std::fabs(toScreen.scale.y); }

Canvas* CanvasOf(const SceneObject* o) {
  for (; o; o = o->parent())
    if (Canvas* c = o->Get<Canvas>()) return c;
  return nullptr;
}

std::optional<Frame> CanvasFrame(Canvas& canvas, Vec2 screen) {
  Vec2 design = DesignSize();
  Frame f;
  f.object = canvas.object();
  f.canvas = &canvas;
  if (!canvas.worldSpace) {
    // The design view fitted inside the screen sets the scale, so a 16:9
    // layout fits any screen; the canvas spans the whole screen at that
    // scale, and its children lay out in the part no notch or rounded
    // corner hides (a UIRect that bleeds takes the whole screen).
    float s = screen.x > 0 && screen.y > 0 ? std::min(screen.x / design.x, screen.y / design.y) : 1;
    // With a 1920 x 1080 design, a 2400 x 1080 screen gives s = min(1.25, 1) = 1 and a canvas 2400
    // units wide.
    const Vec2 size{screen.x / s, screen.y / s};
    const ScreenInsets in = Screen::safeInsets();
    // Insets are divided by s to become reference pixels. Each is capped at a quarter of its axis,
    // so at least half the canvas is left to lay out in.
    const float l = std::min(in.left / s, size.x / 4), r = std::min(in.right / s, size.x / 4);
    const float t = std::min(in.top / s, size.y / 4), b = std::min(in.bottom / s, size.y / 4);
    f.full = {{0, 0}, size};
    f.rect = {{l, b}, {size.x - l - r, size.y - t - b}};
    f.pivot = f.rect.min + f.rect.size * 0.5f;
    // The negative y scale with the screen height as offset puts reference y = 0 at the bottom
    // edge of the screen.
    f.toScreen = f.canvasToScreen = {{s, -s}, {0, screen.y}};
    return f;
  }
#ifdef PLAT_UI_HAS_CAMERA
  Camera* cam = Camera::Main();
  if (!cam) return std::nullopt;
  float upp = canvas.unitsPerPixel;
  SceneObject* o = canvas.object();
  auto toScreen = [&](Vec2 p) {
    Vec3 world = o->TransformPoint(Vec3((p.x - design.x / 2) * upp, (p.y - design.y / 2) * upp, 0));
    Vec3 s = cam->WorldToScreen(world);
    return Vec2(s.x, screen.y - s.y);  // the camera counts y up from the bottom
  };
  // Three projected corners are enough for a scale and an offset. Only x is read from the right
  // corner and only y from the top one, so a rotated canvas object is still laid out as an upright
  // rect.
  Vec2 origin = toScreen({0, 0}), ex = toScreen({design.x, 0}), ey = toScreen({0, design.y});
  f.rect = f.full = {{0, 0}, design};
  f.pivot = design * 0.5f;
  f.toScreen = f.canvasToScreen = {{(ex.x - origin.x) / design.x, (ey.y - origin.y) / design.y}, origin};
  return f;
#else
  return std::nullopt;
#endif
}

Placement PlacementOf(const SceneObject& o) {
  Placement p;
  if (const UIRect* r = o.Get<UIRect>()) {
    p.anchorMin = r->anchorMin;
    p.anchorMax = r->anchorMax;
    p.pivot = r->pivot;
    p.size = r->size;
    p.bleed = r->bleed;
    p.fit = r->fit;
  }
  const Vec3 lp = o.localPosition();
  p.offset = {lp.x, lp.y};
  if (Roomy::On())
    if (const UIRoomy* room = o.Get<UIRoomy>(); room && room->enabled()) {
      // The shift below applies even when this object keeps its ordinary rect.
      if (room->rect) {
        p.anchorMin = room->anchorMin;
        p.anchorMax = room->anchorMax;
        p.pivot = room->pivot;
        p.size = room->size;
      }
      p.offset = p.offset + room->shift;
    }
  return p;
}

Frame ChildFrame(const Frame& parent, SceneObject& child) {
  const Placement place = PlacementOf(child);
  const Vec2 anchorMin = place.anchorMin, anchorMax = place.anchorMax, pivot = place.pivot, extra = place.size;
  const bool bleed = place.bleed, fit = place.fit;
  const Box& pr = bleed ? parent.full : parent.rect;
  Vec2 a0{pr.min.x + anchorMin.x * pr.size.x, pr.min.y + anchorMin.y * pr.size.y};
  Vec2 a1{pr.min.x + anchorMax.x * pr.size.x, pr.min.y + anchorMax.y * pr.size.y};
  // Across a 1920-wide parent at 0, anchors 0 and 1 with size -40 and pivot 0.5 give a width of
  // 1880, a pivot at 960 and a left edge at 20.
  Vec2 size{a1.x - a0.x + extra.x, a1.y - a0.y + extra.y};
  Vec2 pv{a0.x + (a1.x - a0.x) * pivot.x + place.offset.x, a0.y + (a1.y - a0.y) * pivot.y + place.offset.y};

  Frame f;
  f.object = &child;
  f.canvas = parent.canvas;
  f.full = parent.full;
  f.canvasToScreen = parent.canvasToScreen;
  f.rect = {{pv.x - pivot.x * size.x, pv.y - pivot.y * size.y}, size};
  f.pivot = pv;
  Vec3 s = child.localScale();
  // Too big for its parent (a small screen less a notch): shrunk, never grown, to fit.
  if (fit && size.x > 0 && size.y > 0) {
    // Measured on the size before localScale, which multiplies on top: a 1000-high panel in a
    // 900-high parent gets k = 0.9, and a tween on its scale still works from there.
    const float k = std::min({1.0f, pr.size.x / size.x, pr.size.y / size.y});
    s.x *= k, s.y *= k;
  }
  // The child's own scale about its pivot comes first, then the outer map. Swapping them would
  // scale about a point in the wrong coordinates.
  f.toScreen = (bleed ? parent.canvasToScreen : parent.toScreen).After(Affine::ScaleAbout(pv, {s.x, s.y}));
  return f;
}

// Recursion ends at the nearest canvas, so a nested canvas starts a new root and ignores the
// frames above it.
std::optional<Frame> FrameOf(SceneObject* o, Vec2 screen) {
  if (!o) return std::nullopt;
  if (Canvas* c = o->Get<Canvas>()) return CanvasFrame(*c, screen);
  auto pf = FrameOf(o->parent(), screen);
  if (!pf) return std::nullopt;
  return ChildFrame(*pf, *o);
}

// Without a canvas above, the answer depends on the parents' `show` alone and is true if none
// hides it.
bool InLayout(const SceneObject* o) {
  for (; o; o = o->parent()) {
    if (!UIRoomy::Shown(*o)) return false;
    if (o->Get<Canvas>()) return true;
  }
  return true;
}

std::vector<Canvas*> CanvasesInOrder(World& world, bool worldSpace) {
  std::vector<Canvas*> out;
  world.ForEach<Canvas>([&](Canvas& c) {
    if (c.worldSpace == worldSpace && c.isActiveAndEnabled()) out.push_back(&c);
  });
  // A stable sort keeps canvases with equal sortOrder in the order ForEach gave them.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

void Walk(const Frame& root, bool pressedLook, const std::function<void(const Frame&)>& visit) {
  Frame f = root;
  // Shrinking the frame itself, before the visit, makes the children inherit it.
  if (pressedLook && PressedButton(*f.object))
    f.toScreen = f.toScreen.After(Affine::ScaleAbout(f.pivot, {kPressedScale, kPressedScale}));
  visit(f);
  // Copied: a visit may not change the hierarchy, but a copy keeps the walk
  // safe if a draw-time lookup ever does.
  std::vector<SceneObject*> kids = f.object->children();
  for (SceneObject* c : kids) {
    // Skipping a child skips its whole subtree.
    if (!c->activeSelf() || c->destroyed() || c->Get<Canvas>() || !UIRoomy::Shown(*c)) continue;
    Walk(ChildFrame(f, *c), pressedLook, visit);
  }
}

void DrawCanvases(World& world, Painter& painter, bool worldSpace) {
  Vec2 screen{float(painter.width()), float(painter.height())};
  for (Canvas* c : CanvasesInOrder(world, worldSpace)) {
    auto root = CanvasFrame(*c, screen);
    if (!root) continue;
    Walk(*root, true, [&](const Frame& f) {
      Rect r = f.ScreenRect();
      if (UIImage* img = f.object->Get<UIImage>(); img && img->enabled()) {
        Color tint;
        // The tint darkens only the button's own image, while the shrink reaches its content too.
        // Text is drawn after the image so that it lies on top.
        if (PressedButton(*f.object)) tint = Color{0.75f, 0.75f, 0.75f, 1};
        img->Draw(painter, r, tint);
      }
      if (UIText* t = f.object->Get<UIText>(); t && t->enabled()) t->Draw(painter, r, f.pixelScale());
    });
  }
}

SceneObject* TopTargetAt(World& world, Vec2 point, Vec2 screen) {
  SceneObject* top = nullptr;
  // Later in drawing order is on top: keep the last hit, world canvases first.
  for (bool worldSpace : {true, false}) {
    for (Canvas* c : CanvasesInOrder(world, worldSpace)) {
      auto root = CanvasFrame(*c, screen);
      if (!root) continue;
      // Walked without the pressed look, so a button's hit area does not shrink under the finger
      // and a release near its edge still counts.
      Walk(*root, false, [&](const Frame& f) {
        UIImage* img = f.object->Get<UIImage>();
        UIButton* btn = f.object->Get<UIButton>();
        // A hold button is not a target by itself: it is reached through an image on it or below
        // it.
        bool target = (img && img->enabled() && img->raycastTarget) || (btn && btn->enabled());
        if (target && f.ScreenRect().Contains(point)) top = f.object;
      });
    }
  }
  return top;
}

Vec2 CurrentScreen() { return {float(Screen::width()), float(Screen::height())}; }

}  // namespace plat::ui
