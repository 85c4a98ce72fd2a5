/*
 * Checks buying, wearing and tab switching in the menu's shop by calling the shop's methods
 * directly and comparing three things: stored preferences, shown sprites and texts, and the toast.
 * Each test starts with Open, which seeds the store, boots a new app and finds the live shop.
 * SkinLook then reduces the widgets of one skin to a single state, so tests can compare a whole
 * row of skins at once. Stored values and the display are checked separately, because a purchase
 * changes the store at once while a skin's button keeps its old sprite.
 */
#include <gtest/gtest.h>

#include "game/menu/Menu1.h"
#include "game/menu/Shop.h"
#include "game/ui/Shake.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"
#include "tests/support/TestApp.h"

namespace {

// The shop panel of the shipped main menu, opened from the level selector.
class ShopTest : public ::testing::Test {
 public:
  // Bought: owned since this shop was made, the button not yet redrawn.
  enum class Look { NotOwned, Bought, Owned, Worn };

 protected:
  void Open(std::vector<std::pair<std::string, int>> presets = {}) {
    app.reset();  // one app at a time
    app = mdtest::MakeApp(MD_SOURCE_ASSETS);
    // Seeded before Boot, so the menu and the shop already find these values when they first read
    // the store.
    for (auto& [k, v] : presets) app->prefs().Write(k, v);
    ASSERT_TRUE(app->Boot());
    app->StepFrames(2);
    menu = Menu1::_mainmenu;
    ASSERT_NE(menu, nullptr);
    // Fails only if bunny0 is stored although the test didn't preset it, which would mean the shop
    // had set itself up before being shown.
    EXPECT_FALSE(app->prefs().Has("bunny0") && !HasPreset(presets, "bunny0")) << "the shop is made when first shown";
    menu->Shop(0);
    app->Step();
    shop = plat::FindFirst<Shop>();
    ASSERT_NE(shop, nullptr);
    // Looks and SkinLook index five skins without a bounds check of their own, so the count is
    // settled here.
    ASSERT_EQ(shop->buyBtn.size(), 5u);
    // Looks are told apart by sprite pointer, which relies on the library returning the same
    // object that the scene's buttons hold.
    notOwnedLook = plat::AssetLibrary::Get().Load<plat::Sprite>("shop/btn_buy");
    ASSERT_NE(notOwnedLook, nullptr);
  }
  static bool HasPreset(const std::vector<std::pair<std::string, int>>& p, const std::string& k) {
    for (auto& e : p)
      if (e.first == k) return true;
    return false;
  }
  int Pref(const std::string& k) { return app->prefs().Read(k); }
  // The text on screen, not the stored count; the two can differ until a purchase refreshes the
  // text.
  std::string Total() { return menu->totalCarrot->text; }

  // Reads four widgets together: price tag, status image, button sprite and status sprite. Bought
  // and Owned differ only in the button sprite. Any other combination is reported as a failure,
  // and NotOwned is returned merely so the test can go on.
  Look SkinLook(int n) {
    plat::UIImage* b = shop->buyBtn[n];
    plat::UIImage* s = shop->selectStatus[n];
    const bool priceShown = shop->price[n]->activeSelf();
    const bool statusShown = s->object()->activeSelf();
    if (priceShown && !statusShown && b->sprite() == notOwnedLook) return Look::NotOwned;
    if (!priceShown && statusShown && b->sprite() == notOwnedLook && s->sprite() == shop->selectText) return Look::Bought;
    if (!priceShown && statusShown && b->sprite() == shop->select && s->sprite() == shop->selectText) return Look::Owned;
    if (!priceShown && statusShown && b->sprite() == shop->selected && s->sprite() == shop->selectedText) return Look::Worn;
    ADD_FAILURE() << "skin " << n << " shows a mixed look";
    return Look::NotOwned;
  }
  std::vector<Look> Looks() {
    std::vector<Look> v;
    for (int n = 0; n < 5; ++n) v.push_back(SkinLook(n));
    return v;
  }

  // Open sets all of these afresh for each new app, so pointers taken from them shouldn't be kept
  // across a second Open.
  std::unique_ptr<plat::App> app;
  Menu1* menu = nullptr;
  Shop* shop = nullptr;
  plat::Sprite* notOwnedLook = nullptr;
};

using L = ShopTest::Look;

TEST_F(ShopTest, FreshShopOwnsAndWearsTheFirstSkinOnly) {
  Open();
  EXPECT_EQ(Pref("bunny0"), 1);
  EXPECT_FALSE(app->prefs().Has("bunny"));
  EXPECT_EQ(Looks(), (std::vector<L>{L::Worn, L::NotOwned, L::NotOwned, L::NotOwned, L::NotOwned}));
  ASSERT_EQ(shop->powerUpCount.size(), 4u);
  for (plat::UIText* t : shop->powerUpCount) EXPECT_EQ(t->text, "x0");
  // The scene opens on the skins tab.
  EXPECT_TRUE(shop->shopPanel[0]->activeSelf());
  EXPECT_FALSE(shop->shopPanel[1]->activeSelf());
}

// Only a stored 1 counts as owned, so bunny3 with 2 looks unowned. Skin 0 isn't preset, yet shows
// as Owned: the shop grants it, and the worn mark is on skin 4.
TEST_F(ShopTest, StoredSkinsShowTheirLooksWhenTheShopIsMade) {
  Open({{"bunny2", 1}, {"bunny4", 1}, {"bunny", 4}, {"bunny3", 2}});
  EXPECT_EQ(Looks(), (std::vector<L>{L::Owned, L::NotOwned, L::Owned, L::NotOwned, L::Worn}));
}

TEST_F(ShopTest, BuyingWithExactlyThePriceLeavesNothing) {
  struct Case {
    bool skin;
    int index;
    int price;
    const char* key;
  };
  const Case cases[] = {
      {true, 1, 1000, "bunny1"},        {true, 3, 3000, "bunny3"},      {true, 4, 4000, "bunny4"},
      {false, 0, 600, "itemRespawn"},   {false, 1, 200, "itemFlash"},   {false, 2, 100, "itemMagnet"},
      {false, 3, 300, "itemCheckPoint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The four magnets make that case count from 4 to 5 and show "x5", while the other keys go
    // from 0 to 1.
    Open({{"carrot", c.price}, {"itemMagnet", 4}});
    const int before = Pref(c.key);
    if (c.skin) shop->BuyBunny(c.index);
    else shop->BuyPowerups(c.index);
    EXPECT_EQ(Pref("carrot"), 0);
    EXPECT_EQ(Total(), "0") << "the menu's total follows at once";
    EXPECT_EQ(Pref(c.key), before + 1);
    if (c.skin) {
      EXPECT_EQ(shop->bunnyPrice, c.price);
      EXPECT_EQ(Pref("bunny"), 0) << "bought, not worn";
      EXPECT_EQ(SkinLook(c.index), L::Bought);
      EXPECT_EQ(SkinLook(0), L::Worn);
    } else {
      EXPECT_EQ(shop->powerUpPrice, c.price);
      EXPECT_EQ(shop->powerUpCount[c.index]->text, "x" + std::to_string(before + 1));
    }
  }
}

// A power-up holds at most 99: the 100th is refused with the reason, and a
// count another tool wrote past it shows as "99+" on its card.
TEST_F(ShopTest, APowerUpStopsAtNinetyNine) {
  // One magnet costs 100, so the first purchase leaves 900 of the 1000 carrots, and the refused
  // second one must leave that 900 alone.
  Open({{"carrot", 1000}, {"itemMagnet", 98}, {"itemFlash", 2147483647}});
  shop->BuyPowerups(2);
  EXPECT_EQ(Pref("itemMagnet"), 99);
  EXPECT_EQ(shop->powerUpCount[2]->text, "x99");
  shop->BuyPowerups(2);
  EXPECT_EQ(Pref("itemMagnet"), 99);
  EXPECT_EQ(Pref("carrot"), 900) << "nothing taken for the refused one";
  EXPECT_EQ(plat::Toast::current(), "99 is the most you can hold of one power-up");
  EXPECT_EQ(shop->powerUpCount[1]->text, "x99+");
}

// A refused purchase changes nothing stored; it shakes the price it was
// refused for and says how many carrots are missing.
TEST_F(ShopTest, TooFewCarrotsAreRefusedWithTheMissingCount) {
  struct Case {
    bool skin;
    int index;
    int carrots;
    const char* says;
  };
  // The missing count is price minus carrots: 1000 - 999 = 1, in the singular, and 4000 - 2500 =
  // 1500, in the plural.
  const Case cases[] = {{true, 1, 999, "1 more carrot needed"},
                        {true, 4, 2500, "1500 more carrots needed"},
                        {false, 2, 99, "1 more carrot needed"},
                        {false, 0, 150, "450 more carrots needed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.skin ? "skin " : "power-up ") << c.index);
    Open({{"carrot", 5}});
    // Carrots earned elsewhere since the menu showed its total: only a
    // purchase may refresh the text.
    app->prefs().Write("carrot", c.carrots);
    if (!c.skin) shop->SelectBtn(1);  // the player sees the card refused
    const auto looks = Looks();
    if (c.skin) shop->BuyBunny(c.index);
    else shop->BuyPowerups(c.index);
    EXPECT_EQ(Pref("carrot"), c.carrots);
    EXPECT_EQ(Total(), "5");
    EXPECT_EQ(Looks(), looks);
    EXPECT_FALSE(app->prefs().Has("bunny1") || app->prefs().Has("bunny4") || app->prefs().Has("itemMagnet") ||
                 app->prefs().Has("itemRespawn"));
    EXPECT_FALSE(app->prefs().Has("bunny"));

    EXPECT_EQ(plat::Toast::current(), c.says);
    plat::SceneObject* tag = c.skin ? shop->price[size_t(c.index)] : shop->powerUpPriceTag[size_t(c.index)];
    ASSERT_NE(tag, nullptr);
    auto* shake = tag->Get<Shake>();
    ASSERT_NE(shake, nullptr) << "the refused price shakes";
    // Taken before any frame runs after the refusal, so it is the resting position that the shake
    // must return to.
    const plat::Vec3 home = tag->localPosition();
    app->StepFrames(2);
    EXPECT_TRUE(shake->running());
    EXPECT_NE(tag->localPosition().x, home.x);
    app->StepFrames(30);
    EXPECT_FALSE(shake->running());
    EXPECT_EQ(tag->localPosition().x, home.x) << "it comes to rest where it was";
  }
}

TEST_F(ShopTest, OutOfRangeIndicesAndOddSkinValuesDoNothing) {
  // Plenty of carrots, so a refusal here can't come from the price.
  Open({{"carrot", 100000}, {"bunny3", 2}});
  const auto looks = Looks();
  // Skins run from 0 to 4 and power-ups from 0 to 3, so 5 and 4 are the first indices past the
  // end.
  for (int i : {5, -1, 100}) shop->BuyBunny(i);
  for (int i : {4, -1}) shop->BuyPowerups(i);
  shop->BuyBunny(3);  // neither owned nor buyable
  EXPECT_EQ(Pref("carrot"), 100000);
  EXPECT_EQ(Pref("bunny3"), 2);
  EXPECT_FALSE(app->prefs().Has("bunny"));
  EXPECT_EQ(Looks(), looks);
  EXPECT_EQ(shop->powerUpPrice, 0);
  EXPECT_EQ(Total(), "100000");
}

TEST_F(ShopTest, ChoosingAnOwnedSkinMovesTheWornLook) {
  Open({{"carrot", 1000}});
  shop->BuyBunny(1);
  EXPECT_EQ(Pref("carrot"), 0);
  EXPECT_EQ(Pref("bunny1"), 1);
  EXPECT_EQ(Pref("bunny"), 0);
  EXPECT_EQ(Looks(), (std::vector<L>{L::Worn, L::Bought, L::NotOwned, L::NotOwned, L::NotOwned}));

  // The same call wears a skin once it is owned. Wearing also redraws the button, so skin 1 goes
  // from Bought to Worn and later to Owned, never back to Bought.
  shop->BuyBunny(1);
  EXPECT_EQ(Pref("bunny"), 1);
  EXPECT_EQ(Pref("carrot"), 0) << "choosing costs nothing";
  EXPECT_EQ(Looks(), (std::vector<L>{L::Owned, L::Worn, L::NotOwned, L::NotOwned, L::NotOwned}));

  shop->BuyBunny(0);
  EXPECT_EQ(Pref("bunny"), 0);
  EXPECT_EQ(Looks(), (std::vector<L>{L::Worn, L::Owned, L::NotOwned, L::NotOwned, L::NotOwned}));
}

TEST_F(ShopTest, TabsSwitchLooksAndPanels) {
  Open();
  auto check = [&](int active) {
    for (int i = 0; i < 2; ++i) {
      const bool on = i == active;
      EXPECT_EQ(shop->optionBtn[i]->sprite(), on ? shop->whiteImg : shop->greyImg) << i;
      EXPECT_EQ(shop->optionText[i]->sprite(), on ? shop->whiteText[i] : shop->greyText[i]) << i;
      EXPECT_EQ(shop->shopPanel[i]->activeSelf(), on) << i;
    }
  };
  shop->SelectBtn(1);
  check(1);
  shop->SelectBtn(0);
  check(0);
  shop->SelectBtn(2);
  // No tab matches -1, so an unknown index is expected to leave both tabs grey and both panels
  // hidden.
  check(-1);
}

}  // namespace
