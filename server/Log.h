#pragma once
#include <string>

namespace mds {
// One line on standard error, with the time.
void Log(const std::string& line);
}  // namespace mds
