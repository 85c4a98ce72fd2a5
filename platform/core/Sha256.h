#pragma once
#include <cstdint>
#include <string>

namespace plat {

// SHA-256 of a byte string as 64 lower-case hex digits: the version of a map
// file the online boards compare.
std::string Sha256Hex(const std::string& bytes);

}  // namespace plat
