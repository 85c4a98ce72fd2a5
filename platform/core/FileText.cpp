/*
 * Reads a file in blocks of up to 64 KiB, giving up once the total would pass the caller's limit.
 */
#include "platform/core/FileText.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace plat {

std::optional<std::string> ReadTextFile(const std::string& path, size_t maxBytes, std::string& error) {
  struct stat st {};
  // On Linux fopen accepts a folder for reading and only the read fails, so folders are caught
  // here.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = path + " is a folder, not a file";
    return std::nullopt;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::string text;
  char buf[65536];
  while (size_t n = std::fread(buf, 1, sizeof buf, f.get())) {
    // Tested before appending; a file of exactly maxBytes still passes.
    if (text.size() + n > maxBytes) {
      error = path + " is larger than " + std::to_string(maxBytes / 1024) + " KiB";
      return std::nullopt;
    }
    text.append(buf, n);
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (std::ferror(f.get())) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  return text;
}

}  // namespace plat
