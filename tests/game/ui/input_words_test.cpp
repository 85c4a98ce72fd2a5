#include <gtest/gtest.h>

#include <string>

#include "game/ui/SettingsPanel.h"
#include "platform/app/App.h"
#include "platform/input/InputDevice.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILayout.h"
#include "platform/ui/UIRoomy.h"
#include "platform/ui/UIText.h"

// Hints, key caps and the settings' key grid follow the input in hand: keys
// name the bound keys, touch the on-screen buttons (and shows no caps), a
// controller its buttons; a change of hands mid-game changes the words.
namespace {

using plat::InputDevice;
using plat::InputKind;

class InputWordsTest : public ::testing::Test {
 protected:
  void TearDown() override { InputDevice::Reset(InputKind::Keys); }

  std::unique_ptr<plat::App> Open(const char* scene) {
    auto app = std::make_unique<plat::App>(plat::AppOptions::Headless(MD_SOURCE_ASSETS));
    EXPECT_TRUE(app->LoadScene(scene));
    app->StepFrames(2);
    return app;
  }
  static std::string Text(plat::App& app, const std::string& path) {
    plat::SceneObject* o = app.world().FindPath(path);
    auto* t = o ? o->Get<plat::UIText>() : nullptr;
    return t ? t->text : "<no " + path + ">";
  }
  static bool Drawn(plat::App& app, const std::string& path) {
    plat::SceneObject* o = app.world().FindPath(path);
    auto* img = o ? o->Get<plat::UIImage>() : nullptr;
    auto* t = o ? o->Get<plat::UIText>() : nullptr;
    return o && o->activeInHierarchy() && ((img && img->enabled()) || (t && t->enabled()));
  }
};

TEST_F(InputWordsTest, HintsAndCapsFollowTheInputInHand) {
  struct Case {
    InputKind kind;
    const char* title;
    const char* sprintCap;  // null: no cap shown
    const char* helpRun;
  } cases[] = {
      {InputKind::Keys, "Tap play, or press D to sprint and A to jump in a run", "D",
       "Press D or hold the\ngreen button to start\nand to run faster."},
      {InputKind::Touch, "Tap play, then hold the green button to run and tap the blue one to jump", nullptr,
       "Hold the green button\nto start and to run\nfaster."},
      {InputKind::Pad, "Tap play, or press RB to sprint and A to jump in a run", "RB",
       "Press RB or hold the\ngreen button to start\nand to run faster."},
  };
  auto menu = Open("Mainmenu");
  for (const Case& c : cases) {
    InputDevice::Used(c.kind);
    menu->StepFrames(1);
    EXPECT_EQ(Text(*menu, "Canvas/Title/Hint"), c.title);
  }
  menu.reset();
  auto run = Open("Gameplay");
  run->world().FindPath("GameManager/Help")->SetActive(true);
  // Switched back and forth in one run: each change of hands redraws.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(int(c.kind));
      InputDevice::Used(c.kind);
      run->StepFrames(1);
      EXPECT_EQ(Drawn(*run, "Canvas/SprintButton/Key"), c.sprintCap != nullptr);
      EXPECT_EQ(Drawn(*run, "Canvas/SprintButton/Key/Legend"), c.sprintCap != nullptr);
      EXPECT_EQ(Drawn(*run, "GameManager/Help/Panel/Col0/KeyD"), c.sprintCap != nullptr);
      if (c.sprintCap) {
        EXPECT_EQ(Text(*run, "Canvas/SprintButton/Key/Legend"), c.sprintCap);
      }
      EXPECT_EQ(Text(*run, "GameManager/Help/Panel/Col0/Text"), c.helpRun);
      EXPECT_TRUE(Drawn(*run, "Canvas/SprintButton/Art")) << "the button itself stays";
    }
  }
}

// A phone's page starts with touch and no keyboard: the key grid of the
// settings (and its reset and hint) stays away until a key is pressed.
TEST_F(InputWordsTest, KeyBindingsShowOnceAKeyboardIsUsed) {
  InputDevice::Reset(InputKind::Touch);
  auto menu = Open("Mainmenu");
  plat::SceneObject* settings = menu->world().FindPath("Settings");
  ASSERT_NE(settings, nullptr);
  settings->CallOperation("Open");
  menu->StepFrames(2);
  EXPECT_TRUE(menu->world().FindPath("Settings/Panel")->activeInHierarchy());
  for (const char* path : {"Settings/Panel/KeyGrid/Keys0", "Settings/Panel/KeyGrid/Keys5", "Settings/Panel/KeyGrid/ResetKeys", "Settings/Panel/KeyGrid/Hint"})
    EXPECT_FALSE(menu->world().FindPath(path)->activeInHierarchy()) << path;
  EXPECT_TRUE(menu->world().FindPath("Settings/Panel/Music")->activeInHierarchy());
  InputDevice::Used(InputKind::Keys);
  menu->StepFrames(1);
  for (const char* path : {"Settings/Panel/KeyGrid/Keys0", "Settings/Panel/KeyGrid/Keys5", "Settings/Panel/KeyGrid/ResetKeys", "Settings/Panel/KeyGrid/Hint"})
    EXPECT_TRUE(menu->world().FindPath(path)->activeInHierarchy()) << path;
  // A keyboard once used stays known when the fingers come back.
  InputDevice::Used(InputKind::Touch);
  menu->StepFrames(1);
  EXPECT_TRUE(menu->world().FindPath("Settings/Panel/KeyGrid/Keys0")->activeInHierarchy());
}

// In the roomy layout (a phone, larger text) the key grid is a page of its
// own: the first page's "Keys" button opens it once a keyboard was used, the
// back key and its back button return to the first page, and a layout that
// changes while the panel is open moves the grid at once.
TEST_F(InputWordsTest, TheRoomyLayoutGivesTheKeysAPageOfTheirOwn) {
  InputDevice::Reset(InputKind::Touch);
  plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS);
  o.roomy = true;
  plat::App menu(o);
  ASSERT_TRUE(menu.LoadScene("Mainmenu"));
  menu.StepFrames(2);
  plat::SceneObject* settings = menu.world().FindPath("Settings");
  plat::SceneObject* grid = menu.world().FindPath("Settings/Panel/KeyGrid");
  plat::SceneObject* keysButton = menu.world().FindPath("Settings/Panel/KeysButton");
  ASSERT_TRUE(settings && grid && keysButton);
  auto shown = [](plat::SceneObject* s) { return s->activeInHierarchy() && plat::ui::InLayout(s); };
  settings->CallOperation("Open");
  menu.StepFrames(1);
  EXPECT_FALSE(shown(grid));
  EXPECT_FALSE(shown(keysButton)) << "no keyboard yet";
  InputDevice::Used(InputKind::Keys);
  menu.StepFrames(1);
  EXPECT_TRUE(shown(keysButton));
  EXPECT_FALSE(shown(grid)) << "the grid waits for its page";
  settings->CallOperation("OpenKeys");
  menu.StepFrames(1);
  EXPECT_TRUE(shown(grid));
  EXPECT_TRUE(shown(menu.world().FindPath("Settings/Panel/KeyGrid/Back")));
  EXPECT_TRUE(SettingsPanel::BackKey());
  menu.StepFrames(1);
  EXPECT_FALSE(shown(grid));
  EXPECT_TRUE(menu.world().FindPath("Settings/Panel")->activeInHierarchy()) << "back to the first page, not out";
  // Larger text switched off on a desktop: the default layout has the grid on the first page.
  plat::Roomy::Lock(0);
  menu.StepFrames(1);
  EXPECT_TRUE(shown(grid));
  EXPECT_FALSE(shown(keysButton));
  EXPECT_FALSE(shown(menu.world().FindPath("Settings/Panel/KeyGrid/Back")));
  plat::Roomy::Lock(-1);
}

}  // namespace
