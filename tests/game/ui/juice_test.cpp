#include <gtest/gtest.h>

#include <string>

#include "game/data/Assist.h"
#include "game/data/RunState.h"
#include "game/ui/Juice.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/ui/UIText.h"
#include "tests/support/GameplayApp.h"

namespace {

// The shipped gameplay scene, its start countdown over.
class JuiceTest : public mdtest::GameplayTest {
 protected:
  void SetUp() override {
    Options o;
    o.assets = MD_SOURCE_ASSETS;
    Open(o);
    Seconds(2.2f);
  }
  void TearDown() override {
    Juice::SetOn(true);
    Assist::SetReducedMotion(false);
  }
  plat::UIText* Text(const std::string& path) {
    plat::SceneObject* o = Find(path);
    return o ? o->Get<plat::UIText>() : nullptr;
  }
};

// What the finish writes into the result panel counts up to it; with the
// small joys off it stands there at once.
TEST_F(JuiceTest, TheResultPanelCountsUp) {
  struct Case {
    const char* path;
    const char* value;
  };
  const Case cases[] = {{"Canvas/FinishGame/Score/Value", "270"}, {"Canvas/FinishGame/Score/Time", "01:05.67"}};
  Find("Canvas/FinishGame")->SetActive(true);
  for (const Case& c : cases) {
    plat::UIText* t = Text(c.path);
    ASSERT_NE(t, nullptr) << c.path;
    Juice::SetOn(true);
    t->SetText(c.value);
    Seconds(0.3f);
    EXPECT_NE(t->text, c.value) << c.path << ": still counting";
    EXPECT_NE(t->text, std::string(c.value).find(':') != std::string::npos ? "00:00.00" : "0") << c.path;
    Seconds(0.6f);
    EXPECT_EQ(t->text, c.value) << c.path;
    Juice::SetOn(false);
    t->SetText("12");
    Seconds(0.1f);
    EXPECT_EQ(t->text, "12") << c.path << ": off, at once";
    Juice::SetOn(true);
    Assist::SetReducedMotion(true);
    t->SetText("34");
    Seconds(0.1f);
    EXPECT_EQ(t->text, "34") << c.path << ": reduced motion, at once";
    Assist::SetReducedMotion(false);
  }
}

// A death stops the run for a blink, then it goes on; a pause meanwhile keeps
// time stopped.
TEST_F(JuiceTest, ADeathStopsTheRunForABlink) {
  RunState::isDie = true;
  app->Step();
  EXPECT_EQ(plat::Time::timeScale(), 0);
  Seconds(0.1f);
  EXPECT_EQ(plat::Time::timeScale(), 1);

  RunState::isDie = false;
  app->Step();
  RunState::isDie = true;
  app->Step();
  gm->PauseGame();  // the window lost the focus
  Seconds(0.1f);
  EXPECT_EQ(plat::Time::timeScale(), 0);
  EXPECT_TRUE(Active("GameManager/PausePanel"));
}

}  // namespace
