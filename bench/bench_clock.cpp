#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/app/App.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/StepMotion.h"
#include "platform/scene/World.h"

namespace {

// Drawing between steps costs what moved in the last step, not the scene:
// a scene of range(0) objects of which 20 move each step.
void BM_BlendBetweenSteps(benchmark::State& state) {
  auto app = std::make_unique<plat::App>(plat::AppOptions::Headless(MD_SOURCE_ASSETS));
  plat::StepMotion::SetTracking(true);
  std::vector<plat::SceneObject*> objects;
  for (int i = 0; i < state.range(0); ++i) objects.push_back(app->world().CreateObject("O"));
  float x = 0;
  for (auto _ : state) {
    plat::StepMotion::BeginStep();
    x += 0.1f;
    for (int i = 0; i < 20; ++i) objects[size_t(i) * objects.size() / 20]->SetLocalPosition({x, 0, 0});
    plat::StepMotion::Blend between(0.5f);
    benchmark::DoNotOptimize(objects.front()->localPosition());
  }
  plat::StepMotion::SetTracking(false);
}
BENCHMARK(BM_BlendBetweenSteps)->Arg(100)->Arg(10000);

}  // namespace
