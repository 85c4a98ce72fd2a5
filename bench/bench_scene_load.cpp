#include <benchmark/benchmark.h>

#include "platform/app/App.h"

// A scene change as the game makes one: the file read and parsed, the
// previous scene torn down, every object created and bound, their first
// calls made. The textures and sounds it names are cached after the first
// round, so what is left is mostly the JSON and the objects.
namespace {

void BM_SceneFileLoad(benchmark::State& state, const char* scene) {
  plat::App app(plat::AppOptions::Headless(MD_SOURCE_ASSETS, 1));
  for (auto _ : state) {
    if (!app.LoadScene(scene)) {
      state.SkipWithError("the scene did not load");
      break;
    }
  }
}
BENCHMARK_CAPTURE(BM_SceneFileLoad, Mainmenu, "Mainmenu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneFileLoad, Gameplay, "Gameplay")->Unit(benchmark::kMillisecond);

}  // namespace
