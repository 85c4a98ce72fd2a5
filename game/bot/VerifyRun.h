#pragma once
#include <cstdint>
#include <string>

#include "platform/app/Driver.h"

// The boards' check of a submitted run (--verify LEVEL MAP): watches a
// replay and says how its first finish came out, in one line:
//
//   verify: finished level=L map=M time_ms=T steps=S carrots=C/N cups=K frames=F
//   verify: not finished frames=F (why)
//
// It queues no input, so it only ever watches a recording's own. Before the
// first scene it opens the named map in the run's store the way --autoplay
// does, so a bot's recording replays under it exactly as under its own
// driver, and a player's from a store that had the map open. A recording
// that begins with the run's own scene (the game's take of a run, sent by
// the online boards) opens that scene on the named map. The run ends at
// the first finish (of any map: the caller compares), or after --max-steps
// steps. --skin N wears skin N (looks only: the ghost keeps it). --ghost FILE writes the finish's ghost path, the bytes the game
// keeps for a map's best run (game/play/GhostPath), made by this replay.
class VerifyRun : public plat::Driver {
 public:
  VerifyRun(int level, int map, uint64_t maxSteps, std::string ghostPath, int skin = -1)
      : level_(level), map_(map), skin_(skin), maxSteps_(maxSteps), ghostPath_(std::move(ghostPath)) {}

  void Prepare(plat::App& app) override;
  void Observe(plat::App& app) override;
  int Finish(plat::App& app, int status) override;

 private:
  int level_, map_, skin_;
  uint64_t maxSteps_;
  std::string ghostPath_;
  bool ended_ = false, finished_ = false;
  std::string why_ = "the recording ended first";
  int playedLevel_ = -1, playedMap_ = -1;
  long long timeMs_ = 0, steps_ = 0;
  int carrots_ = 0, totalCarrots_ = 0, cups_ = 0;
  uint64_t frames_ = 0;
};
