#pragma once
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

}  // namespace mds
