#pragma once
#include <array>
#include <vector>

#include "game/data/SaveKeys.h"

#include "platform/scene/Behaviour.h"
#include "platform/scene/Registry.h"

namespace plat {
class SceneObject;
class Sprite;
class UIImage;
class UIText;
}  // namespace plat

// The shop panel (the main menu's, and the one over a run): tabs, five bunny skins to buy and wear, four
// power-ups to buy. Every state it needs is in the store; it only keeps the
// looks on screen in step with it.
class Shop : public plat::Behaviour {
 public:
  bool isButtonZoom = false;  // bound by the scene data; not read
  std::vector<plat::UIImage*> optionBtn;
  std::vector<plat::UIImage*> optionText;
  std::vector<plat::UIImage*> buyBtn;
  std::vector<plat::SceneObject*> price;
  std::vector<plat::UIImage*> selectStatus;
  plat::Sprite* selected = nullptr;
  plat::Sprite* select = nullptr;
  plat::Sprite* selectText = nullptr;
  plat::Sprite* selectedText = nullptr;
  plat::Sprite* whiteImg = nullptr;
  plat::Sprite* greyImg = nullptr;
  std::vector<plat::Sprite*> whiteText;
  std::vector<plat::Sprite*> greyText;
  std::vector<plat::SceneObject*> shopPanel;
  int bunnyPrice = 0;
  int powerUpPrice = 0;
  // Per power-up, the owned count ("x3"); shown at creation and after each purchase.
  std::vector<plat::UIText*> powerUpCount;
  // Per power-up, its price tag: it shakes when a purchase is refused.
  std::vector<plat::SceneObject*> powerUpPriceTag;
  // The shop's own carrot total (the one opened over a run; the main menu's
  // shop shows the menu's).
  plat::UIText* carrotTotal = nullptr;

  static void Reflect(plat::ClassBuilder<Shop>& c);
  void OnCreate() override;
  // Counts may have changed since it was last open (spent in a run).
  void OnEnable() override;

  void SelectBtn(int optionType);
  void BuyBunny(int bunnyType);
  void BuyPowerups(int powerupsType);

  // Prices by skin and by power-up, in the order of SaveKeys' tables; the
  // operations' range checks come from these sizes.
  static constexpr std::array<int, SaveKeys::kBunnyCount> kBunnyPrices = {0, 1000, 2000, 3000, 4000};
  static constexpr std::array<int, SaveKeys::kPowerUps.size()> kPowerUpPrices = {600, 200, 100, 300};
  // The most of one power-up a player may hold: two digits on the HUD's
  // badge, and more than a player spends between visits to the shop.
  static constexpr int kMaxOwned = 99;

 private:
  // Too few carrots: the price shakes and a toast says how many are missing.
  static void Refuse(plat::SceneObject* priceTag, int price);
  void ShowCarrotTotal();
  void RefreshBunnies();
  void RefreshPowerUpCounts();
};
