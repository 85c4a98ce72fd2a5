#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Painter.h"

namespace plat {

class Canvas;
class SceneObject;
class World;

namespace ui {

// Per-axis scale then offset: how a UI object's reference-pixel coordinates
// (y up) land on the screen (pixels, y down). UI placement has no rotation,
// so this is all a chain of parents and canvases amounts to.
struct Affine {
  Vec2 scale{1, 1};
  Vec2 offset;
  Vec2 Apply(Vec2 p) const { return {p.x * scale.x + offset.x, p.y * scale.y + offset.y}; }
  // This map after `inner` (inner is applied first).
  Affine After(const Affine& inner) const {
    return {{scale.x * inner.scale.x, scale.y * inner.scale.y}, Apply(inner.offset)};
  }
  static Affine ScaleAbout(Vec2 centre, Vec2 s) { return {s, {centre.x - centre.x * s.x, centre.y - centre.y * s.y}}; }
};

// A rectangle in reference pixels, y up.
struct Box {
  Vec2 min;
  Vec2 size;
};

// A laid-out UI object: its rect in the coordinates its parent lays it out in
// (before its own scale) and the map from those coordinates to the screen
// (its own scale included).
struct Frame {
  SceneObject* object = nullptr;
  Canvas* canvas = nullptr;
  Box rect;
  // The canvas's whole screen, in its coordinates: what a bleeding UIRect
  // lays out in (a screen canvas's own rect leaves out the safe insets).
  Box full;
  Affine canvasToScreen;  // the canvas's own map, which a bleeding rect keeps to
  Vec2 pivot;  // the pivot point, same coordinates as `rect`
  Affine toScreen;
  // Screen pixels (top-left origin, y down, never negative in size).
  Rect ScreenRect() const;
  // Screen pixels per reference pixel, for text sizes.
  float pixelScale() const;
};

// The nearest canvas at or above `o`, or null.
Canvas* CanvasOf(const SceneObject* o);
// The canvas's own frame on a screen of `screen` pixels; nullopt for a world
// canvas when there is no camera to see it.
std::optional<Frame> CanvasFrame(Canvas& canvas, Vec2 screen);
// A child's frame inside its parent's.
Frame ChildFrame(const Frame& parent, SceneObject& child);
// Any object's frame, by walking up to its canvas; nullopt when it is not
// under one. Active or not: callers that care check activity themselves.
std::optional<Frame> FrameOf(SceneObject* o, Vec2 screen);

// Where an object sits in its parent as the layout in use has it: its UIRect
// (or the whole parent without one), the roomy layout's rect where it gives
// one, and `offset` its local position plus the roomy layout's shift. What
// places something over another object (a focus frame) copies this.
struct Placement {
  Vec2 anchorMin{0, 0}, anchorMax{1, 1}, pivot{0.5f, 0.5f}, size{0, 0};
  Vec2 offset;
  bool bleed = false, fit = false;
};
Placement PlacementOf(const SceneObject& o);

// Whether `o` and every parent up to its canvas are part of the layout in
// use (UIRoomy's `show`): what Walk draws and hits, given they are active.
bool InLayout(const SceneObject* o);

// Active, enabled canvases of one kind in drawing order (sortOrder, then
// creation order).
std::vector<Canvas*> CanvasesInOrder(World& world, bool worldSpace);

// Visits a canvas and its active descendants in drawing order: parents
// before children, earlier siblings first. Objects with a canvas of their
// own are left to that canvas. With `pressedLook`, a pressed button and its
// content are shrunk slightly about the button's pivot.
void Walk(const Frame& root, bool pressedLook, const std::function<void(const Frame&)>& visit);

// Draws every canvas of one kind.
void DrawCanvases(World& world, Painter& painter, bool worldSpace);

// The top-most object under a screen point that takes pointer hits (an image
// with raycastTarget or a button), screen-space canvases over world-space
// ones; null when none.
SceneObject* TopTargetAt(World& world, Vec2 point, Vec2 screen);

// The screen size UI is laid out for right now.
Vec2 CurrentScreen();

}  // namespace ui
}  // namespace plat
