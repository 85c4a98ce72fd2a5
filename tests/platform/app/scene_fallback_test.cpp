#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/app/App.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/World.h"
#include "platform/ui/Toast.h"

namespace {

// A scene that fails to load during a frame: a window goes back to where the
// player was and says why on screen; a headless run ends with status 1.
TEST(SceneFallback, AFailedLoadGoesBackInAWindowAndEndsAHeadlessRun) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  for (bool headless : {false, true}) {
    SCOPED_TRACE(headless ? "headless" : "window");
    plat::AppOptions o = plat::AppOptions::Headless(MD_TEST_DATA "/core");
    o.headless = headless;
    o.frames = 5;
    plat::App app(o);
    if (!headless) {
      ASSERT_TRUE(app.System<plat::RenderSystem>()->hasWindow());
    }
    ASSERT_TRUE(app.LoadScene("Second"));
    app.world().RequestLoad("BadField");
    app.Step();
    if (headless) {
      EXPECT_TRUE(app.quitRequested());
      EXPECT_EQ(app.Run(), 1);
    } else {
      EXPECT_FALSE(app.quitRequested());
      EXPECT_EQ(app.world().activeSceneName(), "Second");
      EXPECT_GT(app.world().objectCount(), 0u);
      EXPECT_EQ(plat::Toast::current(), "Could not open BadField: back to Second");
      EXPECT_EQ(app.Run(), 0);
    }
  }
}

}  // namespace
