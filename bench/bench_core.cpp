/*
 * Times building, stepping and clearing worlds whose scenes are generated as JSON text, so their
 * object counts are set in code. Two generators write that text; each benchmark parses it once,
 * outside its timed loop, and hands the tree to SceneLoader::Build. The load benchmarks then empty
 * the world on each pass so the next one starts from nothing, while the frame benchmark builds
 * once and only steps.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/app/App.h"
#include "platform/json/Json.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"

namespace {

// Registered by name so that the JSON's "type":"BenchSpinner" can refer to it. Parents set speed
// to 10; children give none and keep the default 30.
class BenchSpinner : public plat::Behaviour {
 public:
  float speed = 30;
  static void Reflect(plat::ClassBuilder<BenchSpinner>& c) { c.Field("speed", &BenchSpinner::speed); }
  void OnFrame() override {
    plat::Vec3 e = object()->localEuler();
    e.z += speed * 0.016f;
    object()->SetLocalEuler(e);
  }
};
PLAT_REGISTER(BenchSpinner);

// 2,000 objects: 200 groups of a parent and 9 children, each with a behaviour.
std::string TwoThousandObjects() {
  std::string s = R"({"format":1,"objects":[)";
  for (int g = 0; g < 200; ++g) {
    if (g) s += ",";
    // Groups fill rows of 20, so group 45 stands at (5, 2).
    s += R"({"name":"G)" + std::to_string(g) + R"(","position":[)" + std::to_string(g % 20) + "," +
         std::to_string(g / 20) + R"(,0],"components":[{"type":"BenchSpinner","speed":10}],"children":[)";
    for (int c = 0; c < 9; ++c) {
      if (c) s += ",";
      s += R"({"name":"C)" + std::to_string(c) + R"(","position":[0.1,0.2,0],"components":[{"type":"BenchSpinner"}]})";
    }
    s += "]}";
  }
  return s + "]}";
}

void BM_SceneLoad2000(benchmark::State& state) {
  plat::App app(plat::AppOptions::Headless(MD_SOURCE_ASSETS));
  plat::JsonValue doc = plat::ParseJson(TwoThousandObjects()).value;
  for (auto _ : state) {
    std::string error;
    if (!plat::SceneLoader::Build(app.world(), doc, "bench", error)) state.SkipWithError(error.c_str());
    state.PauseTiming();
    // Cleared with the timer paused: only the build counts, and each pass starts with an empty
    // world.
    app.world().DestroyAllNow();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SceneLoad2000)->Unit(benchmark::kMillisecond);

void BM_Frame2000(benchmark::State& state) {
  plat::App app(plat::AppOptions::Headless(MD_SOURCE_ASSETS));
  std::string error;
  plat::SceneLoader::Build(app.world(), plat::ParseJson(TwoThousandObjects()).value, "bench", error);
  // This untimed step takes the first-frame work, such as starting the behaviours, out of the
  // measurement.
  app.Step();
  for (auto _ : state) app.Step();
}
BENCHMARK(BM_Frame2000)->Unit(benchmark::kMicrosecond);

}  // namespace

// A map of N static boxes under one root, as a map's content is: all
// fixtures of the one shared static body. Loading, one step (which makes the
// shapes) and leaving must stay linear in N.
std::string StaticBoxes(int n) {
  std::string s = R"({"format":1,"objects":[{"name":"Map","children":[)";
  for (int i = 0; i < n; ++i) {
    if (i) s += ",";
    // Boxes fill rows of 1000, so box 2500 stands at (500, 2).
    s += R"({"name":"B)" + std::to_string(i) + R"(","layer":"Ground","position":[)" + std::to_string(i % 1000) + "," +
         std::to_string(i / 1000) + R"(,0],"components":[{"type":"BoxCollider","size":[0.5,0.5]}]})";
  }
  return s + "]}]}";
}

void BM_StaticCollidersLoadAndLeave(benchmark::State& state) {
  plat::App app(plat::AppOptions::Headless(MD_SOURCE_ASSETS));
  plat::JsonValue doc = plat::ParseJson(StaticBoxes(int(state.range(0)))).value;
  for (auto _ : state) {
    std::string error;
    if (!plat::SceneLoader::Build(app.world(), doc, "bench", error)) state.SkipWithError(error.c_str());
    app.Step();
    // Left inside the timing, unlike in BM_SceneLoad2000, because leaving is part of what is
    // measured here.
    app.world().DestroyAllNow();
  }
}
BENCHMARK(BM_StaticCollidersLoadAndLeave)->Arg(20000)->Arg(80000)->Arg(200000)->Unit(benchmark::kMillisecond);
