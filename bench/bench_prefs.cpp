#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/prefs/PreferenceStore.h"

namespace {

// A store in a fresh temporary folder, removed with it.
struct TempStore {
  std::string dir;
  std::unique_ptr<plat::PreferenceStore> store;
  TempStore() {
    char tmpl[] = "/tmp/md-bench-prefs-XXXXXX";
    dir = mkdtemp(tmpl) ? tmpl : ".";
    store = std::make_unique<plat::PreferenceStore>(dir + "/prefs.db");
  }
  ~TempStore() {
    store.reset();
    std::error_code ec;
    if (dir != ".") std::filesystem::remove_all(dir, ec);
  }
};

// One committed write, as when the game saves progress.
void BM_PrefWrite(benchmark::State& state) {
  TempStore t;
  int32_t v = 0;
  for (auto _ : state) t.store->Write("HighScore", ++v);
  if (!t.store->persistent()) state.SkipWithError("store fell back to memory");
}
BENCHMARK(BM_PrefWrite);

void BM_PrefRead(benchmark::State& state) {
  TempStore t;
  t.store->Write("HighScore", 1234);
  for (auto _ : state) benchmark::DoNotOptimize(t.store->Read("HighScore"));
  if (!t.store->persistent()) state.SkipWithError("store fell back to memory");
}
BENCHMARK(BM_PrefRead);

// One carrot taken: the add happens inside the store, with its new total returned.
void BM_PrefAdd(benchmark::State& state) {
  TempStore t;
  for (auto _ : state) benchmark::DoNotOptimize(t.store->Add("carrot", 1));
  if (!t.store->writable()) state.SkipWithError("store cannot be written");
}
BENCHMARK(BM_PrefAdd);

}  // namespace
