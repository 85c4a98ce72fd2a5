/*
 * Drives the menu of the booted game through its own operations and the Escape key, then checks
 * which panel is up, where the background stands and whether the banner shows. The fixture boots
 * the app anew for each test and takes the menu from its static pointer. Panel changes that move
 * the background need frames stepped before the next panel is expected. The lock test compares
 * drawn pixels instead of object state.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "game/menu/Menu1.h"
#include "game/services/AdsHandler.h"
#include "platform/ads/BannerView.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Painter.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UIText.h"
#include "tests/support/TestApp.h"

namespace {

using plat::Input;
using plat::Key;

class MenuPolishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = mdtest::MakeApp(MD_SOURCE_ASSETS);
    ASSERT_TRUE(app->Boot());
    app->StepFrames(3);
    menu = Menu1::_mainmenu;
    ASSERT_NE(menu, nullptr);
  }
  // Adding 0.5 before the cut to int rounds to the nearest frame: 1.1 s gives 66 steps even if the
  // float product falls just short of 66.
  void Seconds(float s) { app->StepFrames(int(s * 60 + 0.5f)); }
  // Press and release go into separate frames, so a second call counts as a new press.
  void Escape() {
    Input::QueueKey(Key::Escape, true);
    app->Step();
    Input::QueueKey(Key::Escape, false);
    app->Step();
  }
  bool Shown(plat::SceneObject* o) { return o && o->activeInHierarchy(); }
  // Which panel is up: 1 title, 2 level selector, 3 map selector, 4 shop, 0 none.
  int Panel() {
    int n = 0, which = 0;
    // With two panels shown, the last one listed is returned and the expectation below fails.
    for (auto [o, id] : {std::pair{menu->menu1, 1}, {menu->menu2, 2}, {menu->menu3, 3}, {menu->shop, 4}})
      if (Shown(o)) ++n, which = id;
    EXPECT_LE(n, 1) << "one panel at a time";
    return which;
  }
  void ToLevelSelector() {
    menu->StartGame();
    Seconds(1.1f);
  }

  std::unique_ptr<plat::App> app;
  Menu1* menu = nullptr;
};

TEST_F(MenuPolishTest, EscapeDoesNothingOnTheTitlePanel) {
  // Taken before the key press; the 1.2 s wait outlasts the 1.1 s other tests allow for a move, so
  // one started by mistake would show.
  const plat::Vec3 bg = menu->backGround->position();
  Escape();
  Seconds(1.2f);
  EXPECT_EQ(Panel(), 1);
  EXPECT_EQ(menu->backGround->position(), bg);
  EXPECT_FALSE(Shown(menu->totalCarrotHave));
}

TEST_F(MenuPolishTest, EscapeGoesBackOnePanelAtATime) {
  ToLevelSelector();
  menu->LevelSelect(0);
  menu->Shop(1);
  ASSERT_EQ(Panel(), 4);
  Escape();
  EXPECT_EQ(Panel(), 3) << "the shop returns where it was opened";
  // The first Escape closes the shop, 4 to 3, and the second leaves the map selector, 3 to 2.
  menu->Shop(1);
  Escape();
  Escape();
  EXPECT_EQ(Panel(), 2);
  EXPECT_TRUE(Shown(menu->totalCarrotHave));
  Seconds(1.1f);

  menu->Shop(0);
  Escape();
  EXPECT_EQ(Panel(), 2);

  // Cleared so that the banner line found below can only come from this Escape.
  plat::Log::ClearCapture();
  Escape();
  EXPECT_EQ(Panel(), 0) << "the background moves first";
  EXPECT_FALSE(Shown(menu->totalCarrotHave));
  EXPECT_TRUE(plat::Log::Contains("AdsHandler : hide BannerAd")) << "the back button's own operation runs";
  Escape();  // nothing is shown during the move: nothing to go back from
  Seconds(1.1f);
  EXPECT_EQ(Panel(), 1);
  EXPECT_NEAR(menu->backGround->position().y, 5.7f, 1e-4);
}

TEST_F(MenuPolishTest, LevelChoiceShowsTheBannerAndTheTitleHidesIt) {
  ToLevelSelector();
  AdsHandler* ads = AdsHandler::GetInstance();
  ASSERT_NE(ads, nullptr);
  ASSERT_TRUE(ads->banner);
  EXPECT_FALSE(ads->banner->isVisible());
  menu->LevelSelect(2);  // locked: the banner shows all the same
  app->Step();
  EXPECT_TRUE(ads->banner->isVisible());
  EXPECT_EQ(Panel(), 2);
  menu->Shop(0);
  menu->BackFromShop();
  EXPECT_TRUE(ads->banner->isVisible()) << "the shop leaves the banner alone";
  menu->BackFromMapSelector();
  EXPECT_FALSE(ads->banner->isVisible());
  EXPECT_FALSE(ads->isAdVisible);
}

// The pixels of a map button's square on a drawn frame.
std::vector<plat::Color> Square(plat::App& app, plat::SceneObject* o, const std::string& file) {
  // The process id keeps test processes running side by side from overwriting each other's frames.
  std::string path = testing::TempDir() + "/" + std::to_string(::getpid()) + "-" + file;
  EXPECT_TRUE(app.Screenshot(path));
  auto tex = plat::Texture::LoadFile(path);
  std::vector<plat::Color> px;
  auto c = app.ScreenPointOf(o);
  // Two empty results would compare as equal in Same, so the failure is recorded here.
  if (!tex || !c) {
    ADD_FAILURE() << "no frame";
    return px;
  }
  for (int y = int(c->y) - 80; y < int(c->y) + 80; ++y)
    for (int x = int(c->x) - 80; x < int(c->x) + 80; ++x) {
      plat::Color p;
      tex->ReadPixel(x, y, p);
      px.push_back(p);
    }
  std::filesystem::remove(path);
  return px;
}

// Compares red, green and blue exactly and leaves alpha out.
bool Same(const std::vector<plat::Color>& a, const std::vector<plat::Color>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
  return true;
}

TEST_F(MenuPolishTest, LockedMapShowsTheLockAloneNeverPartOfItsNumber) {
  ToLevelSelector();
  menu->LevelSelect(0);
  app->Step();
  // Map 0 is open (its number must show), 3 and 9 ("10") are locked.
  struct Case {
    int map;
    bool numberVisible;
  };
  for (Case c : {Case{0, true}, Case{3, false}, Case{9, false}}) {
    SCOPED_TRACE(c.map);
    plat::SceneObject* cell = menu->mapNumber[c.map]->object()->parent();
    // The cell is drawn with its number and again with the text blank: any differing pixel means
    // the number was visible.
    const auto withNumber = Square(*app, cell, "with.png");
    const std::string number = menu->mapNumber[c.map]->text;
    menu->mapNumber[c.map]->SetText("");
    const auto without = Square(*app, cell, "without.png");
    menu->mapNumber[c.map]->SetText(number);
    EXPECT_EQ(!Same(withNumber, without), c.numberVisible);
  }
}

}  // namespace
