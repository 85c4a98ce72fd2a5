#include <benchmark/benchmark.h>

#include <memory>

#include "platform/app/App.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

// Start-up: a fresh application, from its construction (systems, mixer,
// store) through the boot scene to the first frame of the main menu. What is
// loaded but not drawn or heard here (textures of hidden panels, music) should
// cost next to nothing.
namespace {

void BM_StartupToMenu(benchmark::State& state) {
  uint64_t frames = 0;
  for (auto _ : state) {
    auto app = std::make_unique<plat::App>(plat::AppOptions::Headless(MD_SOURCE_ASSETS, 1));
    if (!app->Boot()) {
      state.SkipWithError("the boot scene did not load");
      break;
    }
    while (app->world().activeSceneName() != "Mainmenu" && plat::Time::frameCount() < 600) app->Step();
    app->Step();  // the menu's first frame
    frames = plat::Time::frameCount();
    if (app->world().activeSceneName() != "Mainmenu") {
      state.SkipWithError("the main menu never opened");
      break;
    }
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
  state.counters["frames"] = double(frames);
}

BENCHMARK(BM_StartupToMenu)->Unit(benchmark::kMillisecond);

}  // namespace
