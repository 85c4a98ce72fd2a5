/*
 * Takes a cup out of play by switching its object off, animator first; despite the name,
 * DestroyCup destroys nothing.
 */
#include "game/play/Cup.h"

#include "platform/anim/Animator.h"
#include "platform/scene/SceneObject.h"

void Cup::Reflect(plat::ClassBuilder<Cup>& c) {
  c.Field("_anim", &Cup::_anim).Op("DestroyCup", &Cup::DestroyCup);
}

void Cup::OnStart() { _anim = object()->Get<plat::Animator>(); }

void Cup::DestroyCup() {
  if (_anim) _anim->SetEnabled(false);
  object()->SetActive(false);
}

PLAT_REGISTER(Cup);
