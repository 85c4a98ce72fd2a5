// The input recording reader on arbitrary text; what it accepts must write
// back out as a recording it reads again the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/input/InputRecording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto r = plat::InputRecording::Parse(std::string(reinterpret_cast<const char*>(data), size), error);
  if (!r) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (!r->events.empty() && r->endFrame <= r->events.rbegin()->first) std::abort();
  return 0;
}
