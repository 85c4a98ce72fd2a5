#pragma once
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/app/App.h"

namespace mdtest {

// A headless app on a throwaway store and a given assets folder, as every
// engine and game test runs it.
inline std::unique_ptr<plat::App> MakeApp(const std::string& assetsDir, uint64_t seed = 7) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  plat::AppOptions o;
  o.headless = true;
  o.tempPrefs = true;
  o.seeded = true;
  o.seed = seed;
  o.assetsDir = assetsDir;
  return std::make_unique<plat::App>(o);
}

}  // namespace mdtest
