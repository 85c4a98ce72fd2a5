// Load test of meadowdash-server on loopback: clients mixing board reads and
// run submissions for a bounded time, then what the verification of one run
// costs. Not part of the suite; bench/server/load.sh starts everything.
//
//   md_server_load --port 8080 --clients 200 --seconds 60 --reads-per-second 2000
//                  --submit-share 0.02 --recording R --level L --map M --time-ms T
//                  --carrots C --cups K --version HASH [--game BIN --assets DIR --replays N]
#include <httplib.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

// Reads the options as name and value pairs, two at a time. A last name without a value is
// dropped, and a repeated name keeps its last value: --port 1 --port 2 gives 2.
std::map<std::string, std::string> Args(int argc, char** argv) {
  std::map<std::string, std::string> a;
  for (int i = 1; i + 1 < argc; i += 2) a[argv[i]] = argv[i + 1];
  return a;
}

// The same run with a key released after its end: another file, the same replay.
std::string Variant(const std::string& rec, long k) {
  // The closing end line is rewritten, and k makes each text different. With end 600 and k = 3 the
  // tail becomes the event 603 1 4 0 0 0 and then end 604: the end is one higher because it has to
  // lie past the last event.
  auto cut = rec.rfind("end ");
  long end = std::stol(rec.substr(cut + 4));
  return rec.substr(0, cut) + std::to_string(end + k) + " 1 4 0 0 0\nend " + std::to_string(end + k + 1) + "\n";
}

// Sorts the caller's vector in place and picks the value at index p times the size, capped at the
// last. For 20 values, 0.5 takes index 10, the upper of the two middle ones; an empty vector gives
// 0.
double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// CPU time (user + system) of one replay with the --verify driver, in ms.
double ReplayCpuMs(const std::string& game, const std::string& assets, const std::string& file, int level, int map) {
  rusage before{}, after{};
  // RUSAGE_CHILDREN sums the children already waited for, so the difference across one fork and
  // waitpid is that child's cost. No other child may be reaped in between.
  getrusage(RUSAGE_CHILDREN, &before);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string l = std::to_string(level), m = std::to_string(map);
    execl(game.c_str(), game.c_str(), "--headless", "--no-audio", "--assets", assets.c_str(), "--replay", file.c_str(),
          "--verify", l.c_str(), m.c_str(), (char*)nullptr);
    // Reached only when execl fails. _exit ends the child without flushing stdio buffers copied
    // from the parent, which could print their text twice.
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  getrusage(RUSAGE_CHILDREN, &after);
  auto ms = [](const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
  };
  return ms(after) - ms(before);
}

// CPU time of each of `n` replays run as the verifier runs them: one
// started game (--serve-runs) forking each, in ms as that game counts them.
std::vector<double> WarmReplayCpuMs(const std::string& game, const std::string& assets, const std::string& file,
                                    int level, int map, int n) {
  // Talks to the game over two pipes, one line each way per replay. Replays that fail are left
  // out, so the result can hold fewer than n values.
  std::vector<double> out;
  int in[2], back[2];
  if (pipe(in) != 0 || pipe(back) != 0) return out;
  char dir[] = "/tmp/md-warm-XXXXXX";
  if (!mkdtemp(dir)) return out;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(back[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    // The child must not keep the write end of its own input, or it would never see end of file
    // when the parent closes its side.
    close(in[1]);
    close(back[0]);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The verifier's own options.
    execl(game.c_str(), game.c_str(), "--serve-runs", "--headless", "--no-audio", "--assets", assets.c_str(), (char*)nullptr);
    _exit(127);
  }
  // With the child's ends closed here, fgets returns null if the game dies instead of blocking.
  close(in[0]);
  close(back[1]);
  FILE* to = fdopen(in[1], "w");
  FILE* from = fdopen(back[0], "r");
  char line[512];
  if (fgets(line, sizeof line, from) && std::string(line).rfind("ready", 0) == 0) {
    const std::string l = std::to_string(level), m = std::to_string(map);
    for (int k = 0; k < n; ++k) {
      std::fprintf(to, "run\t30\t120\t%s\t--prefs\t:memory:\t--replay\t%s\t--verify\t%s\t%s\n", dir, file.c_str(),
                   l.c_str(), m.c_str());
      // A stream on a pipe is buffered; without the flush the game would wait for the line while
      // fgets below waits for its answer.
      std::fflush(to);
      if (!fgets(line, sizeof line, from)) break;
      int exited = 0, code = 0, sig = 0;
      long long us = 0;
      // All four fields must parse, and the run must have exited with code 0. The last field is in
      // microseconds: 85000 is stored as 85 ms.
      if (std::sscanf(line, "done\t%d\t%d\t%d\t%lld", &exited, &code, &sig, &us) == 4 && exited && code == 0)
        out.push_back(double(us) / 1000);
    }
  }
  // Closing this pipe gives the game end of file on its input, so it has to come before waitpid.
  std::fclose(to);
  std::fclose(from);
  waitpid(pid, nullptr, 0);
  std::string rm = std::string(dir) + "/output.txt";
  unlink(rm.c_str());
  rmdir(dir);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  auto a = Args(argc, argv);
  auto get = [&](const char* k, const char* d) { return a.count(k) ? a[k] : std::string(d); };
  const int port = std::stoi(get("--port", "8080"));
  const int clients = std::stoi(get("--clients", "200"));
  const double seconds = std::stod(get("--seconds", "60"));
  const double readRate = std::stod(get("--reads-per-second", "2000"));
  const double submitShare = std::stod(get("--submit-share", "0.02"));
  const int level = std::stoi(get("--level", "2")), map = std::stoi(get("--map", "9"));
  std::string recording;
  {
    std::ifstream f(get("--recording", ""));
    std::stringstream s;
    s << f.rdbuf();
    recording = s.str();
  }
  if (recording.empty()) {
    std::cerr << "md_server_load: --recording FILE needed\n";
    return 2;
  }
  // The part of a submission that stays the same; each one copies it and adds its own recording.
  json claim = {{"level", level}, {"map", map}, {"time_ms", std::stol(get("--time-ms", "0"))},
                {"carrots", std::stoi(get("--carrots", "0"))}, {"cups", std::stoi(get("--cups", "0"))},
                {"skin", 0}, {"controls", "keys"}, {"version", get("--version", "")}};

  // One player per client.
  std::vector<std::string> tokens;
  {
    httplib::Client c("127.0.0.1", port);
    for (int i = 0; i < clients; ++i) {
      auto r = c.Post("/v1/players", json{{"name", "Load " + std::to_string(i)}}.dump(), "application/json");
      if (!r || r->status != 201) {
        std::cerr << "md_server_load: could not make player " << i << " (" << (r ? r->status : 0) << ")\n";
        return 1;
      }
      tokens.push_back(json::parse(r->body)["token"]);
    }
  }

  std::mutex m;
  std::vector<double> readMs;
  std::atomic<long> reads{0}, readErrors{0}, accepted{0}, refusedBusy{0}, refusedRate{0}, variants{0};
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  // Each client paces itself so that all together ask about readRate reads a second.
  const auto gap = std::chrono::duration<double>(double(clients) / readRate * (1 - submitShare));
  std::vector<std::thread> pool;
  for (int i = 0; i < clients; ++i) {
    pool.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", port);
      c.set_keep_alive(true);
      std::mt19937 rng(i);
      std::uniform_real_distribution<double> u(0, 1);
      std::vector<double> mine;
      // A random offset within the first gap spreads the clients out, so they do not all ask at
      // once.
      auto next = start + std::chrono::duration_cast<Clock::duration>(gap * u(rng));
      httplib::Headers auth = {{"Authorization", "Bearer " + tokens[size_t(i)]}};
      while (Clock::now() < end) {
        std::this_thread::sleep_until(next);
        // Steps from the planned time, not from now, so a client delayed by a slow answer catches
        // up. With the defaults the gap is 200 / 2000 * 0.98 = 0.098 s: about 2041 requests a
        // second in all, of which some 2000 are reads.
        next += std::chrono::duration_cast<Clock::duration>(gap);
        if (u(rng) < submitShare) {
          json body = claim;
          // The shared counter gives each submission its own k, whichever client sends it.
          body["recording"] = Variant(recording, variants++);
          auto r = c.Post("/v1/runs", auth, body.dump(), "application/json");
          if (r && r->status == 202) ++accepted;
          else if (r && r->status == 503) ++refusedBusy;
          else if (r && r->status == 429) ++refusedRate;
          continue;
        }
        const std::string path = "/v1/boards/" + std::to_string(level) + "/" + std::to_string(map) + "?limit=10";
        auto t0 = Clock::now();
        auto r = c.Get(path.c_str());
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // Failed reads count here too, but their times are left out of the latencies.
        ++reads;
        if (!r || r->status != 200) ++readErrors;
        else mine.push_back(ms);
      }
      // Each client gathers its times alone and merges them once, so no client waits for the lock
      // between requests.
      std::lock_guard lock(m);
      readMs.insert(readMs.end(), mine.begin(), mine.end());
    });
  }
  for (auto& t : pool) t.join();
  // The real duration, which can exceed the requested one: the end is checked only before the
  // sleep, so last requests may finish after it.
  const double took = std::chrono::duration<double>(Clock::now() - start).count();

  std::printf("clients %d, %.0f s\n", clients, took);
  std::printf("board reads: %ld (%.0f a second), %ld failed; latency p50 %.2f ms, p99 %.2f ms\n", reads.load(),
              double(reads) / took, readErrors.load(), Percentile(readMs, 0.5), Percentile(readMs, 0.99));
  std::printf("submissions: %.1f accepted a second (%ld), %ld answered 503 (queue full), %ld answered 429\n",
              double(accepted) / took, accepted.load(), refusedBusy.load(), refusedRate.load());

  if (a.count("--game")) {
    const int n = std::stoi(get("--replays", "20"));
    std::vector<double> cpu;
    for (int k = 0; k < n; ++k)
      cpu.push_back(ReplayCpuMs(a["--game"], get("--assets", "assets"), a["--recording"], level, map));
    std::printf("verification, a game started per replay: %.1f ms of CPU a run (median of %d; process start and "
                "scene loads included)\n",
                Percentile(cpu, 0.5), n);
    // Holds only the replays that succeeded, so its own size is printed below instead of n.
    std::vector<double> warm =
        WarmReplayCpuMs(a["--game"], get("--assets", "assets"), a["--recording"], level, map, n);
    std::printf("verification, forked from one started game (the verifier's way): %.1f ms of CPU a run (median of "
                "%zu; scene loads included)\n",
                Percentile(warm, 0.5), warm.size());
  }
  return 0;
}
