#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/input/EventPump.h"
#include "platform/input/Input.h"
#include "platform/input/InputDevice.h"
#include "tests/support/TestApp.h"

namespace {

using plat::Input;
using plat::InputEvent;
using plat::Key;

// Stands in for the window's owner: writes down what it is handed.
class WindowOwner : public plat::WindowEvents {
 public:
  std::vector<std::string> heard;
  void WindowChanged(plat::Engine&, plat::WindowChange c) override {
    heard.push_back(c == plat::WindowChange::FocusLost ? "focus lost"
                    : c == plat::WindowChange::Shown   ? "shown"
                                                       : "other change");
  }
  void WindowNeedsRedraw() override { heard.push_back("redraw"); }
  void ToggleFullScreen() override { heard.push_back("full screen"); }
  plat::Vec2 ViewSize() const override { return {1000, 500}; }
};

class EventPumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    app = mdtest::MakeApp(MD_TEST_DATA "/core");
    pump = app->System<plat::EventPump>();
    ASSERT_NE(pump, nullptr);
  }
  void TearDown() override {
    app.reset();
    // Drops what a test left unread, such as the A press pushed after Detach, which would
    // otherwise wait in the queue for the next test's window.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  void PushKey(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on failure, so only 1 will do.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void PushWindow(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = Uint8(id);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  std::unique_ptr<plat::App> app;
  plat::EventPump* pump = nullptr;
};

// Without a window nothing is read, so a headless run never takes events
// meant for another; with one, input goes to the input layer and the
// window's own changes to its owner only, in the order they came.
TEST_F(EventPumpTest, PumpsOnlyForAnOpenWindowAndHandsItsChangesToItsOwner) {
  PushKey(SDLK_d, true);
  PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  app->Step();
  EXPECT_FALSE(Input::KeyWentDown(Key::D));

  WindowOwner owner;
  pump->Attach(owner);
  app->Step();
  EXPECT_TRUE(Input::KeyWentDown(Key::D)) << "the events waited for the window";
  EXPECT_EQ(owner.heard, (std::vector<std::string>{"focus lost"}));
  ASSERT_EQ(Input::FrameEvents().size(), 1u) << "a window change is not an input event";

  owner.heard.clear();
  PushWindow(SDL_WINDOWEVENT_SHOWN);
  PushWindow(SDL_WINDOWEVENT_EXPOSED);
  PushKey(SDLK_F11, true);
  // The release is pushed too, yet "full screen" is expected once: only one of the two events
  // toggles.
  PushKey(SDLK_F11, false);
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.touchId = 1;
  f.tfinger.fingerId = 42;
  f.tfinger.x = 0.5f;
  f.tfinger.y = 0.25f;
  ASSERT_EQ(SDL_PushEvent(&f), 1);
  app->Step();
  EXPECT_EQ(owner.heard, (std::vector<std::string>{"shown", "redraw", "full screen"}));
  ASSERT_TRUE(Input::PointerWentDown());
  EXPECT_EQ(Input::PointerPosition().x, 500) << "fingers land in the owner's view";
  EXPECT_EQ(Input::PointerPosition().y, 125);
  // SDL's finger id 42 is not passed on; the input layer sees pointer 1.
  EXPECT_EQ(Input::FrameEvents().back().pointerId, 1);

  // The owner is a local and is gone before TearDown drops the app, so it must be detached first.
  pump->Detach(owner);
  PushKey(SDLK_a, true);
  app->Step();
  EXPECT_FALSE(Input::KeyWentDown(Key::A));
  EXPECT_EQ(owner.heard.size(), 3u);
}

// The input in hand follows the last live press of each kind: a finger, a
// key, a pad button, a mouse click (a desktop's, read as keys); releases,
// motion and the mouse events SDL makes up from touches change nothing.
TEST_F(EventPumpTest, TheInputInHandIsTheLastKindPressed) {
  using plat::InputDevice;
  using plat::InputKind;
  WindowOwner owner;
  pump->Attach(owner);
  InputDevice::Reset(InputKind::Touch);
  EXPECT_FALSE(InputDevice::KeyboardUsed()) << "a phone's first guess has no keyboard";
  auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
  SDL_Event finger{}, touchMouse{}, mouse{}, pad{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.touchId = 1;
  finger.tfinger.fingerId = 7;
  touchMouse.type = SDL_MOUSEBUTTONDOWN;
  touchMouse.button.which = SDL_TOUCH_MOUSEID;
  touchMouse.button.button = SDL_BUTTON_LEFT;
  mouse = touchMouse;
  mouse.button.which = 0;
  pad.type = SDL_CONTROLLERBUTTONDOWN;
  pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;

  const uint32_t before = InputDevice::Generation();
  push(finger);
  push(touchMouse);
  app->Step();
  EXPECT_EQ(InputDevice::Last(), InputKind::Touch);
  EXPECT_EQ(InputDevice::Generation(), before) << "no change, no refresh";
  PushKey(SDLK_d, true);
  app->Step();
  EXPECT_EQ(InputDevice::Last(), InputKind::Keys);
  EXPECT_TRUE(InputDevice::KeyboardUsed());
  PushKey(SDLK_d, false);
  push(pad);
  app->Step();
  EXPECT_EQ(InputDevice::Last(), InputKind::Pad);
  EXPECT_TRUE(InputDevice::KeyboardUsed()) << "a keyboard once used stays known";
  push(mouse);
  app->Step();
  EXPECT_EQ(InputDevice::Last(), InputKind::Keys);
  EXPECT_GT(InputDevice::Generation(), before);
  InputDevice::Reset(InputKind::Keys);
  pump->Detach(owner);
}

}  // namespace
