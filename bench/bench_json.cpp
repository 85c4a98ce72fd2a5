/*
 * Compares two JSON parsers on the same text. Both benchmarks take it from one shared cache, parse
 * it into a new tree on each pass and report their speed in bytes, so the two results can be set
 * side by side.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/json/Json.h"
#include "platform/json/JsonFast.h"

// The largest scene, parsed to a tree by the fast reader and by the
// library's parser; bytes_per_second is the text's size over the time.
namespace {

const std::string& MainMenuText() {
  // Read once, on the first call, and kept for the whole process. Callers fetch it before their
  // timed loop, so reading the file is not measured.
  static const std::string text = [] {
    std::ifstream in(MD_SOURCE_ASSETS "/scenes/Mainmenu.json", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  return text;
}

void BM_JsonMainMenuFast(benchmark::State& state) {
  const std::string& text = MainMenuText();
  for (auto _ : state) {
    nlohmann::ordered_json tree;
    if (!plat::FastParseJson(text, tree)) state.SkipWithError("the fast reader refused Mainmenu.json");
    benchmark::DoNotOptimize(tree);
  }
  // The total over all passes, since the library divides it by the whole time.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonMainMenuFast)->Unit(benchmark::kMicrosecond);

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
