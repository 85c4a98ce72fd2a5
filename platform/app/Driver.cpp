/*
 * Keeps the driver list in a function-local static, built on first use, so that static
 * initialisers in other files can register before main.
 */
#include "platform/app/Driver.h"

namespace plat {
namespace {
std::vector<DriverInfo>& Entries() {
  static std::vector<DriverInfo> e;
  return e;
}
}  // namespace

bool RegisterDriver(DriverInfo info) {
  Entries().push_back(std::move(info));
  return true;
}

const DriverInfo* FindDriver(const std::string& flag) {
  for (auto& d : Entries())
    if (d.flag == flag) return &d;
  return nullptr;
}

const std::vector<DriverInfo>& Drivers() { return Entries(); }

}  // namespace plat
