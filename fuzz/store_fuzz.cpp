// The store opener on any file: a database of ours, another program's, a
// damaged one or garbage. Whatever the file, the store opens (in memory at
// worst), what is written reads back, and nothing is deleted.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/prefs/PreferenceStore.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path dir = fs::temp_directory_path() / ("md-store-fuzz-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  const std::string path = (dir / "prefs.db").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  {
    plat::PreferenceStore store(path);
    (void)store.Read("carrot");
    (void)store.ReadBytes("ghost00");
    store.Write("map01", 1);
    const int32_t total = store.Add("carrot", 3);
    if (store.Read("map01") != 1 || store.Read("carrot") != total) std::abort();
    store.WriteLowerWithBytes("bestTime00", 9000, "ghost00", {1, 2, 3}, 1000, 3600000);
    if (store.Read("bestTime00") > 9000 && store.Read("bestTime00") <= 3600000) std::abort();
    (void)store.Atomically([&] { return store.Take("carrot", 1); });
  }
  // The input is never deleted: it is where it was, moved aside, or left beside the store.
  size_t files = 0;
  for (auto& e : fs::directory_iterator(dir)) files += e.path().filename().string().rfind("prefs.db", 0) == 0;
  if (size > 0 && files == 0) std::abort();
  return 0;
}
