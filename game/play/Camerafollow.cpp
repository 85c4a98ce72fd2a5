/*
 * Eases its object towards a target while keeping the distance the two had at the start. OnStart
 * records that distance and schedules the repeated step.
 */
#include "game/play/Camerafollow.h"

#include <algorithm>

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

void Camerafollow::UpdateFlow() {
  if (!target) return;
  targetCamPos = target->position() + offset;
  // With smoothing 5 and a 0.02 s frame the step covers 0.1 of the gap; the cap at 1 keeps a long
  // frame from overshooting.
  const float f = std::clamp(smoothing * plat::Time::deltaTime(), 0.0f, 1.0f);
  const plat::Vec3 p = object()->position();
  object()->SetPosition(p + (targetCamPos - p) * f);
}

PLAT_REGISTER(Camerafollow);
