#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "game/menu/Menu1.h"
#include "game/play/GameManager.h"
#include "game/play/PlayerController.h"
#include "game/ui/UIManager.h"
#include "platform/anim/Animator.h"
#include "platform/app/App.h"
#include "platform/app/Driver.h"
#include "platform/core/Log.h"
#include "platform/json/Json.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "platform/ui/UIHoldButton.h"

namespace {

// A driven window steps exactly 1/60 s a frame, so this one makes the
// windowed run as repeatable as a headless one without queueing anything.
class SteadyClock : public plat::Driver {};

// Chooses which kind of SDL event Pointer builds; it is also half of the test parameter.
enum class Via { Mouse, Finger };

// The shipped game in a real window on SDL's dummy video driver. The window
// is narrower than 4:3, so the view is letterboxed top and bottom
// and every press goes through the same pixel mapping a player's would.
class WindowGameplayTest : public ::testing::TestWithParam<std::tuple<Via, int>> {
 public:  // the flows below drive the fixture
  // The width decides the scale: min(1100/1920, 900/1080) is about 0.573, so the view is about 619
  // pixels high and leaves bars of about 141 above and below.
  static constexpr int kWidth = 1100, kHeight = 900;

  void SetUp() override {
    // The video driver is forced, so no real display is used whatever the environment says; the
    // audio driver is filled in only when none is set.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS);
    // Starts from the headless options and turns on just the window, so the other settings stay
    // those of a headless run.
    o.headless = false;
    o.windowWidth = kWidth;
    o.windowHeight = kHeight;
    app = std::make_unique<plat::App>(o);
    auto* r = app->System<plat::RenderSystem>();
    ASSERT_TRUE(r && r->hasWindow()) << SDL_GetError();
    // SDL numbers windows from 1 upward, so scanning ids finds the window without asking the app
    // for it. The scan stops at the first hit.
    for (Uint32 id = 1; id < 4096 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    app->SetDriver(std::make_unique<SteadyClock>());
    // Cleared before Boot, so the captured lines belong to this run and not to an earlier test in
    // the same process.
    plat::Log::ClearCapture();
    ASSERT_TRUE(app->Boot());
    Frames(2);
    ASSERT_EQ(Scene(), "Mainmenu");
  }

  void Frames(int n) { app->StepFrames(n); }
  // Rounds to the nearest frame, because a float product can land just under a whole number and
  // int() would drop a frame: 2.2 s gives 132 frames.
  void Seconds(float s) { Frames(int(s * 60 + 0.5f)); }
  std::string Scene() { return app->world().activeSceneName(); }
  plat::SceneObject* Find(const std::string& path) { return app->world().FindPath(path); }
  bool Shown(const std::string& path) {
    plat::SceneObject* o = Find(path);
    return o && o->activeInHierarchy();
  }
  // The whole line has to match, not a part of it.
  static bool Logged(const std::string& line) {
    const auto& lines = plat::Log::Captured();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // The window pixel showing a screen pixel: the screen (1920x1440, the
  // narrowest shape it takes) scaled to the window's width and centred in its height.
  SDL_FPoint WindowPixel(const std::string& path) {
    plat::SceneObject* o = Find(path);
    EXPECT_TRUE(o && o->activeInHierarchy()) << path << " is not on screen";
    auto p = o ? app->ScreenPointOf(o) : std::nullopt;
    EXPECT_TRUE(p.has_value()) << path << " has no screen point";
    if (!p) return {-1, -1};
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const float sw = float(plat::Screen::width()), sh = float(plat::Screen::height());
    const float scale = std::min(w / sw, h / sh);
    return {(w - sw * scale) / 2 + p->x * scale, (h - sh * scale) / 2 + p->y * scale};
  }

  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    // SDL_PushEvent returns 0 for a filtered event and a negative number on error, so 1 is the one
    // good answer. A failed ASSERT returns from Push alone; the caller carries on.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // A pointer going down or up at an object: the mouse, or finger `finger`.
  void Pointer(Via via, const std::string& path, bool down, int finger = 1) {
    // The two event kinds use different units: a mouse event carries whole window pixels, a finger
    // event a fraction of the window. Pixel x 550 in a window 1100 wide is sent as 550 by the
    // mouse and as 0.5 by a finger.
    SDL_FPoint at = WindowPixel(path);
    SDL_Event e{};
    if (via == Via::Mouse) {
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = SDL_GetWindowID(window);
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = int(at.x);
      e.button.y = int(at.y);
    } else {
      int w = 0, h = 0;
      SDL_GetWindowSize(window, &w, &h);
      e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
      e.tfinger.windowID = SDL_GetWindowID(window);
      e.tfinger.touchId = 1;
      // Tells fingers on the same touch device apart, so two can be down at once. A mouse press
      // ignores this argument.
      e.tfinger.fingerId = finger;
      e.tfinger.x = at.x / w;
      e.tfinger.y = at.y / h;
    }
    Push(e);
  }
  // Down in one frame, up in the next, as a quick tap or click is.
  void Tap(Via via, const std::string& path) {
    // The position is looked up again for the release, so the object must still be on screen after
    // the press frame. A button that hid itself on the press would fail the check in WindowPixel.
    Pointer(via, path, true);
    Frames(1);
    Pointer(via, path, false);
    Frames(1);
  }
  void Key(SDL_Keycode sym, SDL_Scancode code, bool down) {
    // The repeat field stays 0, so a held key is one down event that lasts until the matching up
    // event.
    SDL_Event k{};
    k.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    k.key.windowID = SDL_GetWindowID(window);
    k.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    k.key.keysym.sym = sym;
    k.key.keysym.scancode = code;
    Push(k);
  }

  // Title -> play -> the first level -> its first map, by pointer only;
  // then the map as it opens: HUD, start animation, progress bar.
  void EnterFirstMap(Via via) {
    // The ASSERTs below leave this helper only, so the caller has to check for a fatal failure
    // before it uses gm or hud.
    Tap(via, "Canvas/Title/PlayButton");
    Seconds(1.2);  // the background moves down before the levels show
    Tap(via, "Canvas/LevelSelector/Content/Level0");
    ASSERT_TRUE(Shown("Canvas/MapSelector")) << "level 1 did not open its maps";
    Tap(via, "Canvas/MapSelector/Content/Map0");
    ASSERT_EQ(Scene(), "Gameplay");
    EXPECT_EQ(Menu1::selectedLevel, 0);
    EXPECT_EQ(Menu1::selectedMap, 0);

    // These pointers are taken from the scene just loaded. After a flow reloads or leaves the map
    // they are stale, and the statics have to be read again.
    gm = GameManager::_gameManager;
    hud = UIManager::_uiManager;
    ASSERT_TRUE(gm && hud);
    ASSERT_NE(gm->anim, nullptr);
    EXPECT_EQ(gm->anim->currentState(), "startgame");
    EXPECT_TRUE(Shown("GameManager/Ready"));
    for (const char* part : {"Canvas/Road", "Canvas/Status", "Canvas/Cups", "Canvas/Cups/Pause", "Canvas/SprintButton",
                             "Canvas/JumpButton"})
      EXPECT_TRUE(Shown(part)) << part;

    Frames(1);  // the bar and its markers are built before the first frame
    // The expected number comes from the shipped map data, so editing the first map's check points
    // does not break the test.
    auto data = plat::ParseJsonFile(MD_SOURCE_ASSETS "/resources/DataMap.json");
    ASSERT_TRUE(data.ok) << data.error;
    auto wanted = data.value["Esp0"][0]["checkPoint"].AsInt();
    ASSERT_TRUE(wanted.has_value());
    ASSERT_GT(*wanted, 0);
    int markers = 0;
    // The road also holds fixed parts, such as the start and end points, which are left out by
    // pointer. Of the rest, a child counts only if it is active and its x scale is above zero.
    for (plat::SceneObject* c : hud->roadStatus->children())
      if (c != hud->redPoint && c != hud->virtualStartPoint && c != hud->virtualEndPoint &&
          c != hud->virtualCheckPoint && c != hud->startPoint && c != hud->endPoint && c->activeInHierarchy() &&
          c->localScale().x > 0)
        ++markers;
    EXPECT_EQ(markers, *wanted) << "one marker per check point of the first map";

    // Waits 132 frames, after which the ready sign must be gone and time must run at normal speed.
    Seconds(2.2);  // the countdown
    EXPECT_FALSE(Shown("GameManager/Ready"));
    EXPECT_FLOAT_EQ(plat::Time::timeScale(), 1);
  }

  // Looks the bunny up afresh for each reading, so it still works after the map is reloaded.
  float BunnyX() { return Find("Bunny")->position().x; }

  // Owns the scenes behind gm and hud; those two and the window are borrowed pointers and must not
  // be deleted here.
  std::unique_ptr<plat::App> app;
  SDL_Window* window = nullptr;
  GameManager* gm = nullptr;
  UIManager* hud = nullptr;
};

// One scenario to run inside the first map. Its name becomes part of the test's name, so it has to
// be unique and hold only letters, digits and underscores.
struct Flow {
  const char* name;
  std::function<void(WindowGameplayTest&, Via)> run;
};

namespace flows {

void PauseHoldsTheBunny(WindowGameplayTest& s, Via via) {
  s.Tap(via, "Canvas/Cups/Pause");
  EXPECT_TRUE(s.Shown("GameManager/PausePanel"));
  EXPECT_FLOAT_EQ(plat::Time::timeScale(), 0);
  const float x = s.BunnyX();
  s.Key(SDLK_d, SDL_SCANCODE_D, true);
  s.Seconds(1);
  EXPECT_NEAR(s.BunnyX(), x, 0.01) << "the bunny ran while paused";
  s.Tap(via, "GameManager/PausePanel/Panel/Resume");
  EXPECT_FALSE(s.Shown("GameManager/PausePanel"));
  EXPECT_TRUE(s.Shown("GameManager/ResumeCount")) << "the run comes back through a count";
  EXPECT_FLOAT_EQ(plat::Time::timeScale(), 0);
  s.Seconds(1.55);
  EXPECT_FLOAT_EQ(plat::Time::timeScale(), 1);
  s.Seconds(0.5);
  EXPECT_GT(s.BunnyX(), x + 1) << "D still held: the run goes on after resuming";
  s.Key(SDLK_d, SDL_SCANCODE_D, false);
  s.Frames(1);
}
void HelpOpensAndCloses(WindowGameplayTest& s, Via via) {
  s.Tap(via, "Canvas/Cups/Pause");
  s.Tap(via, "GameManager/PausePanel/Panel/Help");
  EXPECT_TRUE(s.Shown("GameManager/Help"));
  EXPECT_EQ(s.gm->anim->currentState(), "helpenter");
  s.Seconds(0.6);  // slides in on unscaled time, although the game is paused
  s.Tap(via, "GameManager/Help/Panel/Close");
  s.Seconds(0.6);
  EXPECT_FALSE(s.Shown("GameManager/Help"));
  EXPECT_TRUE(s.Shown("GameManager/PausePanel")) << "closing help goes back to the pause panel";
  EXPECT_FLOAT_EQ(plat::Time::timeScale(), 0);

  // The back key closes the help panel first, rather than resuming the run
  // hidden behind it.
  s.Tap(via, "GameManager/PausePanel/Panel/Help");
  s.Seconds(0.6);
  s.Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
  s.Frames(1);
  s.Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false);
  s.Seconds(0.6);
  EXPECT_FALSE(s.Shown("GameManager/Help"));
  EXPECT_TRUE(s.Shown("GameManager/PausePanel"));
  EXPECT_FLOAT_EQ(plat::Time::timeScale(), 0);
}
void RetryReloadsTheMap(WindowGameplayTest& s, Via via) {
  s.Key(SDLK_d, SDL_SCANCODE_D, true);
  s.Seconds(1);
  s.Key(SDLK_d, SDL_SCANCODE_D, false);
  s.Frames(1);
  ASSERT_GT(s.BunnyX(), -2) << "the run did not start";
  s.Tap(via, "Canvas/Cups/Pause");
  plat::Log::ClearCapture();
  s.Tap(via, "GameManager/PausePanel/Panel/Retry");
  EXPECT_EQ(s.Scene(), "Gameplay");
  EXPECT_EQ(Menu1::selectedMap, 0);
  EXPECT_FLOAT_EQ(plat::Time::timeScale(), 1);
  EXPECT_FALSE(PlayerController::start);
  EXPECT_NEAR(s.BunnyX(), -4, 0.05) << "the reloaded map starts at its start";
  ASSERT_NE(GameManager::_gameManager, nullptr);
  EXPECT_EQ(GameManager::_gameManager->anim->currentState(), "startgame");
  EXPECT_FALSE(s.Shown("GameManager/PausePanel"));
}
void MenuButtonLeavesTheMap(WindowGameplayTest& s, Via via) {
  s.Tap(via, "Canvas/Cups/Pause");
  s.Tap(via, "GameManager/PausePanel/Panel/Menu");
  EXPECT_EQ(s.Scene(), "Mainmenu");
  EXPECT_FLOAT_EQ(plat::Time::timeScale(), 1);
  EXPECT_EQ(GameManager::_gameManager, nullptr);
  s.Frames(2);
  EXPECT_TRUE(s.Shown("Canvas/Title/PlayButton"));
}
// The shop opens over the paused run and its back button returns to it.
void ShopOpensOverTheRun(WindowGameplayTest& s, Via via) {
  s.Tap(via, "Canvas/Cups/Pause");
  s.Tap(via, "GameManager/PausePanel/Panel/Shop");
  EXPECT_EQ(s.Scene(), "Gameplay");
  EXPECT_TRUE(s.Shown("GameManager/Shop"));
  EXPECT_FALSE(s.Shown("GameManager/PausePanel"));
  EXPECT_FLOAT_EQ(plat::Time::timeScale(), 0);
  s.Tap(via, "GameManager/Shop/Content/BackButton");
  EXPECT_FALSE(s.Shown("GameManager/Shop"));
  EXPECT_TRUE(s.Shown("GameManager/PausePanel"));
  EXPECT_FLOAT_EQ(plat::Time::timeScale(), 0);
}
void SettingsToggle(WindowGameplayTest& s, Via via) {
  plat::Log::ClearCapture();
  s.Tap(via, "Canvas/Cups/Settings");
  s.Seconds(0.5);
  EXPECT_TRUE(s.Logged("SHOW False"));
  EXPECT_TRUE(s.Shown("Canvas/Cups/Settings/Options"));
  plat::Log::ClearCapture();
  s.Tap(via, "Canvas/Cups/Settings");
  s.Seconds(0.5);
  EXPECT_TRUE(s.Logged("SHOW True"));
  EXPECT_FALSE(s.Shown("Canvas/Cups/Settings/Options"));
}
// One pointer holds sprint (with Via::Finger, a second finger) while
// another finger taps jump: the jump must not let go of the sprint.
void SprintHeldWhileJumpTapped(WindowGameplayTest& s, Via via) {
  auto* bunny = s.Find("Bunny")->Get<PlayerController>();
  ASSERT_NE(bunny, nullptr);
  s.Pointer(via, "Canvas/SprintButton", true, 1);
  s.Seconds(0.5);
  ASSERT_TRUE(PlayerController::start);
  ASSERT_TRUE(bunny->isFast);
  const float before = s.BunnyX();
  s.Pointer(Via::Finger, "Canvas/JumpButton", true, 2);
  s.Frames(1);
  auto* body = s.Find("Bunny")->Get<plat::RigidBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_GT(body->velocity().y, 5) << "the jump tap was not taken while sprint was held";
  s.Pointer(Via::Finger, "Canvas/JumpButton", false, 2);
  s.Frames(1);
  EXPECT_TRUE(bunny->isFast) << "lifting the jump finger let go of sprint";
  EXPECT_TRUE(s.Find("Canvas/SprintButton")->Get<plat::UIHoldButton>()->pressed());
  s.Seconds(0.5);
  EXPECT_GT(s.BunnyX() - before, 0.9 * 10 * (2 / 60.0f + 0.5f)) << "not at sprint speed";
  // The thumb on sprint does not keep the other one off the plain buttons.
  s.Pointer(Via::Finger, "Canvas/Cups/Pause", true, 2);
  s.Frames(1);
  s.Pointer(Via::Finger, "Canvas/Cups/Pause", false, 2);
  s.Frames(1);
  EXPECT_FLOAT_EQ(plat::Time::timeScale(), 0) << "pause tapped while sprint was held";
  s.Pointer(via, "Canvas/SprintButton", false, 1);
  s.Frames(1);
  EXPECT_FALSE(bunny->isFast);
}
}  // namespace flows

const Flow kFlows[] = {
    {"PauseHoldsTheBunny", flows::PauseHoldsTheBunny},
    {"HelpOpensAndCloses", flows::HelpOpensAndCloses},
    {"RetryReloadsTheMap", flows::RetryReloadsTheMap},
    {"MenuButtonLeavesTheMap", flows::MenuButtonLeavesTheMap},
    {"ShopOpensOverTheRun", flows::ShopOpensOverTheRun},
    {"SettingsToggle", flows::SettingsToggle},
    {"SprintHeldWhileJumpTapped", flows::SprintHeldWhileJumpTapped},
};

TEST_P(WindowGameplayTest, FromTheTitleIntoTheFirstMap) {
  const auto [via, flow] = GetParam();
  // Stops here when the walk failed, since the flows use gm and the map's objects without checking
  // that the walk succeeded.
  ASSERT_NO_FATAL_FAILURE(EnterFirstMap(via));
  kFlows[flow].run(*this, via);
}

// Pairs both pointer kinds with the seven flows, which makes 14 tests.
INSTANTIATE_TEST_SUITE_P(Pointers, WindowGameplayTest,
                         ::testing::Combine(::testing::Values(Via::Mouse, Via::Finger),
                                            ::testing::Range(0, int(std::size(kFlows)))),
                         [](const auto& info) {
                           // Gives names such as Mouse_SettingsToggle, so a failing test shows the
                           // pointer and the flow at once.
                           return std::string(std::get<0>(info.param) == Via::Mouse ? "Mouse_" : "Finger_") +
                                  kFlows[std::get<1>(info.param)].name;
                         });

}  // namespace
