// Placeholder definitions; the prop is being written.
#include "game/play/Cup.h"

#include "platform/anim/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"

void Cup::Reflect(plat::ClassBuilder<Cup>& c) {
  c.Field("_anim", &Cup::_anim).Op("DestroyCup", &Cup::DestroyCup);
}
void Cup::OnStart() {}
void Cup::DestroyCup() {}

PLAT_REGISTER(Cup);
