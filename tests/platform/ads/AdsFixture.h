/*
 * Gives the ad tests a fresh app for each test, a way to step its frames, and searches over the
 * captured log.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdSettings.h"
#include "platform/core/Log.h"
#include "tests/support/TestApp.h"

namespace adstest {

// A headless app on tests/data/ads (its ads.json overrides the build's ids).
class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override { app = mdtest::MakeApp(MD_TEST_DATA "/ads"); }
  void Frames(int n) { app->StepFrames(n); }

  // Searching backwards from position 0 can match only at the very start of a line, so a prefix
  // further along does not count.
  static std::vector<std::string> LinesStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : plat::Log::Captured())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  static bool LogMentions(const std::string& part) {
    const auto& lines = plat::Log::Captured();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  // Lives as long as the fixture, so ads that are local to a test body are gone before the app is.
  std::unique_ptr<plat::App> app;
};

}  // namespace adstest
