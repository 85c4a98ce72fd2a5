#include "server/Verifier.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/input/InputRecording.h"
#include "server/Log.h"
#include "server/Util.h"

namespace mds {

namespace {

struct ScratchDir {
  std::string path;
  explicit ScratchDir(const std::string& parent) {
    std::string t = parent + "/replay-XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) path = buf.data();
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// The game's last "verify:" line, or "cannot replay" reason.
std::string FindLine(const std::string& out, const std::string& prefix) {
  std::string found;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found = line;
  return found;
}

std::string Plural(long long n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

const std::vector<std::string> GameEnv(const std::string& dir) {
  return {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + dir,
          "TMPDIR=" + dir, "XDG_DATA_HOME=" + dir, "XDG_CACHE_HOME=" + dir};
}

}  // namespace

std::unique_ptr<WarmGame> MakeWarmGame(const VerifyConfig& config) {
  // The folder lives as long as the game: its home, never written by runs.
  auto dir = std::make_shared<ScratchDir>(config.workDir);
  if (dir->path.empty()) return nullptr;
  Limits limits;
  limits.memoryMb = config.memoryMb;
  struct Owned : WarmGame {
    std::shared_ptr<ScratchDir> dir;
    Owned(std::shared_ptr<ScratchDir> d, const VerifyConfig& c, const Limits& l)
        : WarmGame({c.game, "--serve-runs", "--headless", "--no-audio", "--assets", c.assets}, GameEnv(d->path), d->path, l),
          dir(std::move(d)) {}
    ~Owned() { Stop(); }
  };
  return std::make_unique<Owned>(dir, config, limits);
}

Verdict Verify(const VerifyConfig& config, const Claim& claim, WarmGame* warm) {
  Verdict v;
  v.kind = Verdict::Refused;
  std::string why;
  auto rec = plat::InputRecording::Parse(claim.recording, why);
  if (!rec || !rec->CanReplay(why)) {
    v.reason = "the recording cannot be replayed: " + why;
    return v;
  }
  ScratchDir dir(config.workDir);
  if (dir.path.empty()) {
    v.kind = Verdict::Retry;
    v.reason = "no scratch folder";
    return v;
  }
  {
    std::ofstream f(dir.path + "/run.input", std::ios::binary);
    f << claim.recording;
    if (!f) {
      v.kind = Verdict::Retry;
      v.reason = "could not write the recording";
      return v;
    }
  }
  // The run may take its claimed steps after what the menus took; past that
  // the replay is stopped by the game itself, and past its CPU time by the kernel.
  const long long claimedSteps = claim.timeMs * 60 / 1000 + 2;
  const long long maxSteps = std::min<long long>((long long)rec->endFrame, claimedSteps + config.menuSteps);
  Limits limits;
  limits.cpuSeconds = 1 + int(std::ceil(double(maxSteps) * config.microsPerStep / 1e6));
  limits.wallSeconds = 2.0 * limits.cpuSeconds + 2;
  limits.memoryMb = config.memoryMb;
  const std::vector<std::string> replay = {"--replay", dir.path + "/run.input", "--verify", std::to_string(claim.level),
                                           std::to_string(claim.map), "--max-steps", std::to_string(std::max(1LL, maxSteps)),
                                           "--skin", std::to_string(claim.skin), "--ghost", dir.path + "/ghost.bin"};
  bool isolated = false;
  Outcome o;
  const auto started = std::chrono::steady_clock::now();
  if (warm) {
    // The run's store in memory: a fork has no other program to share a file
    // with, and it saves the file's making and writes (the replay is the same).
    std::vector<std::string> args = {"--prefs", ":memory:"};
    args.insert(args.end(), replay.begin(), replay.end());
    o = warm->Run(dir.path, args, limits, isolated);
  } else {
    // Nothing of a run depends on its sounds: none are decoded.
    std::vector<std::string> args = {config.game, "--headless", "--no-audio", "--assets", config.assets};
    args.insert(args.end(), replay.begin(), replay.end());
    o = RunLimited(args, GameEnv(dir.path), dir.path, limits, isolated);
  }
  static std::atomic<bool> noted{false};
  if (o.started && !isolated && !noted.exchange(true))
    Log("verifier: no network namespace could be made here; replays run with the network reachable");
  v.cpuMicros = o.cpuMicros;
  if (!o.started || (o.exited && (o.exitCode == 126 || o.exitCode == 127))) {
    v.kind = Verdict::Retry;
    v.reason = "the game could not be started";
    return v;
  }
  if (o.overTime || (o.signal && o.cpuMicros >= (long long)limits.cpuSeconds * 1000000)) {
    v.reason = "the replay ran past its time limit";
    // A replay that spins meets its CPU limit; one that waits on nothing uses
    // almost no CPU. A tenth of its CPU time left, yet a twentieth of the wall time spent
    // computing: other work held the CPU.
    const long long wallMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    v.busy = o.signal != SIGXCPU && o.cpuMicros * 10 < (long long)limits.cpuSeconds * 9000000 &&
             o.cpuMicros * 20 > wallMicros;
    return v;
  }
  if (o.signal) {
    v.reason = "the replay crashed (signal " + std::to_string(o.signal) + ")";
    return v;
  }
  if (std::string bad = FindLine(o.output, "meadowdash: cannot replay: "); !bad.empty()) {
    // The reason names our scratch file; the player needs only what follows it.
    std::string r = bad.substr(27);
    if (auto at = r.find("run.input: "); at != std::string::npos) r = r.substr(at + 11);
    v.reason = "the recording cannot be replayed: " + r;
    return v;
  }
  const std::string line = FindLine(o.output, "verify: ");
  int level = -1, map = -1, carrots = 0, total = 0, cups = 0;
  long long timeMs = 0, steps = 0, frames = 0;
  if (std::sscanf(line.c_str(), "verify: finished level=%d map=%d time_ms=%lld steps=%lld carrots=%d/%d cups=%d frames=%lld",
                  &level, &map, &timeMs, &steps, &carrots, &total, &cups, &frames) != 8) {
    v.reason = line.rfind("verify: not finished", 0) == 0 ? "the run does not finish" : "the replay gave no result";
    return v;
  }
  if (level != claim.level || map != claim.map) {
    v.reason = "the recording finishes level " + std::to_string(level) + " map " + std::to_string(map) +
               ", not the map it names";
  } else if (timeMs != claim.timeMs) {
    v.reason = "the replay's time is " + std::to_string(timeMs) + " ms, not the " + std::to_string(claim.timeMs) +
               " ms claimed";
  } else if (carrots != claim.carrots) {
    v.reason = "the replay takes " + Plural(carrots, "carrot", "carrots") + ", not " + std::to_string(claim.carrots);
  } else if (cups != claim.cups) {
    v.reason = "the replay takes " + Plural(cups, "cup", "cups") + ", not " + std::to_string(claim.cups);
  } else {
    v.kind = Verdict::Verified;
    v.timeMs = timeMs;
    std::ifstream g(dir.path + "/ghost.bin", std::ios::binary);
    std::stringstream s;
    s << g.rdbuf();
    v.ghost = s.str();
  }
  return v;
}

namespace {

// A run stopped only because the machine was busy goes back to the queue, a
// few times at most (counted by this node), so a loaded machine refuses no
// honest run and no run is taken again for ever.
constexpr int kBusyTries = 3;

int BusyTries(long long id) {
  static std::mutex m;
  static std::map<long long, int> tries;
  std::lock_guard<std::mutex> lock(m);
  if (tries.size() > 10000) tries.clear();
  return tries[id]++;
}

// Takes one queued run, decides it and commits the decision together with
// its board entries; false when nothing was queued. A verifier that dies
// mid-job leaves its transaction undone and the run's lock free, so the run
// is taken again and counted once.
bool VerifyOne(Db& db, const VerifyConfig& config, WarmGame* warm) {
  return db.Transact([&](pqxx::work& w) {
    pqxx::result r = w.exec(
        "SELECT id, level, map, skin, claimed_ms, carrots, cups, recording FROM runs "
        "WHERE status = 'queued' ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED");
    if (r.empty()) return false;
    const long long id = r[0][0].as<long long>();
    Claim c;
    c.level = r[0][1].as<int>();
    c.map = r[0][2].as<int>();
    c.skin = r[0][3].as<int>();
    c.timeMs = r[0][4].as<long long>();
    c.carrots = r[0][5].as<int>();
    c.cups = r[0][6].as<int>();
    c.recording = pqxx::binarystring(r[0][7]).str();
    const auto start = std::chrono::steady_clock::now();
    Verdict v = Verify(config, c, warm);
    const long long us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    if (v.busy && BusyTries(id) < kBusyTries) {
      v.kind = Verdict::Retry;
      v.reason = "the machine was too busy to finish the replay in time";
    }
    if (v.kind == Verdict::Retry) {
      Log("verifier: run " + std::to_string(id) + " put back: " + v.reason);
      throw std::runtime_error(v.reason);
    }
    if (v.kind == Verdict::Verified) {
      w.exec_params(
          "UPDATE runs SET status = 'verified', reason = NULL, ghost = decode($2, 'hex'), verify_us = $3, "
          "decided_at = now() WHERE id = $1",
          id, ToHex(v.ghost), v.cpuMicros);
      // Only an improvement replaces a player's entry; two of one player's
      // runs decided at once meet on the entry's row, so the better stays.
      w.exec_params(
          "INSERT INTO board_entries (level, map, controls, player_id, run_id, time_ms, achieved_at) "
          "SELECT level, map, c, player_id, id, $2, now() FROM runs, unnest(ARRAY[controls, 'any']) AS c WHERE id = $1 "
          "ON CONFLICT (level, map, controls, player_id) DO UPDATE SET run_id = EXCLUDED.run_id, "
          "time_ms = EXCLUDED.time_ms, achieved_at = EXCLUDED.achieved_at WHERE board_entries.time_ms > EXCLUDED.time_ms",
          id, v.timeMs);
    } else {
      w.exec_params(
          "UPDATE runs SET status = 'refused', reason = $2, verify_us = $3, decided_at = now() WHERE id = $1", id,
          v.reason, v.cpuMicros);
    }
    Log("verifier: run " + std::to_string(id) + " " + (v.kind == Verdict::Verified ? "verified" : "refused: " + v.reason) +
        " (" + std::to_string(v.cpuMicros) + " us of CPU, " + std::to_string(us) + " us in all)");
    return true;
  });
}

}  // namespace

void RunVerifiers(Db& db, const VerifyConfig& config, int threads, std::atomic<bool>& stop) {
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) {
    pool.emplace_back([&] {
      std::unique_ptr<WarmGame> warm = config.warm ? MakeWarmGame(config) : nullptr;
      bool wasDown = false;
      while (!stop) {
        try {
          bool did = VerifyOne(db, config, warm.get());
          if (wasDown) Log("verifier: the database is back");
          wasDown = false;
          if (!did) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } catch (const DbDown& e) {
          if (!wasDown) Log("verifier: the database is not reachable; trying again");
          wasDown = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
        } catch (const std::exception& e) {
          Log(std::string("verifier: ") + e.what());
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
      }
    });
  }
  for (auto& t : pool) t.join();
}

}  // namespace mds
