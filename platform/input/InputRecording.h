#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/Input.h"

namespace plat {

// A run's input, fixed step by fixed step, as a text file:
//
//   meadowdash-input 2
//   seed 7
//   driver --autoplay 0 5            (optional: the driver that played the run)
//   window                           (optional: the run was played in a window)
//   screen 1920 1080                 (the screen pointer positions are in)
//   insets 132 0 96 56               (optional: what a notch hid of it, left top
//                                     right bottom, in its pixels: the UI kept clear)
//   layout roomy                     (optional: the UI was laid out for thumbs,
//                                     plat::Roomy, so its taps pressed that layout)
//   scene Gameplay                   (optional: the run began by opening this scene
//                                     instead of the first of the build)
//   <step> <type> <key> <x> <y> <pointer>    (one line per event)
//   end <steps>                      (written when the run ends)
//
// Every run steps 1/60 s of game time at a time, so the step numbers alone
// say when each event happened. The header carries what a replay needs to
// repeat the run: the seed, the driver whose reporter should watch it, and
// whether the window's timing rules (ads) applied. A recording cut off
// before its end line (a killed process) ends after its last event; one cut
// inside a line is refused.
//
// Format 1 counted display frames. Those were fixed steps for driven and
// replayed runs, but a window run played by hand stepped by the wall clock,
// so only format-1 files with a driver line can be replayed.
struct InputRecording {
  static constexpr int kFormat = 2;
  int format = kFormat;
  uint64_t seed = 0;
  std::string driver;                    // empty: none
  std::vector<std::string> driverArgs;
  bool window = false;
  int screenWidth = 0, screenHeight = 0;  // 0: not recorded
  std::array<int, 4> insets{};           // left, top, right, bottom: none when not recorded
  bool roomy = false;                    // the roomy UI layout
  std::string scene;                     // empty: the build's first scene
  std::map<uint64_t, std::vector<InputEvent>> events;  // by step
  uint64_t endFrame = 0;                 // steps the recorded run lasted
  bool complete = false;                 // it has its end line

  // Steps a replay can count (the frame counters are 32-bit signed): an end
  // or an event past it is refused, not wrapped.
  static constexpr uint64_t kMaxSteps = 2147483647;
  // Parses a recording; on failure returns nullopt and says what is wrong.
  static std::optional<InputRecording> Parse(const std::string& text, std::string& error);
  // Reads at most kMaxFileBytes: a five-minute run takes well under a tenth.
  static constexpr size_t kMaxFileBytes = size_t(64) << 20;
  static std::optional<InputRecording> Read(const std::string& path, std::string& error);
  // Whether the run can be repeated from it; if not, `why` says so.
  bool CanReplay(std::string& why) const;
};

// How a recorded run was played, for the header.
struct RecordedRun {
  bool window = false;
  int screenWidth = 0, screenHeight = 0;
  std::array<int, 4> insets{};  // the screen's safe-area insets, left top right bottom
  std::string scene;  // the scene the run began with, when not the build's first
  bool roomy = false;  // the UI's roomy layout (plat::Roomy)
};

// A run's input kept in memory from one step on, as the recording of a run
// that began with the scene then opened: what the online boards send with a
// finish. Past kMaxBytes it stops and says so.
class InputTake {
 public:
  static constexpr size_t kMaxBytes = size_t(1) << 20;
  InputTake(uint64_t firstStep, uint64_t seed, const RecordedRun& run);
  void Write(uint64_t step, const std::vector<InputEvent>& events);
  uint64_t firstStep() const { return first_; }
  bool overflowed() const { return overflowed_; }
  // The recording so far, ended at `step` (absolute, as Write's).
  std::string Text(uint64_t step) const;

 private:
  uint64_t first_;
  std::string text_;
  bool overflowed_ = false;
};

// Writes a recording as the run goes; every line is flushed, so a killed run
// keeps what it played.
class InputRecorder {
 public:
  bool Open(const std::string& path, uint64_t seed, const std::string& driver,
            const std::vector<std::string>& driverArgs, const RecordedRun& run = {});
  bool isOpen() const { return file_ != nullptr; }
  void Write(uint64_t frame, const std::vector<InputEvent>& events);
  // Writes the end line and closes the file; false when any write of the
  // recording failed (a full disk), so the run can say its file is incomplete.
  bool Close(uint64_t frames);
  bool failed() const { return failed_; }
  ~InputRecorder();

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace plat
