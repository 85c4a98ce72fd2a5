/*
 * Looks up the stored skin number each time the object is enabled and puts the matching sprite on
 * its image.
 */
#include "game/data/SaveKeys.h"
#include "game/ui/WornSkin.h"

#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Sprite.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIImage.h"

void WornSkin::Reflect(plat::ClassBuilder<WornSkin>& c) { c.Field("looks", &WornSkin::looks); }

void WornSkin::OnEnable() {
  const int skin = plat::Prefs::GetInt(SaveKeys::kBunny);
  auto* image = object()->Get<plat::UIImage>();
  // With five looks, 4 is the last number accepted.
  if (!image || skin < 0 || skin >= int(looks.size()) || !looks[size_t(skin)]) return;
  image->SetSprite(looks[size_t(skin)]);
}

PLAT_REGISTER(WornSkin);
