#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plat {

class App;

// A program that plays a run the way a player does, through the input layer,
// and reports on it: an autoplay bot, say. The game registers its drivers by
// command-line flag (RegisterDriver); a run has at most one. The App calls it
// at fixed points of the frame loop, between frames, on the main thread.
//
// A driver must not change the simulation other than by queueing input:
// a replay of its recording runs the same driver without Drive, and must come
// out the same. Physics queries that apply pending placements (OverlapCircle,
// OverlapPoint) would; drivers use the observing ones (Physics::Observe*).
class Driver {
 public:
  virtual ~Driver() = default;
  // Once, before the first scene loads, with the run's store open.
  virtual void Prepare(App&) {}
  // Every frame, before input is sampled: queue input events. Not called
  // while a recording is replayed; the recording supplies the input then.
  virtual void Drive(App&) {}
  // Every frame, after it ran. May end the run (App::RequestQuit).
  virtual void Observe(App&) {}
  // Once, when the run ends: report, and give the process's exit status
  // (`status` is the frame loop's own).
  virtual int Finish(App&, int status) { return status; }
};

struct DriverInfo {
  std::string flag;                    // "--autoplay"
  std::vector<std::string> argNames;   // its arguments, for the help text
  std::string help;                    // what it does, for the help text
  // Makes the driver from its arguments; nullptr with `error` set when they are wrong.
  std::function<std::unique_ptr<Driver>(const std::vector<std::string>& args, std::string& error)> make;
  // Optional flags that may follow it, with how many values each takes
  // ({"--sprint", 0}); they reach `make` after the arguments, as given.
  std::vector<std::pair<std::string, int>> options;
  // Those of `options` whose value is a file the driver writes: the launcher
  // guards them as it guards --record.
  std::vector<std::string> outputs;
};

// Registration happens from static initialisers of the game's library.
bool RegisterDriver(DriverInfo info);
const DriverInfo* FindDriver(const std::string& flag);
const std::vector<DriverInfo>& Drivers();

}  // namespace plat
