#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/App.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace {

// A real window on SDL's dummy video driver.
std::unique_ptr<plat::App> WindowApp(const std::string& assets, const std::string& record = "") {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  plat::AppOptions o = plat::AppOptions::Headless(assets);
  o.headless = false;
  o.recordPath = record;
  return std::make_unique<plat::App>(o);
}

void Push(SDL_Event e) {
  e.common.timestamp = SDL_GetTicks();
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(WindowFrame, AStillScreenIsNotDrawnAgainUntilSomethingOnItMoves) {
  auto app = WindowApp(MD_SOURCE_ASSETS);
  auto* r = app->System<plat::RenderSystem>();
  ASSERT_TRUE(r && r->hasWindow()) << SDL_GetError();
  ASSERT_TRUE(app->Boot());
  app->StepFrames(30);  // the title panel settles
  const uint64_t settled = r->presentedFrames();
  EXPECT_GE(settled, 1u);
  app->StepFrames(30);
  EXPECT_EQ(r->presentedFrames(), settled) << "the idle title panel was drawn again";

  plat::SceneObject* play = app->world().FindPath("Canvas/Title/PlayButton");
  ASSERT_NE(play, nullptr);
  play->SetLocalPosition(play->localPosition() + plat::Vec3{4, 0, 0});
  app->Step();
  EXPECT_EQ(r->presentedFrames(), settled + 1) << "a moved button must reach the screen";
  app->StepFrames(5);
  EXPECT_EQ(r->presentedFrames(), settled + 1);

  SDL_Event w{};
  w.type = SDL_WINDOWEVENT;
  w.window.event = SDL_WINDOWEVENT_EXPOSED;
  for (Uint32 id = 1; id < 4096 && !w.window.windowID; ++id)
    if (SDL_GetWindowFromID(id)) w.window.windowID = id;
  Push(w);
  app->Step();
  EXPECT_EQ(r->presentedFrames(), settled + 2) << "an exposed window needs its picture again";
}

// Losing and regaining the foreground is input: recorded at its step and
// told to the game at the same step of the replay, headless too.
TEST(WindowFrame, PauseNotificationsRecordAndReplayAtTheirSteps) {
  const std::string file = testing::TempDir() + "/pauses.input";
  std::vector<std::pair<uint64_t, bool>> played, replayed;
  {
    auto app = WindowApp(MD_TEST_DATA "/core", file);
    ASSERT_TRUE(app->System<plat::RenderSystem>()->hasWindow());
    app->onPause.push_back([&](bool p) { played.push_back({plat::Time::frameCount(), p}); });
    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    app->StepFrames(3);
    w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(w);
    app->StepFrames(4);
    w.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(w);
    app->StepFrames(2);
  }
  ASSERT_EQ(played.size(), 2u);
  EXPECT_TRUE(played[0].second);
  EXPECT_FALSE(played[1].second);

  plat::AppOptions o = plat::AppOptions::Headless(MD_TEST_DATA "/core");
  o.replayPath = file;
  plat::App app(o);
  ASSERT_TRUE(app.replaying()) << app.replayError();
  EXPECT_TRUE(app.windowRules()) << "a replay keeps the window's timing rules";
  app.onPause.push_back([&](bool p) { replayed.push_back({plat::Time::frameCount(), p}); });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(replayed, played);
}

}  // namespace
