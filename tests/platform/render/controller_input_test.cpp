#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/app/App.h"
#include "platform/input/GamePad.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"

namespace {

using plat::Input;
using plat::Key;

// A pad as SDL's controller mapping sees it, attached as a virtual joystick
// to a real window on the dummy video driver.
class ControllerInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    plat::AppOptions o = plat::AppOptions::Headless(MD_TEST_DATA "/core");
    o.headless = false;
    // The dummy driver's window never has the focus, and SDL drops pad events
    // of unfocused windows unless told otherwise.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    o.windowWidth = 640;
    o.windowHeight = 360;
    app = std::make_unique<plat::App>(o);
    auto* r = app->System<plat::RenderSystem>();
    ASSERT_TRUE(r && r->hasWindow()) << SDL_GetError();
    ASSERT_TRUE(SDL_WasInit(SDL_INIT_GAMECONTROLLER));
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Test Pad";
    device = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(device)) << "the virtual pad has a controller mapping";
    joy = SDL_JoystickOpen(device);
    ASSERT_NE(joy, nullptr) << SDL_GetError();
    app->Step();  // the game opens the pad on its added event
  }
  void TearDown() override {
    if (joy) SDL_JoystickClose(joy);
    if (device >= 0) SDL_JoystickDetachVirtual(device);
  }
  void Button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joy, b, down ? 1 : 0);
    app->Step();
  }
  // A trigger pressed by `f` of its travel: the mapping turns the virtual
  // axis's full range into the trigger's 0..1.
  void Trigger(SDL_GameControllerAxis a, float f) {
    SDL_JoystickSetVirtualAxis(joy, a, Sint16(f * 65535 - 32768));
    app->Step();
  }
  std::unique_ptr<plat::App> app;
  int device = -1;
  SDL_Joystick* joy = nullptr;
};

TEST_F(ControllerInputTest, FaceButtonJumpsShoulderAndTriggerSprintStartPauses) {
  Button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_TRUE(Input::KeyWentDown(Key::A));
  Button(SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_TRUE(Input::KeyWentUp(Key::A));

  Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  EXPECT_TRUE(Input::KeyWentDown(Key::D));
  Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.9f);  // a second input for the same key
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
