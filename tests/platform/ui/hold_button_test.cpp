#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/input/Input.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/World.h"
#include "platform/ui/UIHoldButton.h"
#include "tests/support/TestApp.h"

namespace {

using plat::InputEvent;

std::vector<std::string> g_calls;

class HoldProbe : public plat::Behaviour {
 public:
  static void Reflect(plat::ClassBuilder<HoldProbe>& c) {
    c.Op("Down", &HoldProbe::Down).Op("Up", &HoldProbe::Up).Op("Tap", &HoldProbe::Tap).Op("Click", &HoldProbe::Click);
  }
  void Down() { g_calls.push_back("down"); }
  void Up() { g_calls.push_back("up"); }
  void Tap() { g_calls.push_back("tap"); }
  void Click() { g_calls.push_back("click"); }
};
PLAT_REGISTER(HoldProbe);

// Sprint (hold) at screen (260, 840), Jump (press only) at (1660, 840), a
// plain Pause button at (960, 840); see tests/data/play/make_fixture.py.
class HoldButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    app = mdtest::MakeApp(std::string(MD_TEST_DATA) + "/play");
    ASSERT_TRUE(app->LoadScene("Controls"));
    app->Step();
  }
  void Pointer(InputEvent::Type t, float x, int id) {
    plat::Input::QueuePointer(t, x, 840, id);
    app->Step();
  }
  void Down(float x, int id) { Pointer(InputEvent::Type::PointerDown, x, id); }
  void Up(float x, int id) { Pointer(InputEvent::Type::PointerUp, x, id); }
  plat::UIHoldButton* Hold(const std::string& path) {
    return app->world().FindPath(path)->Get<plat::UIHoldButton>();
  }
  std::unique_ptr<plat::App> app;
};

TEST_F(HoldButtonTest, TwoFingersHoldOneAndTapTheOther) {
  Down(260, 1);  // thumb on sprint
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down"}));
  EXPECT_TRUE(Hold("Canvas/Sprint")->pressed());
  Down(1660, 2);  // the other thumb taps jump while sprint stays held
  Up(1660, 2);
  Down(1660, 2);
  Up(1660, 2);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down", "tap", "tap"}));
  EXPECT_TRUE(Hold("Canvas/Sprint")->pressed());
  // The sprint thumb slid off before lifting: still its release.
  Up(900, 1);
  EXPECT_EQ(g_calls.back(), "up");
  EXPECT_FALSE(Hold("Canvas/Sprint")->pressed());
}

TEST_F(HoldButtonTest, ASecondFingerOnAHeldButtonNeitherPressesNorReleasesIt) {
  Down(260, 1);
  Down(270, 2);
  Up(270, 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down"})) << "finger 2 still holds it";
  Up(270, 2);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down", "up"}));
}

TEST_F(HoldButtonTest, PlainButtonsStillFollowTheFirstFingerAlone) {
  Down(260, 1);    // holding sprint does not make finger 1 the buttons' driver
  Down(960, 2);    // so finger 2 can click pause
  Up(960, 2);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down", "click"}));
  Down(960, 3);    // the mouse-and-finger rule for plain buttons is unchanged:
  Down(960, 4);    // finger 4 is not the driver while 3 is down
  Up(960, 4);
  Up(960, 3);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down", "click", "click"}));
}

TEST_F(HoldButtonTest, HidingAHeldButtonReleasesIt) {
  Down(260, 0);  // the mouse is a pointer too
  app->world().FindPath("Canvas/Sprint")->SetActive(false);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down", "up"}));
  Up(260, 0);
  EXPECT_EQ(g_calls.size(), 2u) << "no second release";
  app->world().FindPath("Canvas/Sprint")->SetActive(true);
  Hold("Canvas/Sprint")->interactable = false;
  Down(260, 0);
  EXPECT_EQ(g_calls.size(), 2u) << "not interactable";
}

}  // namespace
