// The scenario script parser on arbitrary text: it must refuse or accept,
// never crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/app/ScriptRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::ScriptRunner runner;
  std::string error;
  runner.Parse(std::string(reinterpret_cast<const char*>(data), size), error);
  return 0;
}
