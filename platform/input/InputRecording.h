#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/Input.h"

namespace plat {

// A run's input, frame by frame, as a text file:
//
//   meadowdash-input 1
//   seed 7
//   driver --autoplay 0 5            (optional: the driver that played the run)
//   <frame> <type> <key> <x> <y> <pointer>    (one line per event)
//   end <frames>                     (written when the run ends)
//
// The header carries what a replay needs to repeat the run: the seed, and the
// driver whose reporter should watch it. A recording cut off before its end
// line (a killed process) ends after its last event.
struct InputRecording {
  uint64_t seed = 0;
  std::string driver;                    // empty: none
  std::vector<std::string> driverArgs;
  std::map<uint64_t, std::vector<InputEvent>> events;  // by frame
  uint64_t endFrame = 0;                 // frames the recorded run lasted

  // Parses a recording; on failure returns nullopt and says what is wrong.
  static std::optional<InputRecording> Parse(const std::string& text, std::string& error);
  // Reads at most kMaxFileBytes: a five-minute run takes well under a tenth.
  static constexpr size_t kMaxFileBytes = size_t(64) << 20;
  static std::optional<InputRecording> Read(const std::string& path, std::string& error);
};

// Writes a recording as the run goes; every line is flushed, so a killed run
// keeps what it played.
class InputRecorder {
 public:
  bool Open(const std::string& path, uint64_t seed, const std::string& driver,
            const std::vector<std::string>& driverArgs);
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
