#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/core/Log.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "tests/support/TestApp.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> NamesIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(std::string(MD_SOURCE_ASSETS) + "/" + folder, ec)) {
    std::string f = e.path().filename().string();
    if (f.size() > suffix.size() && f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(f.substr(0, f.size() - suffix.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The log lines the ad service writes whenever a scene with it starts, and
// the world point of the HUD's top-left anchor (a vector in the log's text
// form); they are the game's own diagnostics, not load problems.
std::vector<std::string> LoadProblems() {
  static const std::vector<std::string> kAdStart = {
      "AdsHandler -> call for cache here", "<color=red>AdsHandler : LOADING BANNER ANDROID</color>",
      "isadmob: True"};
  static const std::regex kAnchor(R"(\(-?[0-9]+\.[0-9]+, -?[0-9]+\.[0-9]+, -?[0-9]+\.[0-9]+\))");
  std::vector<std::string> out;
  for (const std::string& l : plat::Log::Captured())
    if (std::find(kAdStart.begin(), kAdStart.end(), l) == kAdStart.end() && !std::regex_match(l, kAnchor))
      out.push_back(l);
  return out;
}

// Every scene and template the game ships loads without a log line beyond the
// ad service's start: every field binds, every reference and asset resolves.
TEST(ShippedAssetsTest, EverySceneAndTemplateLoadsCleanly) {
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS);
  std::vector<std::string> scenes = NamesIn("scenes", ".json");
  for (const std::string& name : app->world().settings().scenes)
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), name), scenes.end()) << "the build lists a missing scene " << name;
  for (const std::string& name : scenes) {
    plat::Log::ClearCapture();
    EXPECT_TRUE(app->LoadScene(name)) << name;
    app->StepFrames(2);
    EXPECT_EQ(LoadProblems(), std::vector<std::string>{}) << name;
  }
  for (const std::string& name : NamesIn("resources", ".object.json")) {
    plat::Log::ClearCapture();
    plat::ObjectTemplate* t = plat::Resources::LoadTemplate(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_NE(app->world().Instantiate(*t, {0, 0, 0}), nullptr) << name;
    EXPECT_EQ(plat::Log::Captured(), std::vector<std::string>{}) << name;
  }
}

}  // namespace
