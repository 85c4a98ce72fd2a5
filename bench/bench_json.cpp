/*
 * Times three readers on the same JSON text, each in its own benchmark. The text is read from disk
 * once per process and shared; each benchmark fetches it before its loop, so reading the file
 * stays outside the timed part. Each round parses into a fresh result and destroys it again, and
 * both count in the time.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/json/Json.h"
#include "platform/json/JsonParsers.h"

// The largest scene, parsed to a tree by simdjson's reader, by nlohmann's
// parser and by ParseJson as loads call it; bytes_per_second is the text's
// size over the time.
namespace {

const std::string& MainMenuText() {
  // Initialised on the first call and kept until exit, so the references the benchmarks hold stay
  // valid through their loops.
  static const std::string text = [] {
    std::ifstream in(MD_SOURCE_ASSETS "/scenes/Mainmenu.json", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  return text;
}

void BM_JsonMainMenuSimd(benchmark::State& state) {
  const std::string& text = MainMenuText();
  for (auto _ : state) {
    nlohmann::ordered_json tree;
    if (!plat::SimdParseJson(text, tree)) state.SkipWithError("simdjson's reader refused Mainmenu.json");
    // Keeps the compiler from dropping work on a tree that nothing else reads.
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonMainMenuSimd)->Unit(benchmark::kMicrosecond);

void BM_JsonMainMenuParseJson(benchmark::State& state) {
  const std::string& text = MainMenuText();
  for (auto _ : state) {
    plat::JsonParseResult r = plat::ParseJson(text);
    if (!r.ok) state.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonMainMenuParseJson)->Unit(benchmark::kMicrosecond);

void BM_JsonMainMenuLibrary(benchmark::State& state) {
  const std::string& text = MainMenuText();
  for (auto _ : state) {
    nlohmann::ordered_json tree;
    std::string error;
    if (!plat::LibraryParseJson(text, tree, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonMainMenuLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace
