/*
 * Each call to Next builds the list of offers afresh from the store: the first skin not owned, the
 * power-ups, then the first map not yet open. A running turn counter picks one of them, so
 * something bought or opened drops out by the next call. Install hands Next to the ads system and
 * restarts the counter.
 */
#include "game/services/HouseAds.h"

#include <string>
#include <vector>

#include "game/data/SaveKeys.h"
#include "game/menu/Shop.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Assets.h"
#include "platform/text/Catalog.h"
#include "platform/text/PoFile.h"

namespace HouseAds {
namespace {

constexpr int kLevels = 3, kMapsPerLevel = 10;
// The shop's power-ups, in its order (SaveKeys::kPowerUps): their pictures and names.
constexpr const char* kPowerUpPictures[] = {"shop/pu_respawn", "shop/pu_flash", "shop/pu_magnet", "shop/pu_checkpoint"};
constexpr const char* kPowerUpNames[] = {"Respawn", "Flash", "Magnet", "Check point"};

int g_turn = 0;

plat::Sprite* Picture(const std::string& name) { return plat::AssetLibrary::Get().Load<plat::Sprite>(name); }

std::string PriceLine(int price) {
  return plat::FormatText(plat::Tr("{0} carrots in the shop"), {std::to_string(price)});
}

}  // namespace

void Install() {
  g_turn = 0;
  plat::AdsSystem::SetHouseAds(&Next);
}

std::optional<plat::HouseAd> Next(bool) {
  using plat::Prefs;
  std::vector<plat::HouseAd> offers;
  // Starts at 1, so bunny 0 is never offered.
  for (int n = 1; n < SaveKeys::kBunnyCount; ++n)
    if (Prefs::GetInt(SaveKeys::BunnyKey(n)) != 1) {
      offers.push_back({Picture("bunny/portrait" + std::to_string(n)), plat::Tr("A new bunny"),
                        PriceLine(Shop::kBunnyPrices[size_t(n)]), kSkins});
      break;  // the next one to buy, not all of them
    }
  for (size_t i = 0; i < SaveKeys::kPowerUps.size(); ++i)
    offers.push_back({Picture(kPowerUpPictures[i]), plat::Tr(kPowerUpNames[i]), PriceLine(Shop::kPowerUpPrices[i]), kPowerUps});
  // found ends both loops, so one map at most is offered.
  for (int level = 0, found = 0; level < kLevels && !found; ++level)
    for (int map = 0; map < kMapsPerLevel && !found; ++map) {
      // The very first map is passed over whatever the store holds.
      if ((level == 0 && map == 0) || Prefs::GetInt(SaveKeys::MapKey(SaveKeys::kMap, level, map)) == 1) continue;
      offers.push_back({Picture("menu/level_" + std::to_string(level)), plat::Tr("A new map waits"),
                        plat::Tr("Finish the one before it to open it"), HouseAds::kMaps});
      found = 1;
    }
  if (offers.empty()) return std::nullopt;
  // Turn by turn, so the skins, the power-ups and the maps each come round.
  const plat::HouseAd ad = offers[size_t(g_turn) % offers.size()];
  // The turn counts on past the end and wraps by the current list size: with six offers, turn 7
  // shows index 1. A list that shrank since the last call therefore still gives a valid index.
  g_turn += 1;
  return ad;
}

}  // namespace HouseAds
