/*
 * Turns a replay into one result line and an exit status. MakeVerifyRun checks the arguments and
 * builds the driver; Prepare opens the map in the store, Observe polls the world for the first
 * finish and copies its figures into members, and Finish prints them. Two flags carry the outcome:
 * ended_ stops further watching, finished_ tells Finish which line to print. If neither is set
 * when the recording runs out, why_ still holds its initial reason.
 */
#include "game/bot/VerifyRun.h"

#include <cmath>
#include <fstream>
#include <iostream>

#include "game/data/RunChoice.h"
#include "game/data/RunRecords.h"
#include "game/data/SaveKeys.h"
#include "game/data/Tags.h"
#include "game/play/GameManager.h"
#include "game/play/GhostRun.h"
#include "game/play/PlayerController.h"
#include "platform/app/App.h"
#include "platform/json/Json.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

void VerifyRun::Prepare(plat::App& app) {
  // The same writes as the bot's, so its recordings replay unchanged.
  std::string level = SaveKeys::LevelKey(level_), map = SaveKeys::MapKey(SaveKeys::kMap, level_, map_);
  if (app.prefs().Read(level) != 1) app.prefs().Write(level, 1);
  if (app.prefs().Read(map) != 1) app.prefs().Write(map, 1);
  // -1 means no skin was named, and the store's own choice stays.
  if (skin_ >= 0) app.prefs().Write(SaveKeys::kBunny, skin_);
  // A run the game kept from its own scene's start (the boards' take) opens
  // that scene first, on the map it names, as the menu would have chosen it.
  if (!app.replayScene().empty()) {
    RunChoice::level = level_;
    RunChoice::map = map_;
  }
}

void VerifyRun::Observe(plat::App& app) {
  // RequestQuit only asks, so a later call must not overwrite the figures of the first finish.
  if (ended_) return;
  frames_ = plat::Time::frameCount();
  plat::World& w = app.world();
  // finish is static and so belongs to no one scene; the scene name is tested along with it.
  if (w.activeSceneName() == "Gameplay" && PlayerController::finish) {
    plat::SceneObject* bunny = w.FindWithTag(Tags::kPlayer);
    PlayerController* pc = bunny ? bunny->Get<PlayerController>() : nullptr;
    GhostRun* clock = w.FindFirst<GhostRun>();
    if (pc && clock) {
      finished_ = true;
      // The map really played, which can differ from level_ and map_ when the recording chose
      // another.
      playedLevel_ = RunChoice::level;
      playedMap_ = RunChoice::map;
      // The same rounding as the stored best time.
      timeMs_ = std::lround(clock->clockSeconds() * 1000);
      // Clock time in sixtieths of a second: 20.78 s gives 1247 steps beside 20780 ms.
      steps_ = std::llround(clock->clockSeconds() * 60);
      // The count is the player's own (private) field, read as scripts read it.
      const plat::FieldInfo* f = pc->classInfo() ? pc->classInfo()->FindField("colletectedCarrot") : nullptr;
      // An absent field or text that is no number counts as 0, and the finish still stands.
      carrots_ = f ? plat::ParseInt32(f->get(pc)).value_or(0) : 0;
      totalCarrots_ = pc->totalCarrotOfCurrentMap;
      cups_ = GameManager::_gameManager ? GameManager::_gameManager->cup : 0;
    } else {
      why_ = "the finish came without a run clock";
    }
    ended_ = true;
    app.RequestQuit();
    return;
  }
  // Tested after the finish, so one that comes on the last allowed step still counts.
  if (frames_ >= maxSteps_) {
    why_ = "no finish within " + std::to_string(maxSteps_) + " steps";
    ended_ = true;
    app.RequestQuit();
  }
}

int VerifyRun::Finish(plat::App& app, int status) {
  if (!finished_) {
    std::cout << "verify: not finished frames=" << frames_ << " (" << why_ << ")" << std::endl;
    // An unfinished run never exits with 0, but an earlier failure status is kept.
    return status != 0 ? status : 1;
  }
  if (!ghostPath_.empty()) {
    // What the finish kept as its map's best run; a throwaway store has no
    // better one, so this is the path of this run (empty past five minutes).
    auto bytes = plat::Prefs::GetBytes(RunRecords::GhostKey(playedLevel_, playedMap_));
    // Truncating means a finish without a stored path leaves an empty file, not an older run's
    // bytes.
    std::ofstream out(ghostPath_, std::ios::binary | std::ios::trunc);
    if (bytes) out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    // A failed open shows here too, and returns before the finished line is printed.
    if (!out) {
      std::cout << "verify: could not write the ghost to " << ghostPath_ << std::endl;
      return 1;
    }
  }
  std::cout << "verify: finished level=" << playedLevel_ << " map=" << playedMap_ << " time_ms=" << timeMs_
            << " steps=" << steps_ << " carrots=" << carrots_ << "/" << totalCarrots_ << " cups=" << cups_
            << " frames=" << frames_ << std::endl;
  return status;
}

namespace {

std::unique_ptr<plat::Driver> MakeVerifyRun(const std::vector<std::string>& args, std::string& error) {
  auto level = args.size() >= 2 ? plat::ParseInt32(args[0]) : std::nullopt;
  auto map = args.size() >= 2 ? plat::ParseInt32(args[1]) : std::nullopt;
  // The same bounds as kLevels - 1 and kLastMap in RunChoice, written out here and in the message.
  if (!level || !map || *level < 0 || *level > 2 || *map < 0 || *map > 9) {
    error = "needs a level 0..2 and a map 0..9";
    return nullptr;
  }
  uint64_t maxSteps = 30ull * 60 * 60;  // half an hour
  std::string ghost;
  int skin = -1;
  // Name and value pairs follow the two numbers; the bound keeps args[i + 1] in range.
  for (size_t i = 2; i + 1 < args.size(); i += 2) {
    if (args[i] == "--max-steps") {
      auto n = plat::ParseInt32(args[i + 1]);
      if (!n || *n < 1) {
        error = "--max-steps needs a number of steps";
        return nullptr;
      }
      maxSteps = uint64_t(*n);
    } else if (args[i] == "--skin") {
      auto n = plat::ParseInt32(args[i + 1]);
      if (!n || *n < 0 || *n >= SaveKeys::kBunnyCount) {
        error = "--skin needs a skin 0.." + std::to_string(SaveKeys::kBunnyCount - 1);
        return nullptr;
      }
      skin = *n;
    } else if (args[i] == "--ghost") {
      ghost = args[i + 1];
    }
  }
  return std::make_unique<VerifyRun>(*level, *map, maxSteps, ghost, skin);
}

// Registers the driver during static initialisation. The option names must match those
// MakeVerifyRun compares, and the default in the text its maxSteps.
const bool registered [[maybe_unused]] = plat::RegisterDriver(
    {"--verify",
     {"LEVEL", "MAP"},
     "with --replay FILE: watch the recording and print \"verify: finished level=L map=M\n"
     "                       time_ms=T steps=S carrots=C/N cups=K frames=F\" at its first finish (or\n"
     "                       \"verify: not finished ...\", exit 1). Map M of level L is opened in the\n"
     "                       run's store first, as --autoplay does. --max-steps N ends it after N steps\n"
     "                       (default 108000); --skin N wears skin N; --ghost FILE writes the finish's\n"
     "                       ghost path",
     MakeVerifyRun,
     {{"--max-steps", 1}, {"--skin", 1}, {"--ghost", 1}},
     {"--ghost"}});

}  // namespace
