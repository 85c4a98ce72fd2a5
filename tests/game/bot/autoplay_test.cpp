#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "game/bot/Autoplay.h"
#include "game/menu/Menu1.h"
#include "platform/app/App.h"
#include "platform/app/Driver.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "tests/support/TestApp.h"

namespace {

std::unique_ptr<plat::Driver> MakeAutoplay(const std::vector<std::string>& args, std::string& error) {
  const plat::DriverInfo* d = plat::FindDriver("--autoplay");
  return d ? d->make(args, error) : nullptr;
}

TEST(Autoplay, UnlocksTheMapAndClicksItsWayThere) {
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS, 1);
  std::string error;
  app->SetDriver(MakeAutoplay({"1", "4"}, error));
  ASSERT_TRUE(app->driver()) << error;
  EXPECT_EQ(app->prefs().Read("level1"), 1);
  EXPECT_EQ(app->prefs().Read("map14"), 1);
  EXPECT_FALSE(app->prefs().Has("map15"));
  ASSERT_TRUE(app->Boot());
  for (int i = 0; i < 20 * 60 && app->world().activeSceneName() != "Gameplay"; ++i) app->Step();
  EXPECT_EQ(app->world().activeSceneName(), "Gameplay");
  EXPECT_EQ(Menu1::selectedLevel, 1);
  EXPECT_EQ(Menu1::selectedMap, 4);
}

// Scenes without the menu: the bot finds nothing to click, and its frame
// limit ends the run.
TEST(Autoplay, ARunThatGetsNowhereEndsAsAGameOverAtTheFrameLimit) {
  auto app = mdtest::MakeApp(MD_TEST_DATA "/core", 1);
  std::string error;
  app->SetDriver(MakeAutoplay({"0", "2"}, error));
  ASSERT_TRUE(app->Boot());
  EXPECT_EQ(app->Run(), 1);
  EXPECT_EQ(plat::Time::frameCount(), uint64_t(Autoplay::kFrameLimit));
  auto* bot = dynamic_cast<Autoplay*>(app->driver());
  ASSERT_TRUE(bot);
  EXPECT_FALSE(bot->finished());
  EXPECT_EQ(bot->ResultLine(), "result: game over frames=18000 carrots=0/0 cups=0 lives=0");
}

// The game-speed assist slows a window's steps against real time and nothing
// else: headless, the run at 70 % is the run at 100 %, step for step. Being
// assisted, it keeps no best time and no ghost, and says so on the result panel.
TEST(Autoplay, AtSeventyPercentTheSameRunThatKeepsNoRecord) {
  struct Out {
    std::string line;
    bool bestTime = false, ghost = false, badge = false, carrots = false;
    float pace = 0;
  };
  auto play = [](int speed) {
    Out o;
    auto app = mdtest::MakeApp(MD_SOURCE_ASSETS, 1);
    if (speed != 100) app->prefs().Write("gameSpeed", speed);
    std::string error;
    app->SetDriver(MakeAutoplay({"0", "0"}, error));
    EXPECT_TRUE(app->Boot());
    app->Run();
    auto* bot = dynamic_cast<Autoplay*>(app->driver());
    if (!bot) return o;
    o.line = bot->ResultLine();
    o.bestTime = app->prefs().Has("bestTime00");
    o.ghost = plat::Prefs::GetBytes("ghost00").has_value();
    o.carrots = app->prefs().Read("carrot") > 0;
    plat::SceneObject* badge = app->world().FindPath("Canvas/FinishGame/Score/AssistBadge");
    o.badge = badge && badge->activeSelf();  // the panel itself comes up after the finish's step
    o.pace = plat::Time::pace();
    return o;
  };
  const Out full = play(100), slow = play(70);
  EXPECT_NE(full.line.find("result: finished"), std::string::npos) << full.line;
  EXPECT_EQ(slow.line, full.line);
  EXPECT_FLOAT_EQ(full.pace, 1);
  EXPECT_FLOAT_EQ(slow.pace, 0.7f);
  EXPECT_TRUE(full.bestTime && full.ghost && !full.badge);
  EXPECT_FALSE(slow.bestTime) << "an assisted finish is no best time";
  EXPECT_FALSE(slow.ghost);
  EXPECT_TRUE(slow.badge);
  EXPECT_TRUE(slow.carrots) << "its carrots still count";
}

TEST(Autoplay, RefusesWhatIsNotALevelAndMap) {
  const std::vector<std::vector<std::string>> cases = {{"3", "0"}, {"0", "10"}, {"-1", "2"}, {"a", "1"}, {"1"}, {}};
  for (const auto& args : cases) {
    std::string error;
    EXPECT_FALSE(MakeAutoplay(args, error)) << args.size();
    EXPECT_NE(error.find("level 0..2 and a map 0..9"), std::string::npos);
  }
  // The program says so and stops before it starts a run.
  for (const char* args : {"--autoplay 3 0", "--autoplay 1"}) {
    int status = std::system((std::string(MD_GAME_BINARY) + " --headless " + args + " >/dev/null 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
  }
}

TEST(Autoplay, RefusesHumanOptionsThatMakeNoSense) {
  const std::vector<std::vector<std::string>> cases = {
      {"0", "1", "--pilot", "robot"},          {"0", "1", "--timing-ms", "50"},
      {"0", "1", "--sprint"},                  {"0", "1", "--pilot", "human", "--timing-ms", "-5"},
      {"0", "1", "--pilot", "human", "--timing-ms", "fast"}, {"0", "1", "--pilot"}};
  for (const auto& args : cases) {
    std::string error;
    EXPECT_FALSE(MakeAutoplay(args, error)) << args.back();
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_TRUE(MakeAutoplay({"0", "1", "--pilot", "human", "--timing-ms", "80", "--sprint"}, error)) << error;
}

// The human pilot's timing errors come from the run's seed: the same seed plays the same
// presses, frame for frame, and another seed presses at other times.
TEST(Autoplay, HumanPilotIsTheSameForASeed) {
  std::string dir = std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp";
  auto play = [&](int seed, const std::string& name) {
    std::string path = dir + "/human_" + name + ".input";
    std::string cmd = std::string(MD_GAME_BINARY) + " --headless --autoplay 2 0 --pilot human --timing-ms 80 --seed " +
                      std::to_string(seed) + " --record " + path + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << cmd;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  std::string a = play(4, "a"), b = play(4, "b"), c = play(5, "c");
  // Clicks through the menu, then D and a tap of A for each jump.
  ASSERT_GT(std::count(a.begin(), a.end(), '\n'), 15) << a;
  EXPECT_EQ(a, b);
  // The header names the seed; the presses after it differ too.
  auto presses = [](const std::string& rec) { return rec.substr(rec.find('\n', rec.find("driver"))); };
  EXPECT_NE(presses(a), presses(c));
}

}  // namespace
