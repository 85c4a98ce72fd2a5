/*
 * Shows how many respawns are owned and picks which of two hint lines stands beside the button,
 * reading the store afresh each time the object is enabled. Refused redraws first, so count and
 * hint are current when the shake and toast begin.
 */
#include "game/ui/RespawnButton.h"

#include <algorithm>
#include <string>

#include "game/data/SaveKeys.h"
#include "game/ui/Shake.h"
#include "game/ui/UIManager.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"

namespace {
constexpr plat::Color kGrey{0.55f, 0.55f, 0.55f, 0.8f};
constexpr plat::Color kNormal{};
}  // namespace

void RespawnButton::Reflect(plat::ClassBuilder<RespawnButton>& c) {
  c.Field("art", &RespawnButton::art)
      .Field("count", &RespawnButton::count)
      .Field("shopHint", &RespawnButton::shopHint)
      .Field("plainHint", &RespawnButton::plainHint);
}

void RespawnButton::OnEnable() { Refresh(); }

void RespawnButton::Refresh() {
  // A negative count (a store another tool wrote) counts as none.
  const int owned = std::max(0, plat::Prefs::GetInt(SaveKeys::kItemRespawn));
  if (count) count->SetText(UIManager::CountText(owned));
  if (art) art->color = owned > 0 ? kNormal : kGrey;
  // The two hints test opposite halves of one clamped count: 0 shows the shop's line, 1 or more
  // the plain one.
  if (shopHint) shopHint->SetActive(owned == 0);
  if (plainHint) plainHint->SetActive(owned > 0);
}

void RespawnButton::Refused() {
  Refresh();
  Shake::Start(object());
  plat::Toast::Show("No respawns left: get them in the shop", plat::Toast::kShort);
}

PLAT_REGISTER(RespawnButton);
