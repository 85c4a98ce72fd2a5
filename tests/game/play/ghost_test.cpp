/*
 * Checks the ghost of a best run, first as stored bytes and then in whole runs of level 0 map 0
 * played by the autoplay driver. PlayMap00 seeds a store, steps the app until the bot quits, and
 * hands back the best time and ghost bytes left in the store; a callback can watch or disturb the
 * run on the way. Three tests feed one run's time and ghost into later runs, which works because
 * the bot repeats its run exactly. The last test uses a store file shared with another program
 * that holds its write lock.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include "game/bot/Autoplay.h"
#include "game/data/RunRecords.h"
#include "game/data/SaveKeys.h"
#include "game/play/GameManager.h"
#include "game/play/GhostPath.h"
#include "game/play/GhostRun.h"
#include "game/play/PlayerController.h"
#include "platform/app/App.h"
#include "platform/app/Driver.h"
#include "platform/core/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "tests/support/HeldStoreLock.h"
#include "tests/support/TestApp.h"

namespace {

// ---- the stored form -------------------------------------------------------

GhostPath SamplePath() {
  GhostPath p;
  p.level = 1;
  p.map = 4;
  p.skin = 3;
  p.timeMs = 12345;
  float x = -4, y = -0.5f;
  for (int i = 0; i < 120; ++i) {
    x += 0.3337f;
    y = -0.5f + 2.0f * std::sin(float(i) * 0.2f);
    GhostSample s{x, y, float(i % 7) * 4.01f - 12, i % 8, float(i % 20) * 0.0213f};
    // Setting x as well as the sample makes the later samples go on from 250, so the path has one
    // jump, from about 16, and not a second one back.
    if (i == 60) s.x = x = 250;  // a continue puts the bunny far back or ahead
    p.Add(s);
  }
  return p;
}

TEST(GhostPath, KeepsEverySampleCloseAndJumpsWhole) {
  const GhostPath p = SamplePath();
  std::string why;
  auto back = GhostPath::Decode(p.Encode(), 1, 4, why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->skin, 3);
  EXPECT_EQ(back->timeMs, 12345);
  ASSERT_EQ(back->size(), p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_NEAR((*back)[i].x, p[i].x, 1e-4) << i;
    EXPECT_NEAR((*back)[i].y, p[i].y, 1e-4) << i;
    EXPECT_NEAR((*back)[i].rotation, p[i].rotation, 0.006) << i;
    EXPECT_EQ((*back)[i].state, p[i].state) << i;
    EXPECT_NEAR((*back)[i].stateTime, p[i].stateTime, 0.0013) << i;
  }
  // SamplePath never sets this flag; it follows from the large step in x.
  EXPECT_TRUE((*back)[60].jump);
  // No smear across the teleport: just before it the ghost is still where it was.
  const float before = 59.9f * GhostPath::kSampleSeconds;
  // Blending samples 59 and 60 would put x at about 227 here, nine tenths of the way from 16 to
  // 250.
  EXPECT_NEAR(back->At(before).x, (*back)[59].x, 1e-4);
  EXPECT_NEAR(back->At(60 * GhostPath::kSampleSeconds).x, 250, 1e-3);
  // Two minutes of samples stay a few tens of kilobytes.
  GhostPath longRun;
  // At thirty samples a second; the limit leaves about 8.5 bytes for each.
  for (int i = 0; i < 3600; ++i) longRun.Add({float(i) * 0.33f, 0, 0, 0, 0});
  EXPECT_LT(longRun.Encode().size(), 30u * 1024);
}

TEST(GhostPath, RefusesWhatIsNotAWholePathOfThisMap) {
  const std::vector<uint8_t> good = SamplePath().Encode();
  auto with = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return b;
  };
  // Byte 6 holds the map, 4 in the sample, and bytes 12 to 15 the sample count; raising the last
  // of those claims far more samples than the bytes that follow could hold.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"empty", {}},
      {"other magic", with([](auto& b) { b[0] = 'X'; })},
      {"other version", with([](auto& b) { b[4] = 9; })},
      {"other map", with([](auto& b) { b[6] = 5; })},
      {"cut short", with([](auto& b) { b.resize(b.size() - 3); })},
      {"bytes left over", with([](auto& b) { b.push_back(0); })},
      {"no samples", with([](auto& b) { b[12] = b[13] = b[14] = b[15] = 0; })},
      {"more samples than a run holds", with([](auto& b) { b[15] = 0x7f; })},
  };
  for (const auto& [name, bytes] : cases) {
    std::string why;
    EXPECT_FALSE(GhostPath::Decode(bytes, 1, 4, why)) << name;
    EXPECT_FALSE(why.empty()) << name;
  }
}

TEST(RunRecords, ClockText) {
  EXPECT_EQ(RunRecords::ClockText(0), "00:00.00");
  EXPECT_EQ(RunRecords::ClockText(65.4321), "01:05.43");
  // Rounding to hundredths has to carry into the minutes, or this would read 00:60.00.
  EXPECT_EQ(RunRecords::ClockText(59.999), "01:00.00");
}

// ---- whole runs ------------------------------------------------------------

// The bot plays level 0 map 0 on a store seeded with `prefs` and `bytes`; the
// callback sees every step once the gameplay scene runs.
struct RunResult {
  bool finished = false;
  // This and the ghost stay empty when the store holds no such value, so a missing record differs
  // from a time of zero.
  std::optional<int> bestMs;
  std::optional<std::vector<uint8_t>> ghost;
  std::string result;
};

// A ghost can be passed only along with a best time in prefs, as prefs.at throws for a missing
// key.
RunResult PlayMap00(const std::map<std::string, int>& prefs, const std::optional<std::vector<uint8_t>>& ghost,
                    const std::function<void(plat::App&, GhostRun*)>& eachStep = {}) {
  auto app = mdtest::MakeApp(MD_SOURCE_ASSETS, 1);
  for (auto& [k, v] : prefs) app->prefs().Write(k, v);
  if (ghost) app->prefs().WriteWithBytes(RunRecords::BestTimeKey(0, 0), prefs.at(RunRecords::BestTimeKey(0, 0)),
                                         RunRecords::GhostKey(0, 0), *ghost);
  std::string error;
  app->SetDriver(plat::FindDriver("--autoplay")->make({"0", "0"}, error));
  EXPECT_TRUE(app->Boot());
  // The frame limit ends a run that never gets there; finished then stays false and the caller can
  // print the bot's result line.
  for (int i = 0; i < Autoplay::kFrameLimit && !app->quitRequested(); ++i) {
    app->Step();
    if (eachStep && app->world().activeSceneName() == "Gameplay") eachStep(*app, app->world().FindFirst<GhostRun>());
  }
  auto* bot = dynamic_cast<Autoplay*>(app->driver());
  RunResult r;
  r.finished = bot && bot->finished();
  r.result = bot ? bot->ResultLine() : "";
  if (app->prefs().Has(RunRecords::BestTimeKey(0, 0))) r.bestMs = app->prefs().Read(RunRecords::BestTimeKey(0, 0));
  r.ghost = app->prefs().ReadBytes(RunRecords::GhostKey(0, 0));
  return r;
}

TEST(GhostRun, AFinishKeepsItsTimeOnlyWhenFaster) {
  const RunResult first = PlayMap00({}, std::nullopt);
  ASSERT_TRUE(first.finished) << first.result;
  ASSERT_TRUE(first.bestMs && first.ghost);
  const int ms = *first.bestMs;
  EXPECT_GT(ms, 5000);  // a real time of a whole map
  const std::vector<uint8_t> other = {1, 2, 3};
  struct Case {
    const char* name;
    std::optional<int> stored;
    int expected;
    bool ghostReplaced;
  };
  // With a run of 20000 ms, a stored 19500 stays, 20500 becomes 20000, and an equal time keeps the
  // old ghost. A negative value does not count as a time, or -7 could never be beaten.
  const Case cases[] = {
      {"slower than the stored best", ms - 500, ms - 500, false},
      {"faster than the stored best", ms + 500, ms, true},
      {"equal to the stored best", ms, ms, false},
      {"a stored value that is no time", -7, ms, true},
  };
  for (const Case& c : cases) {
    const RunResult r = PlayMap00({{RunRecords::BestTimeKey(0, 0), *c.stored}}, other);
    ASSERT_TRUE(r.finished) << c.name;
    EXPECT_EQ(r.bestMs, c.expected) << c.name;
    EXPECT_EQ(r.ghost, c.ghostReplaced ? first.ghost : std::optional(other)) << c.name;
  }
}

TEST(GhostRun, TheGhostRetracesTheBestRunThroughAPauseAndADeath) {
  // The first run: where the bunny stood at each step of its clock.
  std::map<long, plat::Vec3> path;
  const RunResult first = PlayMap00({}, std::nullopt, [&](plat::App&, GhostRun* g) {
    // The key is the run clock in sixtieths of a second, so the second run can be compared at
    // equal clock times even after its step count has moved on.
    if (g && PlayerController::start && !PlayerController::finish)
      path[std::lround(g->clockSeconds() * 60)] = plat::World::Current()->FindPath("Bunny")->position();
  });
  ASSERT_TRUE(first.finished);
  ASSERT_TRUE(first.ghost);
  ASSERT_GT(path.size(), 600u);

  int steps = 0, compared = 0, paused = 0;
  bool died = false;
  const RunResult second = PlayMap00({{RunRecords::BestTimeKey(0, 0), *first.bestMs}}, first.ghost,
                                     [&](plat::App& app, GhostRun* g) {
    if (!g || !PlayerController::start || PlayerController::finish) return;
    ASSERT_TRUE(g->hasGhost());
    ++steps;
    GameManager* gm = GameManager::_gameManager;
    if (steps == 200) gm->PauseGame();
    // Steps 201 to 260 are spent paused, sixty in all, and are not compared.
    if (steps > 200 && steps <= 260) {
      ++paused;
      if (steps == 260) gm->ResumeGame();
      return;
    }
    // Throw the bunny onto the first hazard ahead: it dies, the ghost runs on.
    plat::SceneObject* bunny = app.world().FindPath("Bunny");
    if (steps == 400 && !died) {
      // Searches depth first and returns the first hazard in tree order that lies more than 2
      // units ahead, so it need not be the nearest. It is a std::function because it calls itself.
      std::function<plat::SceneObject*(plat::SceneObject*)> hazard = [&](plat::SceneObject* o) -> plat::SceneObject* {
        if (o->tag() == "dead" && o->position().x > bunny->position().x + 2) return o;
        for (plat::SceneObject* c : o->children())
          if (plat::SceneObject* h = hazard(c)) return h;
        return nullptr;
      };
      for (plat::SceneObject* root : app.world().roots())
        if (plat::SceneObject* h = hazard(root)) {
          bunny->SetPosition(h->position());
          died = true;
          break;
        }
    }
    auto it = path.find(std::lround(g->clockSeconds() * 60));
    // The ghost has a sample at each second tick of the clock; between samples its place is
    // blended and may differ slightly from the real path.
    if (it == path.end() || std::lround(g->clockSeconds() * 60) % 2) return;  // compare where samples fall
    const plat::Vec3 ghost = g->object()->position();
    EXPECT_NEAR(ghost.x, it->second.x, 0.01) << "step " << steps;
    EXPECT_NEAR(ghost.y, it->second.y, 0.01) << "step " << steps;
    ++compared;
  });
  EXPECT_EQ(paused, 60);
  EXPECT_TRUE(died);
  EXPECT_GT(compared, 250);
}

TEST(GhostRun, TheSettingsSwitchHidesTheGhost) {
  const RunResult first = PlayMap00({}, std::nullopt);
  ASSERT_TRUE(first.ghost);
  int shown = 0, steps = 0;
  PlayMap00({{RunRecords::BestTimeKey(0, 0), *first.bestMs}, {SaveKeys::kHideGhosts, 1}}, first.ghost,
            [&](plat::App&, GhostRun* g) {
              ++steps;
              // Adds 1 for each step with a ghost. The step count below shows that the zero comes
              // from a run that really took place.
              shown += g && g->hasGhost();
            });
  EXPECT_GT(steps, 600);
  EXPECT_EQ(shown, 0);
}

TEST(GhostRun, ADamagedGhostIsIgnoredAndTheMapPlays) {
  plat::Log::ClearCapture();
  // Ten bytes end before the sample count at bytes 12 to 15, so the path cannot be read.
  const std::vector<uint8_t> junk = {'M', 'D', 'G', 'H', 1, 0, 0, 0, 9, 9};
  int seen = 0;
  const RunResult r = PlayMap00({{RunRecords::BestTimeKey(0, 0), 999999}}, junk, [&](plat::App&, GhostRun* g) {
    if (g && !g->hasGhost()) ++seen;
  });
  EXPECT_TRUE(r.finished) << r.result;
  EXPECT_GT(seen, 0);
  int lines = 0;
  for (const std::string& l : plat::Log::Captured()) lines += l.rfind("Ghost of level 0 map 0 ignored", 0) == 0;
  // The damage is reported once for the run, not at each step.
  EXPECT_EQ(lines, 1);
}

// Another instance holds the store's write lock for the whole run (its
// faster finish of the same map not yet committed) while the bot plays and
// takes carrots: the run goes on step by step and finishes while the lock is
// held, every write waiting in memory; once the lock frees, the carrots reach
// the file, and of the two finishes the faster keeps its time and its ghost.
TEST(GhostRun, AStoreHeldByAnotherProgramStopsNoStepAndKeepsTheFasterFinish) {
  const std::string path = testing::TempDir() + "/held-" + std::to_string(::getpid()) + ".db";
  for (const char* side : {"", "-wal", "-shm"}) std::remove((path + side).c_str());
  const std::string key = RunRecords::BestTimeKey(0, 0);
  // The other instance writes a finish of 2 s, which it commits when released.
  test_support::HeldStoreLock other(
      path, "CREATE TABLE IF NOT EXISTS blobs(k TEXT PRIMARY KEY, v BLOB NOT NULL) WITHOUT ROWID;"
            "INSERT INTO prefs VALUES('" + key + "', 2000); INSERT INTO blobs VALUES('" +
                RunRecords::GhostKey(0, 0) + "', x'090909');");
  ASSERT_TRUE(other.started());
  {
    plat::AppOptions o = plat::AppOptions::Headless(MD_SOURCE_ASSETS, 1);
    o.tempPrefs = false;
    o.prefsPath = path;
    plat::App app(o);
    std::string error;
    app.SetDriver(plat::FindDriver("--autoplay")->make({"0", "0"}, error));
    ASSERT_TRUE(app.Boot());
    bool holding = false;
    int stepsHeld = 0;
    plat::Log::ClearCapture();
    for (int i = 0; i < Autoplay::kFrameLimit && !app.quitRequested(); ++i) {
      app.Step();
      if (!holding && app.world().activeSceneName() == "Gameplay") {
        // The lock is taken only once the gameplay scene is up, so booting is not part of what is
        // tested.
        ASSERT_TRUE(other.Take());
        holding = true;
      } else if (holding) {
        ++stepsHeld;
      }
    }
    auto* bot = dynamic_cast<Autoplay*>(app.driver());
    ASSERT_TRUE(bot && bot->finished()) << (bot ? bot->ResultLine() : "");
    const std::string result = bot->ResultLine();
    const int carrots = std::stoi(result.substr(result.find("carrots=") + 8));
    EXPECT_GT(carrots, 10) << result;
    EXPECT_GT(stepsHeld, 300) << "a whole map's steps while the lock was held";
    EXPECT_TRUE(app.prefs().busy());
    // Reads see the value still waiting in memory, not the 2000 the other program has yet to
    // commit.
    EXPECT_GT(app.prefs().Read(key), 5000) << "this run sees its own time";
    int lines = 0;
    for (const std::string& l : plat::Log::Captured()) lines += l.rfind("Carrot total ", 0) == 0;
    EXPECT_EQ(lines, carrots);

    ASSERT_TRUE(other.Release());
    // Releasing commits the other finish first; these steps let the waiting writes go through
    // after it.
    for (int i = 0; i < 12; ++i) app.Step();
    EXPECT_FALSE(app.prefs().busy());
    // A second store on the same path reads what is in the file, not what the app keeps in memory.
    plat::PreferenceStore file(path);
    EXPECT_EQ(file.Read(SaveKeys::kCarrot), carrots) << "every carrot reached the file";
    // The 2000 was not visible when this run finished, so the faster time has to be settled when
    // the waiting write lands.
    EXPECT_EQ(file.Read(key), 2000) << "the faster finish stays";
    EXPECT_EQ(file.ReadBytes(RunRecords::GhostKey(0, 0)), (std::vector<uint8_t>{9, 9, 9}));
  }
  EXPECT_TRUE(other.Release());
  // The app and the second store were closed at the end of the block above, so the database and
  // its side files can go.
  for (const char* side : {"", "-wal", "-shm"}) std::remove((path + side).c_str());
}

}  // namespace
