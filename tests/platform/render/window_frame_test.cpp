/*
 * Runs an App on SDL's dummy video driver and checks when it presents a picture and how focus and
 * pause notices survive a recording. The tests push window events into SDL's queue; App takes them
 * up on its next step, so each push is followed by a step before anything is checked. The first
 * test counts presented frames, and the second compares two lists of notices, one heard live and
 * one heard from the replayed file.
 */
#include <gtest/gtest.h>

#include <tuple>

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
  // Both variables must be set before App starts SDL. The 1 overrides a video driver already in
  // the environment, while the 0 keeps an audio driver that is already set.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  plat::AppOptions o = plat::AppOptions::Headless(assets);
  o.headless = false;
  o.recordPath = record;
  return std::make_unique<plat::App>(o);
}

// The event is taken by value, so the caller's copy keeps its old timestamp and can be pushed
// again. A failed assert leaves only this helper; the calling test goes on.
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
  // Later checks are relative to this count, since the number of pictures drawn while settling is
  // not fixed.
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
  // SDL window ids start at 1, so a windowID of 0 means none found yet and also keeps the loop
  // going until the first live id.
  for (Uint32 id = 1; id < 4096 && !w.window.windowID; ++id)
    if (SDL_GetWindowFromID(id)) w.window.windowID = id;
  Push(w);
  app->Step();
  // One picture for the move and one for the exposure make settled + 2.
  EXPECT_EQ(r->presentedFrames(), settled + 2) << "an exposed window needs its picture again";
}

// Losing and regaining the foreground (and the focus) is input: recorded at
// its step and told to the game at the same step of the replay, headless too.
TEST(WindowFrame, PauseNotificationsRecordAndReplayAtTheirSteps) {
  const std::string file = testing::TempDir() + "/pauses.input";
  using Heard = std::vector<std::tuple<uint64_t, char, bool>>;
  // The listeners keep references to these lists, so both must outlive the apps that call them.
  Heard played, replayed;
  auto listen = [](plat::App& app, Heard& into) {
    app.onPause.push_back([&into](bool p) { into.push_back({plat::Time::frameCount(), 'p', p}); });
    app.AddFocusListener([&into](bool f) { into.push_back({plat::Time::frameCount(), 'f', f}); });
  };
  {
    // The enclosing block ends this app before the replay opens the same file.
    auto app = WindowApp(MD_TEST_DATA "/core", file);
    ASSERT_TRUE(app->System<plat::RenderSystem>()->hasWindow());
    listen(*app, played);
    app->StepFrames(3);
    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    for (Uint32 id = 1; id < 4096 && !w.window.windowID; ++id)
      if (SDL_GetWindowFromID(id)) w.window.windowID = id;
    // Each event gets steps of its own, so the notices carry different frame counts and a shifted
    // replay would show.
    for (auto [event, frames] : {std::pair{SDL_WINDOWEVENT_FOCUS_GAINED, 2}, {SDL_WINDOWEVENT_MINIMIZED, 4}, {SDL_WINDOWEVENT_RESTORED, 2},
                                 {SDL_WINDOWEVENT_FOCUS_GAINED, 2}}) {
      w.window.event = Uint8(event);
      Push(w);
      app->StepFrames(frames);
    }
  }
  // Focused, then minimised: out of focus and away; restored: back; then the focus again.
  ASSERT_GE(played.size(), 4u);
  // Whether the first focus gain is heard depends on how the window started, so only the last four
  // notices have fixed values.
  auto tail = Heard(played.end() - 4, played.end());
  EXPECT_EQ(std::get<1>(tail[0]), 'f');
  EXPECT_FALSE(std::get<2>(tail[0]));
  EXPECT_EQ(std::get<1>(tail[1]), 'p');
  EXPECT_TRUE(std::get<2>(tail[1]));
  EXPECT_EQ(std::get<1>(tail[2]), 'p');
  EXPECT_FALSE(std::get<2>(tail[2]));
  EXPECT_EQ(std::get<1>(tail[3]), 'f');
  EXPECT_TRUE(std::get<2>(tail[3]));

  plat::AppOptions o = plat::AppOptions::Headless(MD_TEST_DATA "/core");
  o.replayPath = file;
  plat::App app(o);
  ASSERT_TRUE(app.replaying()) << app.replayError();
  EXPECT_TRUE(app.windowRules()) << "a replay keeps the window's timing rules";
  listen(app, replayed);
  EXPECT_EQ(app.Run(), 0);
  // The tuples include the frame count, so a notice replayed even one step late fails here.
  EXPECT_EQ(replayed, played);
}

}  // namespace
