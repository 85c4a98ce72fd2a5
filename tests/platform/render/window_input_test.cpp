#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/app/App.h"
#include "platform/input/Input.h"
#include "platform/render/Painter.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"

namespace {

// A real window on SDL's dummy video driver, letterboxed: 1000x1000 pixels
// showing the 1920x1080 design view in a 562.5 px high band at y 218.75.
class WindowInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    plat::AppOptions o = plat::AppOptions::Headless(MD_TEST_DATA "/core");
    o.headless = false;
    o.windowWidth = 1000;
    o.windowHeight = 1000;
    app = std::make_unique<plat::App>(o);
    auto* r = app->System<plat::RenderSystem>();
    ASSERT_TRUE(r && r->hasWindow()) << SDL_GetError();
    // SDL maps pointer events into the letterboxed view only for its own window.
    for (Uint32 id = 1; id < 4096; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) window = w;
    ASSERT_NE(window, nullptr);
  }
  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  std::unique_ptr<plat::App> app;
  SDL_Window* window = nullptr;
};

// A square window: the screen takes the narrowest shape it has, 4:3 (the
// design's width, 1440 high), with bars of 125 window pixels above and below.
TEST_F(WindowInputTest, MouseAndFingersLandInScreenPixels) {
  ASSERT_EQ(plat::Screen::width(), 1920);
  ASSERT_EQ(plat::Screen::height(), 1440);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = 500;
  e.button.y = 500;
  e.button.windowID = SDL_GetWindowID(window);
  Push(e);
  app->Step();
  ASSERT_TRUE(plat::Input::PointerWentDown());
  EXPECT_NEAR(plat::Input::PointerPosition().x, 960, 3);
  EXPECT_NEAR(plat::Input::PointerPosition().y, 720, 3);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.state = SDL_RELEASED;
  Push(e);
  app->Step();
  EXPECT_TRUE(plat::Input::PointerWentUp());

  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.touchId = 1;
  f.tfinger.fingerId = 7;
  f.tfinger.x = 0.25f;  // window pixel (250, 250)
  f.tfinger.y = 0.25f;
  f.tfinger.windowID = e.button.windowID;
  Push(f);
  app->Step();
  ASSERT_TRUE(plat::Input::PointerWentDown());
  ASSERT_FALSE(plat::Input::FrameEvents().empty());
  EXPECT_GT(plat::Input::FrameEvents().back().pointerId, 0) << "a finger is a pointer of its own";
  EXPECT_NEAR(plat::Input::PointerPosition().x, 480, 3);
  EXPECT_NEAR(plat::Input::PointerPosition().y, (250 - 125) * 1.92, 3);
}

TEST_F(WindowInputTest, KeysFocusAndClosingTheWindow) {
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_d;
  k.key.keysym.scancode = SDL_SCANCODE_D;
  Push(k);
  app->Step();
  EXPECT_TRUE(plat::Input::KeyWentDown(plat::Key::D));
  k.key.repeat = 1;  // held keys repeat; that is not a new press
  Push(k);
  app->Step();
  EXPECT_FALSE(plat::Input::KeyWentDown(plat::Key::D));
  EXPECT_TRUE(plat::Input::KeyHeld(plat::Key::D));

  // A desktop's focus change is only a focus change; minimising is the
  // application's pause (the one that asks for an interstitial).
  // (A window without a window manager may start unfocused: focus it first.)
  SDL_Event w{};
  w.type = SDL_WINDOWEVENT;
  w.window.windowID = SDL_GetWindowID(window);
  w.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  Push(w);
  app->Step();
  std::vector<bool> pauses, focus;
  app->onPause.push_back([&](bool paused) { pauses.push_back(paused); });
  app->AddFocusListener([&](bool focused) { focus.push_back(focused); });
  for (auto ev : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    w.window.event = Uint8(ev);
    Push(w);
  }
  app->Step();
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(focus, (std::vector<bool>{false, true}));
  for (auto ev : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_HIDDEN,
                  SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    w.window.event = Uint8(ev);
    Push(w);
  }
  app->Step();
  EXPECT_EQ(pauses, (std::vector<bool>{true, false})) << "going out of sight and back is told once each";
  EXPECT_EQ(focus, (std::vector<bool>{false, true, false, true}));

  SDL_Event q{};
  q.type = SDL_QUIT;
  Push(q);
  app->Step();
  EXPECT_TRUE(app->quitRequested());
}

}  // namespace

namespace {

// F11 goes full screen and back; back, the window has its own size again and
// the view is laid out for it at once (pointers land where they did).
TEST_F(WindowInputTest, F11AndBackRestoresTheWindowedView) {
  auto f11 = [&] {
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_F11;
    k.key.keysym.scancode = SDL_SCANCODE_F11;
    Push(k);
    k.type = SDL_KEYUP;
    Push(k);
    app->Step();
  };
  EXPECT_FALSE(plat::Screen::fullScreen());
  f11();
  EXPECT_TRUE(plat::Screen::fullScreen());
  f11();
  EXPECT_FALSE(plat::Screen::fullScreen());
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 1000);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = 500;
  e.button.y = 500;
  e.button.windowID = SDL_GetWindowID(window);
  Push(e);
  app->Step();
  EXPECT_NEAR(plat::Input::PointerPosition().x, 960, 3);
  EXPECT_NEAR(plat::Input::PointerPosition().y, 720, 3);
}

}  // namespace
