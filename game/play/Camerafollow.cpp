// Placeholder definitions; the prop is being written.
#include "game/play/Camerafollow.h"

#include "platform/anim/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"

void Camerafollow::Reflect(plat::ClassBuilder<Camerafollow>& c) {
  c.Field("target", &Camerafollow::target).Field("smoothing", &Camerafollow::smoothing).Op("UpdateFlow", &Camerafollow::UpdateFlow);
}
void Camerafollow::OnStart() {}
void Camerafollow::UpdateFlow() {}

PLAT_REGISTER(Camerafollow);
