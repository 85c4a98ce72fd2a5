/*
 * Keeps a list of the live cameras and converts between world units and screen pixels for them.
 * The constructor and destructor maintain the list, which holds plain pointers and owns nothing.
 * The conversions rest on pixelsPerUnit, worked out anew at each call from the screen size and the
 * current world's design size, so a resize needs no notice here.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/render/Screen.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {

void Camera::Reflect(ClassBuilder<Camera>& c) {
  c.Field("halfHeight", &Camera::halfHeight).Field("background", &Camera::background).Field("depth", &Camera::depth);
}
PLAT_REGISTER(Camera);

namespace {
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> v;
  return v;
}
}  // namespace

Camera::Camera() { Cameras().push_back(this); }
Camera::~Camera() {
  auto& v = Cameras();
  // Closing the gap keeps the rest in creation order, which Main needs for its fallback.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
const std::vector<Camera*>& Camera::All() { return Cameras(); }

Camera* Camera::Main() {
  Camera* first = nullptr;
  for (Camera* c : Cameras()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->object()->CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }

float Camera::aspect() const {
  int h = pixelHeight();
  return h > 0 ? float(pixelWidth()) / float(h) : 1.0f;
}

float Camera::pixelsPerUnit() const {
  // Zero means no usable scale; viewHalfHeight and ScreenToWorld test for it before dividing.
  if (halfHeight <= 0) return 0.0f;
  World* w = World::Current();
  const bool design = w && w->settings().designWidth > 0 && w->settings().designHeight > 0;
  const float dw = design ? float(w->settings().designWidth) : 1920, dh = design ? float(w->settings().designHeight) : 1080;
  // For a 1920x1080 design and halfHeight 5, a 1920x1080 screen gives 1080 / 10 = 108, a 1440x1080
  // one 1440 / 1920 * 1080 / 10 = 81.
  const float sw = float(pixelWidth()), sh = float(pixelHeight());
  // Narrower than the design: its width sets the scale. Else the height does,
  // in the very sums a 16:9 screen always used.
  if (sw * dh < sh * dw) return sw / dw * dh / (2 * halfHeight);
  return sh / (2 * halfHeight);
}

float Camera::widthOverDesign() const {
  World* w = World::Current();
  const float dw = w && w->settings().designWidth > 0 ? float(w->settings().designWidth) : 1920;
  // The design view's width in screen pixels: 2560x1080 on a 1920x1080 design has scale 1, so k is
  // 1920 and the result 1.33.
  const float k = Screen::designScale() * dw;
  return k > 0 ? std::max(1.0f, float(pixelWidth()) / k) : 1.0f;
}

float Camera::viewHalfHeight() const {
  const float ppu = pixelsPerUnit();
  return ppu > 0 ? float(pixelHeight()) / (2 * ppu) : 0.0f;
}

Vec3 Camera::ScreenToWorld(Vec3 screen) const {
  Vec3 c = object()->position();
  float ppu = pixelsPerUnit();
  if (ppu <= 0) return {c.x, c.y, c.z + screen.z};
  return {c.x + (screen.x - pixelWidth() * 0.5f) / ppu, c.y + (screen.y - pixelHeight() * 0.5f) / ppu, c.z + screen.z};
}

Vec3 Camera::WorldToScreen(Vec3 world) const {
  Vec3 c = object()->position();
  float ppu = pixelsPerUnit();
  // With a scale of 0 each point lands on the screen's centre.
  return {pixelWidth() * 0.5f + (world.x - c.x) * ppu, pixelHeight() * 0.5f + (world.y - c.y) * ppu, world.z - c.z};
}

Vec2 Camera::WorldToPixel(Vec3 world) const {
  Vec3 s = WorldToScreen(world);
  return {s.x, pixelHeight() - s.y};
}

Rect Camera::ViewRect() const {
  Vec3 c = object()->position();
  float hh = viewHalfHeight(), hw = hh * aspect();
  return Rect{c.x - hw, c.y - hh, 2 * hw, 2 * hh};
}

}  // namespace plat
