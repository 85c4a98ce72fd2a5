#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/app/App.h"
#include "platform/app/Driver.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

// One whole map, from the boot scene to the finish, with the autoplay bot's
// input. Counters: "sim_s" is simulated game seconds per CPU second (the
// frame rate headless, in units of real time); "frames" the frames a run took.
namespace {

std::unique_ptr<plat::App> MakeRun(int level, int map, const std::string& record, const std::string& replay) {
  plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS, 1);
  o.driver = "--autoplay";
  o.driverArgs = {std::to_string(level), std::to_string(map)};
  o.recordPath = record;
  o.replayPath = replay;
  auto app = std::make_unique<plat::App>(o);
  std::string error;
  const plat::DriverInfo* d = plat::FindDriver(o.driver);
  if (d) app->SetDriver(d->make(o.driverArgs, error));
  app->Boot();
  return app;
}

// Steps until the driver or the recording ends the run; the frames it took.
uint64_t Play(plat::App& app, uint64_t endFrame) {
  while (!app.quitRequested() && plat::Time::frameCount() < endFrame) app.Step();
  return plat::Time::frameCount();
}

// The bot's input for a map, recorded once per process.
struct Recordings {
  std::map<int, std::pair<std::string, uint64_t>> made;
  ~Recordings() {
    for (auto& [key, entry] : made) std::remove(entry.first.c_str());
  }
};

const std::string& Recording(int level, int map, uint64_t& frames) {
  static Recordings recordings;
  auto& made = recordings.made;
  auto& entry = made[level * 10 + map];
  if (entry.first.empty()) {
    entry.first = "/tmp/meadowdash-bench-" + std::to_string(getpid()) + "-" + std::to_string(level * 10 + map) + ".input";
    auto app = MakeRun(level, map, entry.first, "");
    entry.second = Play(*app, 5 * 60 * 60);
  }
  frames = entry.second;
  return entry.first;
}

void Report(benchmark::State& state, uint64_t frames, uint64_t total) {
  state.counters["frames"] = double(frames);
  state.counters["sim_s"] = benchmark::Counter(double(total) / 60.0, benchmark::Counter::kIsRate);
}

// The game alone: the recorded input played back, no planning.
void BM_MapReplay(benchmark::State& state) {
  int level = int(state.range(0)), map = int(state.range(1));
  uint64_t frames = 0;
  const std::string& file = Recording(level, map, frames);
  uint64_t total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto app = MakeRun(level, map, "", file);
    state.ResumeTiming();
    total += Play(*app, frames);
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
  Report(state, frames, total);
}

// The run alone, as the LOVE runner anchor times its loop: the replay from
// the first step after the gameplay scene has started (its load, the menu
// and the first step's starts untimed) to the finish. "frames" counts the
// timed steps.
void BM_MapReplayRun(benchmark::State& state) {
  int level = int(state.range(0)), map = int(state.range(1));
  uint64_t frames = 0;
  const std::string& file = Recording(level, map, frames);
  uint64_t total = 0, timed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto app = MakeRun(level, map, "", file);
    while (!app->quitRequested() && app->world().activeSceneName() != "Gameplay") app->Step();
    app->Step();  // the scene's starts
    const uint64_t from = plat::Time::frameCount();
    state.ResumeTiming();
    const uint64_t end = Play(*app, frames);
    state.PauseTiming();
    timed = end - from;
    total += timed;
    app.reset();
    state.ResumeTiming();
  }
  Report(state, timed, total);
}

// The game and the bot looking ahead every frame.
void BM_MapAutoplay(benchmark::State& state) {
  int level = int(state.range(0)), map = int(state.range(1));
  uint64_t total = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto app = MakeRun(level, map, "", "");
    state.ResumeTiming();
    frames = Play(*app, 5 * 60 * 60);
    total += frames;
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
  Report(state, frames, total);
}

BENCHMARK(BM_MapReplay)->Args({0, 0})->Args({1, 5})->Args({2, 9})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapReplayRun)->Args({0, 0})->Args({2, 9})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapAutoplay)->Args({0, 0})->Args({1, 5})->Args({2, 9})->Unit(benchmark::kMillisecond);

}  // namespace
