#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace mds {

struct Limits {
  int cpuSeconds = 5;        // RLIMIT_CPU: the kernel stops it past this
  double wallSeconds = 10;   // then we do (a process blocked on nothing uses no CPU)
  long memoryMb = 1024;      // RLIMIT_AS; 0 for none
  long fileMb = 16;          // RLIMIT_FSIZE: what it may write
  size_t maxOutput = 64 * 1024;
};

struct Outcome {
  bool started = false;
  bool exited = false;
  int exitCode = -1;
  int signal = 0;            // the signal that ended it
  bool overTime = false;     // CPU or wall limit
  std::string output;        // its standard output and error, the last maxOutput bytes or so
  long long cpuMicros = 0;   // user + system time it used
};

// Runs `argv` in a child of its own: empty environment but `env`, working in
// `dir`, under the limits, without network where the kernel lets us make it
// a network namespace of its own (`isolated` says whether it did), killed if
// this process dies.
Outcome RunLimited(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir,
                   const Limits& limits, bool& isolated);

// The game started once in the same kind of child (`argv` is its
// --serve-runs line), which then runs each replay in a fork of itself: no
// start-up or asset parsing per replay. Each run gets its own CPU and wall
// limits and its own CPU count. A run that crashes or overruns, or a game
// that stops answering, is stopped with its whole group; the next run
// starts a fresh one. One caller at a time.
class WarmGame {
 public:
  WarmGame(std::vector<std::string> argv, std::vector<std::string> env, std::string dir, Limits limits)
      : argv_(std::move(argv)), env_(std::move(env)), dir_(std::move(dir)), limits_(limits) {}
  ~WarmGame() { Stop(); }
  WarmGame(const WarmGame&) = delete;
  WarmGame& operator=(const WarmGame&) = delete;

  // Runs the game with `args` after the serve line's own, in `jobDir`
  // (its output is read from there). `limits` gives its CPU and wall time.
  Outcome Run(const std::string& jobDir, const std::vector<std::string>& args, const Limits& limits, bool& isolated);
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Stops the game with its group (it is started again by the next Run).
  void Stop();

 private:
  bool Start();
  // The next line from the game until `deadline`: false at its end or past the deadline (`late`).
  bool ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline, bool& late);

  std::vector<std::string> argv_, env_;
  std::string dir_;
  Limits limits_;
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  bool isolated_ = false;
  std::string pending_;
};

}  // namespace mds
