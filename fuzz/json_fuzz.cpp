// The fast JSON reader on arbitrary text: whatever it takes, the library's
// parser takes too and reads as the same tree, kinds included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/json/JsonFast.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  nlohmann::ordered_json fast;
  if (!plat::FastParseJson(text, fast)) return 0;
  nlohmann::ordered_json library;
  std::string error;
  if (!plat::LibraryParseJson(text, library, error)) std::abort();
  if (!plat::SameJsonTree(fast, library)) std::abort();
  return 0;
}
