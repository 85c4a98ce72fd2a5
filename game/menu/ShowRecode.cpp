/*
 * Copies the stored records of the selected level into the map selector's texts and icons. It owns
 * only the best-time texts; the other targets and sprites belong to Menu1 and are reached through
 * _mainmenu. Menu1::selectedLevel must be set before the selector is enabled.
 */
#include "game/menu/ShowRecode.h"

#include "game/data/RunRecords.h"
#include "game/data/SaveKeys.h"
#include "game/menu/Menu1.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Sprite.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"

using plat::Prefs;

void ShowRecode::Reflect(plat::ClassBuilder<ShowRecode>& c) { c.Field("bestTime", &ShowRecode::bestTime); }

void ShowRecode::OnEnable() {
  Menu1* m = Menu1::_mainmenu;
  if (!m) return;
    // Each record icon shows sprite 1 when its flag key holds exactly 1.
  auto look = [](const std::vector<plat::Sprite*>& sprites, bool achieved) -> plat::Sprite* {
    size_t i = achieved ? 1 : 0;
    // A sprite list that is too short gives null instead of reading past its end.
    return i < sprites.size() ? sprites[i] : nullptr;
  };
  // Runs before the loop below, whose early returns would otherwise skip the times. 83450 ms
  // becomes 83.45 seconds and shows as "01:23.45".
  for (size_t i = 0; i < bestTime.size(); ++i) {
    if (!bestTime[i]) continue;
    auto ms = RunRecords::StoredBestMs(Menu1::selectedLevel, int(i));
    bestTime[i]->SetText(ms ? RunRecords::ClockText(*ms / 1000.0) : "--:--.--");
  }
  for (size_t i = 0; i < m->cupRecord.size(); ++i) {
    const int L = Menu1::selectedLevel, M = int(i);
    // The four lists run in parallel; the first gap ends the filling.
    if (i >= m->bestScore.size() || i >= m->lifeRecode.size() || i >= m->carrotCollectRecode.size()) return;
    if (!m->bestScore[i] || !m->cupRecord[i] || !m->lifeRecode[i] || !m->carrotCollectRecode[i]) return;
    m->bestScore[i]->SetText(std::to_string(Prefs::GetInt(SaveKeys::MapKey(SaveKeys::kBest, L, M))));
    m->cupRecord[i]->SetSprite(look(m->cupRecodeSpr, Prefs::GetInt(SaveKeys::MapKey(SaveKeys::kCup, L, M)) == 1));
    m->lifeRecode[i]->SetSprite(look(m->lifeRecodeSpr, Prefs::GetInt(SaveKeys::MapKey(SaveKeys::kLife, L, M)) == 1));
    m->carrotCollectRecode[i]->SetSprite(look(m->carrotCollectRecodeSpr, Prefs::GetInt(SaveKeys::MapKey(SaveKeys::kAllCarrots, L, M)) == 1));
  }
}

PLAT_REGISTER(ShowRecode);
