#pragma once
#include <string>
#include <vector>

namespace plat {

// The game's diagnostic log: plain text lines, written exactly as given.
// Lines go to standard error, to an optional file and to an in-memory capture
// that tests and scenario scripts read.
class Log {
 public:
  static void Write(const std::string& line);

  // Also append lines to this file (empty path closes it). Returns false when
  // the file cannot be opened.
  static bool OpenFile(const std::string& path);
  // True once the log file could not be opened or a write to it failed (a
  // full disk): the file is then closed, one line on standard error says so,
  // and the run reports it in its exit status.
  static bool FileFailed();
  static void SetEchoToStderr(bool on);

  // Captured lines since the last ClearCapture().
  static const std::vector<std::string>& Captured();
  static void ClearCapture();
  static bool Contains(const std::string& line);
};

// "True" / "False", the form the game's log lines use for booleans.
inline const char* BoolText(bool b) { return b ? "True" : "False"; }

}  // namespace plat
