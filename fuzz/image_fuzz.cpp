// The image check every file passes before it is opened, on any bytes: what
// it accepts is within the size cap, and decodes (when it does) to the size
// its header gave.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/render/Painter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("md-image-fuzz-" + std::to_string(::getpid()) + ".png")).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  int w = 0, h = 0;
  std::string error;
  if (!plat::Texture::CheckFile(path, w, h, error)) {
    if (error.find(path) == std::string::npos) std::abort();  // a refusal names the file
    return 0;
  }
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192 || int64_t(w) * h > int64_t(4096) * 4096) std::abort();
  if (auto t = plat::Texture::LoadFile(path); t && (t->width() != w || t->height() != h)) std::abort();
  return 0;
}
