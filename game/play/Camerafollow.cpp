#include "game/play/Camerafollow.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

void Camerafollow::Reflect(plat::ClassBuilder<Camerafollow>& c) {
  c.Field("target", &Camerafollow::target)
      .Field("smoothing", &Camerafollow::smoothing)
      .Field("offset", &Camerafollow::offset)
      .Field("targetCamPos", &Camerafollow::targetCamPos)
      .Op("UpdateFlow", &Camerafollow::UpdateFlow);
}

void Camerafollow::OnStart() {
  if (!target) return;
  offset = object()->position() - target->position();
  CallRepeating("UpdateFlow", 0, 0.001f);
}

// On a screen wider than the design the view widens by this much; the
// sideways offset widens with it, so the target keeps its share of the width
// from the left and the extra view lies ahead.
float Camerafollow::Widening() const {
  auto* cam = object()->Get<plat::Camera>();
  if (!cam) return 1;
  const float k = cam->widthOverDesign();
  return k > 1.0001f ? k : 1.0f;
}

void Camerafollow::UpdateFlow() {
  if (!target) return;
  targetCamPos = target->position() + plat::Vec3{offset.x * Widening(), offset.y, offset.z};
  const float f = std::clamp(smoothing * plat::Time::deltaTime(), 0.0f, 1.0f);
  const plat::Vec3 p = object()->position();
  object()->SetPosition(p + (targetCamPos - p) * f);
}

PLAT_REGISTER(Camerafollow);
