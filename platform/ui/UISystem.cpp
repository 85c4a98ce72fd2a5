#include "platform/ui/UISystem.h"

#include <algorithm>
#include <vector>

#include "platform/render/Painter.h"
#include "platform/render/Screen.h"
#include "platform/scene/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIHoldButton.h"
#include "platform/ui/UILayout.h"

#if __has_include("platform/render/Camera.h")
#include "platform/render/Camera.h"
#define PLAT_UI_HAS_CAMERA 1
#endif
#if __has_include("platform/physics/Physics.h") && defined(PLAT_UI_HAS_CAMERA)
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#define PLAT_UI_HAS_PHYSICS 1
#endif

namespace plat {
namespace {

// The nearest enabled button at or above a hit object, within its canvas.
UIButton* ButtonOf(SceneObject* o) {
  for (; o; o = o->parent()) {
    if (UIButton* b = o->Get<UIButton>(); b && b->enabled()) return b;
    if (o->Get<Canvas>()) break;
  }
  return nullptr;
}

UIHoldButton* HoldButtonOf(SceneObject* o) {
  for (; o; o = o->parent()) {
    if (UIHoldButton* b = o->Get<UIHoldButton>(); b && b->enabled()) return b;
    if (o->Get<UIButton>() || o->Get<Canvas>()) break;
  }
  return nullptr;
}

}  // namespace

namespace {
int g_openPresses = 0;
}  // namespace

int UISystem::OpenPresses() { return g_openPresses; }

void UISystem::Start(Engine& app) {
  g_openPresses = 0;
  // World canvases sit among the world's draws; screen canvases above them.
  worldPass_ = AddDrawPass(50, [](Painter& p) {
    if (World* w = World::Current()) ui::DrawCanvases(*w, p, true);
  });
  screenPass_ = AddDrawPass(100, [](Painter& p) {
    if (World* w = World::Current()) ui::DrawCanvases(*w, p, false);
  });
  app.world().onObjectDestroyed.push_back([this](SceneObject* o) {
    if (pressed_ && pressed_->object() == o) {
      pressed_ = nullptr;
      driver_ = -1;
    }
    for (auto it = held_.begin(); it != held_.end();)
      it = it->second->object() == o ? held_.erase(it) : std::next(it);
  });
}

void UISystem::Shutdown(Engine&) {
  RemoveDrawPass(worldPass_);
  RemoveDrawPass(screenPass_);
  worldPass_ = screenPass_ = -1;
  pressed_ = nullptr;
  driver_ = -1;
  held_.clear();
}

void UISystem::ReleaseHeld() {
  std::map<int, UIHoldButton*> held;
  held.swap(held_);
  for (auto& [id, b] : held) b->PointerUp(id);
}

void UISystem::SetPressed(UIButton* b) {
  if (pressed_) pressed_->pressed_ = false;
  pressed_ = b;
  if (pressed_) pressed_->pressed_ = true;
}

void UISystem::Simulate(Engine& app, float) {
  g_openPresses = 0;
  if (Input::PointerConsumed()) {
    // An overlay took the pointer: a button held underneath is let go.
    SetPressed(nullptr);
    driver_ = -1;
    ReleaseHeld();
    return;
  }
  // Copied: a click may show or hide UI, never the frame's event list, but
  // the copy costs little and keeps the loop independent of that.
  std::vector<InputEvent> events = Input::FrameEvents();
  for (const InputEvent& e : events) {
    if (e.type == InputEvent::Type::PointerDown) Press(app, e);
    else if (e.type == InputEvent::Type::PointerUp) Release(app, e);
  }
}

void UISystem::Press(Engine& app, const InputEvent& e) {
  // A down from the driver without its up (lost on a focus change) starts over.
  if (e.pointerId == driver_) {
    SetPressed(nullptr);
    driver_ = -1;
  }
  // Likewise for a hold: a second down of the same pointer lets go first.
  if (auto it = held_.find(e.pointerId); it != held_.end()) {
    UIHoldButton* b = it->second;
    held_.erase(it);
    b->PointerUp(e.pointerId);
  }
  Vec2 p{e.x, e.y};
  SceneObject* hit = ui::TopTargetAt(app.world(), p, ui::CurrentScreen());
  if (!hit) {
    ++g_openPresses;
    PressColliders(app, p);
    return;
  }
  // Hold buttons take any pointer, so they never wait for the driver.
  if (UIHoldButton* h = HoldButtonOf(hit)) {
    if (h->interactable && h->isActiveAndEnabled()) {
      held_[e.pointerId] = h;
      h->PointerDown(e.pointerId);
    }
    return;
  }
  if (driver_ != -1) return;  // another finger drives the buttons
  driver_ = e.pointerId;
  UIButton* b = ButtonOf(hit);
  SetPressed(b && b->interactable ? b : nullptr);
}

void UISystem::Release(Engine& app, const InputEvent& e) {
  if (auto it = held_.find(e.pointerId); it != held_.end()) {
    UIHoldButton* b = it->second;
    held_.erase(it);
    b->PointerUp(e.pointerId);
    return;
  }
  if (e.pointerId != driver_) return;
  driver_ = -1;
  UIButton* b = pressed_;
  SetPressed(nullptr);
  if (!b || !b->isActiveAndEnabled() || !b->interactable) return;
  SceneObject* hit = ui::TopTargetAt(app.world(), {e.x, e.y}, ui::CurrentScreen());
  if (hit && ButtonOf(hit) == b) b->Click();
}

void UISystem::PressColliders(Engine& app, Vec2 screenPoint) {
#ifdef PLAT_UI_HAS_PHYSICS
  Camera* cam = Camera::Main();
  if (!cam) return;
  Vec3 w = cam->ScreenToWorld(Vec3(screenPoint.x, float(Screen::height()) - screenPoint.y, 0));
  std::vector<SceneObject*> objects;
  for (Collider* c : Physics::OverlapPoint(Vec2(w.x, w.y)))
    if (c && c->object() && std::find(objects.begin(), objects.end(), c->object()) == objects.end())
      objects.push_back(c->object());
  for (SceneObject* o : objects) {
    std::vector<Component*> comps;
    for (auto& c : o->components()) comps.push_back(c.get());
    for (Component* c : comps)
      if (c->isActiveAndEnabled()) c->OnPointerPress();
  }
#else
  (void)app;
  (void)screenPoint;
#endif
}

std::optional<Vec2> UISystem::ScreenPointOf(Engine&, SceneObject* o) {
  if (!o || o->destroyed() || !o->activeInHierarchy()) return std::nullopt;
  if (ui::CanvasOf(o)) {
    auto f = ui::FrameOf(o, ui::CurrentScreen());
    if (!f) return std::nullopt;
    return f->ScreenRect().Centre();
  }
#ifdef PLAT_UI_HAS_PHYSICS
  if (Collider* c = o->Get<Collider>()) {
    Camera* cam = Camera::Main();
    if (!cam) return std::nullopt;
    Vec2 centre = c->WorldBounds().Centre();
    Vec3 s = cam->WorldToScreen(Vec3(centre.x, centre.y, o->position().z));
    return Vec2(s.x, float(Screen::height()) - s.y);
  }
#endif
  return std::nullopt;
}

PLAT_SYSTEM(UISystem, SystemOrder::UI);

}  // namespace plat
