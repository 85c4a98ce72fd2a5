/*
 * Feeds button and trigger changes from a virtual pad into a running app and reads them back as
 * key holds and down or up edges. Several pad inputs share one key, which stays held until the
 * last of them lets go. The mapping function is also checked alone, without app or pad.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/app/App.h"
#include "platform/input/GamePad.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "tests/support/VirtualPad.h"

namespace {

using plat::Input;
using plat::Key;

// A pad as SDL's controller mapping sees it, attached as a virtual joystick
// to a real window on the dummy video driver.
class ControllerInputTest : public ::testing::Test, protected mdtest::VirtualPad {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no input is sent through a pad that
    // did not open.
    ASSERT_TRUE(Open(MD_TEST_DATA "/core")) << error;
    ASSERT_TRUE(SDL_WasInit(SDL_INIT_GAMECONTROLLER));
  }
};

TEST_F(ControllerInputTest, FaceButtonJumpsShoulderAndTriggerSprintStartPauses) {
  Button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_TRUE(Input::KeyWentDown(Key::A));
  Button(SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_TRUE(Input::KeyWentUp(Key::A));

  Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  EXPECT_TRUE(Input::KeyWentDown(Key::D));
  Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.9f);  // a second input for the same key
  // The trigger at 0.9 is now the only holder of D, so this release must not produce an up edge.
  Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
  EXPECT_TRUE(Input::KeyHeld(Key::D)) << "the trigger still holds sprint";
  EXPECT_FALSE(Input::KeyWentUp(Key::D));
  Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.35f);  // between the thresholds: still held
  EXPECT_TRUE(Input::KeyHeld(Key::D));
  Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  EXPECT_TRUE(Input::KeyWentUp(Key::D));

  Button(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_TRUE(Input::KeyWentDown(Key::Escape));
  Button(SDL_CONTROLLER_BUTTON_START, false);
}

TEST_F(ControllerInputTest, UnpluggingAPadReleasesWhatItHeld) {
  Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
  ASSERT_TRUE(Input::KeyHeld(Key::D));
  SDL_JoystickClose(joy);
  joy = nullptr;
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
  device = -1;
  // No button release was sent, so the key has to come up from the app's handling of the removal
  // during this step.
  app->Step();
  EXPECT_FALSE(Input::KeyHeld(Key::D));
}

TEST(GamePadKeys, OnlyTheGamesInputsMapToKeys) {
  EXPECT_EQ(plat::KeyForPadInput(plat::PadInput::South), Key::A);
  EXPECT_EQ(plat::KeyForPadInput(plat::PadInput::LeftTrigger), Key::D);
  EXPECT_EQ(plat::KeyForPadInput(plat::PadInput::Start), Key::Escape);
  EXPECT_EQ(plat::KeyForPadInput(plat::PadInput::DpadDown), Key::Unknown);
}

}  // namespace
