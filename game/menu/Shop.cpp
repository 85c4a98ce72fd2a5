/*
 * Sells bunny skins and power-ups for carrots and lets an owned skin be worn. The store holds the
 * carrots, the ownership flags, the worn skin and the counts, so the screen is redrawn from it
 * after a change and not from members. A purchase first checks what the player can afford, to
 * explain a refusal, then pays and grants the goods in one transaction. The scene-bound lists run
 * in parallel, indexed by tab, skin or power-up.
 */
#include "game/menu/Shop.h"

#include <cstdint>
#include <string>

#include "game/data/SaveKeys.h"
#include "game/menu/Menu1.h"
#include "game/ui/Juice.h"
#include "game/ui/Shake.h"
#include "game/ui/UIManager.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Sprite.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"

using plat::Prefs;

namespace {
void Show(plat::SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}
void Look(plat::UIImage* image, plat::Sprite* s) {
  if (image) image->SetSprite(s);
}
// Gives null past the end of a list, which Show and Look ignore, so a list bound shorter than its
// neighbours costs only its own visuals.
template <class T> T* At(const std::vector<T*>& v, size_t i) { return i < v.size() ? v[i] : nullptr; }

}  // namespace

// The carrot totals on screen, read back from the store.
void Shop::ShowCarrotTotal() {
  const std::string total = std::to_string(Prefs::GetInt(SaveKeys::kCarrot));
  if (Menu1* m = Menu1::_mainmenu; m && m->totalCarrot) m->totalCarrot->SetText(total);
  if (carrotTotal) carrotTotal->SetText(total);
}

void Shop::Reflect(plat::ClassBuilder<Shop>& c) {
  c.Field("isButtonZoom", &Shop::isButtonZoom)
      .Field("optionBtn", &Shop::optionBtn)
      .Field("optionText", &Shop::optionText)
      .Field("buyBtn", &Shop::buyBtn)
      .Field("price", &Shop::price)
      .Field("selectStatus", &Shop::selectStatus)
      .Field("selected", &Shop::selected)
      .Field("select", &Shop::select)
      .Field("selectText", &Shop::selectText)
      .Field("selectedText", &Shop::selectedText)
      .Field("whiteImg", &Shop::whiteImg)
      .Field("greyImg", &Shop::greyImg)
      .Field("whiteText", &Shop::whiteText)
      .Field("greyText", &Shop::greyText)
      .Field("shopPanel", &Shop::shopPanel)
      .Field("bunnyPrice", &Shop::bunnyPrice)
      .Field("powerUpPrice", &Shop::powerUpPrice)
      .Field("powerUpCount", &Shop::powerUpCount)
      .Field("powerUpPriceTag", &Shop::powerUpPriceTag)
      .Field("carrotTotal", &Shop::carrotTotal)
      .Op("SelectBtn", &Shop::SelectBtn)
      .Op("BuyBunny", &Shop::BuyBunny)
      .Op("BuyPowerups", &Shop::BuyPowerups);
}

void Shop::OnCreate() {
  // Skin 0 must be marked owned before RefreshBunnies reads the flags, or its price tag would stay
  // up.
  Prefs::SetInt(SaveKeys::BunnyKey(0), 1);
  RefreshBunnies();
  RefreshPowerUpCounts();
}

void Shop::OnEnable() {
  RefreshPowerUpCounts();
  ShowCarrotTotal();
}

void Shop::Refuse(plat::SceneObject* priceTag, int price) {
  // In 64 bits: another tool may have left the total at any int.
  const int64_t missing = int64_t(price) - Prefs::GetInt(SaveKeys::kCarrot);
  Shake::Start(priceTag);
  // Holding 999 against a price of 1000 leaves 1 missing and picks the singular text; holding 400
  // leaves 600 and picks the plural.
  plat::Toast::Show(
      plat::Message(missing == 1 ? plat::N_("{0} more carrot needed") : plat::N_("{0} more carrots needed")).Number(missing),
      plat::Toast::kShort);
}

// Touches owned skins only; the others keep the look they already have. Each owned row is first
// set to the selectable look and then overwritten if it is the worn one, which is how the skin
// worn before loses its mark.
void Shop::RefreshBunnies() {
  for (size_t i = 0; i < buyBtn.size(); ++i) {
    if (Prefs::GetInt(SaveKeys::BunnyKey(int(i))) != 1) continue;
    Show(At(price, i), false);
    plat::UIImage* status = At(selectStatus, i);
    if (status) Show(status->object(), true);
    Look(status, selectText);
    Look(buyBtn[i], select);
    if (Prefs::GetInt(SaveKeys::kBunny) == int(i)) {
      Look(buyBtn[i], selected);
      Look(status, selectedText);
    }
  }
}

void Shop::RefreshPowerUpCounts() {
  // Stops at the shorter of the labels and the key table, so neither is read past its end.
  for (size_t i = 0; i < powerUpCount.size() && i < SaveKeys::kPowerUps.size(); ++i)
    if (powerUpCount[i]) powerUpCount[i]->SetText("x" + UIManager::CountText(Prefs::GetInt(SaveKeys::kPowerUps[i])));
}

// Lights one tab and shows its panel while greying and hiding the rest; an index that matches no
// tab leaves them all grey and hidden.
void Shop::SelectBtn(int optionType) {
  for (size_t i = 0; i < optionBtn.size(); ++i) {
    const bool active = int(i) == optionType;
    Look(At(optionText, i), At(active ? whiteText : greyText, i));
    Look(optionBtn[i], active ? whiteImg : greyImg);
    Show(At(shopPanel, i), active);
  }
}

// One button serves two steps: a tap on an unowned skin buys it without putting it on, and a later
// tap, finding the flag at 1, wears it.
void Shop::BuyBunny(int bunnyType) {
  if (bunnyType < 0 || size_t(bunnyType) >= kBunnyPrices.size()) return;
  bunnyPrice = kBunnyPrices[size_t(bunnyType)];
  const int owned = Prefs::GetInt(SaveKeys::BunnyKey(bunnyType));
  if (owned == 0) {
    if (Prefs::GetInt(SaveKeys::kCarrot) < bunnyPrice) {
      Refuse(At(price, size_t(bunnyType)), bunnyPrice);
      return;
    }
    // One transaction: another instance may be spending the same carrots.
    const bool bought = Prefs::Atomically([&] {
      // Ownership is read again before TakeInt runs, so a skin bought by another instance since
      // the first check is not paid for twice.
      if (Prefs::GetInt(SaveKeys::BunnyKey(bunnyType)) != 0 || !Prefs::TakeInt(SaveKeys::kCarrot, bunnyPrice)) return false;
      Prefs::SetInt(SaveKeys::BunnyKey(bunnyType), 1);
      return true;
    });
    if (!bought) return;
    ShowCarrotTotal();
    Show(At(price, size_t(bunnyType)), false);
    plat::UIImage* status = At(selectStatus, size_t(bunnyType));
    if (status) Show(status->object(), true);
    Look(status, selectText);
  } else if (owned == 1) {
    // Stored before the refresh, which reads this key to decide which row is the worn one.
    Prefs::SetInt(SaveKeys::kBunny, bunnyType);
    RefreshBunnies();
  }
}

void Shop::BuyPowerups(int powerupsType) {
  if (powerupsType < 0 || size_t(powerupsType) >= kPowerUpPrices.size()) return;
  powerUpPrice = kPowerUpPrices[size_t(powerupsType)];
  const char* key = SaveKeys::kPowerUps[size_t(powerupsType)];
  // The limit is tested before the price, so a player holding 99 hears about the limit even when
  // short of carrots too.
  if (Prefs::GetInt(key) >= kMaxOwned) {
    Shake::Start(At(powerUpPriceTag, size_t(powerupsType)));
    plat::Toast::Show(plat::Message(plat::N_("{0} is the most you can hold of one power-up")).Number(kMaxOwned),
                      plat::Toast::kShort);
    return;
  }
  if (Prefs::GetInt(SaveKeys::kCarrot) < powerUpPrice) {
    Refuse(At(powerUpPriceTag, size_t(powerupsType)), powerUpPrice);
    return;
  }
  const bool bought = Prefs::Atomically([&] {
    if (Prefs::GetInt(key) >= kMaxOwned) return false;  // another instance filled it meanwhile
    // Carrots are taken before the count goes up, so a failed payment grants nothing.
    if (!Prefs::TakeInt(SaveKeys::kCarrot, powerUpPrice)) return false;
    Prefs::AddInt(key, 1);
    return true;
  });
  if (!bought) return;
  ShowCarrotTotal();
  RefreshPowerUpCounts();
  // The new count pops out of its card.
  if (plat::UIText* count = At(powerUpCount, size_t(powerupsType))) Pop::Start(count->object(), 1.7f);
  Pop::Start(At(powerUpPriceTag, size_t(powerupsType)), 1.2f);
}

PLAT_REGISTER(Shop);
