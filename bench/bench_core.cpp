#include <benchmark/benchmark.h>

#include <string>

#include "platform/app/App.h"
#include "platform/json/Json.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"

namespace {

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
    app.world().DestroyAllNow();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SceneLoad2000)->Unit(benchmark::kMillisecond);

void BM_Frame2000(benchmark::State& state) {
  plat::App app(plat::AppOptions::Headless(MD_SOURCE_ASSETS));
  std::string error;
  plat::SceneLoader::Build(app.world(), plat::ParseJson(TwoThousandObjects()).value, "bench", error);
  app.Step();
  for (auto _ : state) app.Step();
}
BENCHMARK(BM_Frame2000)->Unit(benchmark::kMicrosecond);

}  // namespace
