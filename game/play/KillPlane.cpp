/*
 * Holds no logic: it reflects the height and registers the behaviour.
 */
#include "game/play/KillPlane.h"

void KillPlane::Reflect(plat::ClassBuilder<KillPlane>& c) { c.Field("height", &KillPlane::height); }

PLAT_REGISTER(KillPlane);
