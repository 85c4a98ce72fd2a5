#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace plat {

// Reads a whole file given on the command line or found in the assets, but
// never more than `maxBytes`: a device such as /dev/zero or a huge file is
// refused instead of filling memory. nullopt with `error` naming the path
// when it is missing, a folder, unreadable or too large.
std::optional<std::string> ReadTextFile(const std::string& path, size_t maxBytes, std::string& error);

}  // namespace plat
