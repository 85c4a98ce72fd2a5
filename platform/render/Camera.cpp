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
  return halfHeight > 0 ? float(pixelHeight()) / (2 * halfHeight) : 0.0f;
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
  return {pixelWidth() * 0.5f + (world.x - c.x) * ppu, pixelHeight() * 0.5f + (world.y - c.y) * ppu, world.z - c.z};
}

Vec2 Camera::WorldToPixel(Vec3 world) const {
  Vec3 s = WorldToScreen(world);
  return {s.x, pixelHeight() - s.y};
}

Rect Camera::ViewRect() const {
  Vec3 c = object()->position();
  float hh = halfHeight > 0 ? halfHeight : 0, hw = hh * aspect();
  return Rect{c.x - hw, c.y - hh, 2 * hw, 2 * hh};
}

}  // namespace plat
