/*
 * Checks two pieces of HUD behaviour through the captured log and the active state of scene
 * objects. The win banner must pop in once per showing, stop time and reveal only its own buttons,
 * then reset when its panel is hidden. The settings button must flip its state on each press,
 * while the option panel follows only on a second call.
 */
#include <gtest/gtest.h>

#include "game/ui/GameSetting.h"
#include "platform/anim/Animator.h"
#include "platform/scene/SceneObject.h"
#include "tests/support/GameplayApp.h"

namespace {

using mdtest::GameplayTest;
using plat::Vec3;

class ResultBannerTest : public GameplayTest {
 protected:
  // What the finish code does: hide both button groups, show the panel and the banner.
  void ShowWin() {
    hud->winGameButtons->SetActive(false);
    hud->looseGameButtons->SetActive(false);
    hud->finishGame->SetActive(true);
    hud->winGame->SetActive(true);
  }
  static constexpr const char* kSettled = "111111111111";
};

// The log is kept across both showings, so the settled line is counted cumulatively: 0 then 1 in
// the first, 1 then 2 in the second.
TEST_F(ResultBannerTest, PopsInOncePerShowingThenStopsTime) {
  Open(0, 1);
  for (int showing = 1; showing <= 2; ++showing) {
    ShowWin();
    Seconds(0.5f);
    const Vec3 half = hud->winGame->localScale();
    EXPECT_GT(half.x, 0) << showing;
    EXPECT_FALSE(Active("Canvas/Finish/WinButtons")) << showing;
    EXPECT_EQ(CountLog(kSettled), showing - 1);
    Seconds(0.6f);
    EXPECT_EQ(hud->winGame->localScale(), Vec3(1, 1, 0)) << showing;
    EXPECT_EQ(CountLog(kSettled), showing) << "popped in once";
    EXPECT_EQ(plat::Time::timeScale(), 0);
    EXPECT_TRUE(Active("Canvas/Finish/WinButtons"));
    EXPECT_FALSE(Active("Canvas/Finish/LoseButtons"));
    // Two more seconds on stopped time must not add another settled line.
    Seconds(2);
    EXPECT_EQ(CountLog(kSettled), showing);

    // Hiding the panel shrinks the banner and hides its buttons for the next showing.
    hud->finishGame->SetActive(false);
    EXPECT_EQ(hud->winGame->localScale(), Vec3(0, 0, 0));
    EXPECT_FALSE(hud->winGameButtons->activeSelf());
    // The settled banner left time at 0, so the second showing needs it running again.
    plat::Time::SetTimeScale(1);  // a banner button restarts the game
  }
}

TEST_F(ResultBannerTest, SettingsToggleBothWays) {
  Open(0, 1);
  GameSetting* setting = Find("Canvas/Setting")->Get<GameSetting>();
  ASSERT_NE(setting, nullptr);
  ASSERT_NE(setting->_anim, nullptr);
  plat::Log::ClearCapture();
  setting->ShowSettingOption();  // before any press: closed
  EXPECT_FALSE(Active("Canvas/SettingOption"));

  // The logged value is the one before the flip: the first press logs False and ends open.
  const struct { const char* log; bool open; const char* state; const char* optionLog; } presses[] = {
      {"SHOW False", true, "SettingBtn", "22222222"},
      {"SHOW True", false, "Setting1Btn", "3333333"},
  };
  for (auto p : presses) {
    // Cleared for each press because the whole log is compared below, order included.
    plat::Log::ClearCapture();
    setting->ShowSetting();
    EXPECT_EQ(setting->showSetiing, p.open);
    EXPECT_EQ(setting->_anim->currentState(), p.state);
    EXPECT_EQ(Active("Canvas/SettingOption"), !p.open) << "the panel waits for ShowSettingOption";
    setting->ShowSettingOption();
    EXPECT_EQ(plat::Log::Captured(), (std::vector<std::string>{p.log, "1111111", p.optionLog}));
    EXPECT_EQ(Active("Canvas/SettingOption"), p.open);
  }
}

}  // namespace
