#pragma once
#include <memory>
#include <string>

#include "platform/app/App.h"

namespace mdtest {

// A headless app on a throwaway store and a given assets folder, as every
// engine and game test runs it.
inline std::unique_ptr<plat::App> MakeApp(const std::string& assetsDir, uint64_t seed = 7) {
  return std::make_unique<plat::App>(plat::AppOptions::Headless(assetsDir, seed));
}

}  // namespace mdtest
