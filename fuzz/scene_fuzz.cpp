// The scene and map loader on arbitrary text, with the game's classes
// registered: a file either builds or is refused with nothing left behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/json/Json.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Never destroyed: at exit it would outlive the asset caches it points into.
  static plat::App* app = [] {
    plat::Log::SetEchoToStderr(false);
    return new plat::App(plat::AppOptions::Headless(MD_SOURCE_ASSETS));
  }();
  plat::JsonParseResult parsed = plat::ParseJson(std::string(reinterpret_cast<const char*>(data), size));
  if (!parsed.ok) return 0;
  plat::World& world = app->world();
  std::string error;
  if (!plat::SceneLoader::Build(world, parsed.value, "fuzz.json", error)) {
    if (world.objectCount() != 0 || error.empty()) std::abort();
  } else {
    app->Step();  // creation, start and one frame of whatever was built
  }
  world.DestroyAllNow();
  plat::Log::ClearCapture();
  return 0;
}
