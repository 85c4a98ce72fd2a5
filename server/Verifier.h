#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "server/Db.h"
#include "server/Sandbox.h"

namespace mds {

struct VerifyConfig {
  std::string game;     // the game's binary
  std::string assets;   // the server's own copy of the assets
  std::string workDir;  // scratch folders of the replays
  long memoryMb = 1024;
  double microsPerStep = 50;  // CPU allowed a step of the replay, far above its cost
  int menuSteps = 5 * 60 * 60;  // steps a recording may spend before its run starts
  bool warm = true;     // one started game per worker forks each replay; else one start per replay
};

// What a submission says of its run.
struct Claim {
  int level = 0, map = 0, skin = 0;
  long long timeMs = 0;
  int carrots = 0, cups = 0;
  std::string recording;
};

struct Verdict {
  enum Kind { Verified, Refused, Retry } kind = Retry;
  std::string reason;
  long long timeMs = 0;
  std::string ghost;       // GhostPath bytes
  long long cpuMicros = 0;
  // Stopped by the clock on the wall while it was still working and well
  // within its CPU time: the machine was busy, not the run slow.
  bool busy = false;
};

// The started game a worker keeps (config.warm), in a scratch folder of its own.
std::unique_ptr<WarmGame> MakeWarmGame(const VerifyConfig& config);

// Replays the claim's recording with the game in a limited child process
// (a fork of `warm` when given, else a game started for it) and compares its
// finish with the claim.
Verdict Verify(const VerifyConfig& config, const Claim& claim, WarmGame* warm = nullptr);

// `threads` workers taking queued runs from the database until `stop`.
void RunVerifiers(Db& db, const VerifyConfig& config, int threads, std::atomic<bool>& stop);

}  // namespace mds
