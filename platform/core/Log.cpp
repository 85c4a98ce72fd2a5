/*
 * Sends each line to standard error, an optional append-mode file and a capture list, all held in
 * one process-wide LogState. A failed write drops the file until OpenFile is called again, while
 * the other outputs carry on.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

namespace plat {
namespace {
struct LogState {
  bool echo = true;
  std::unique_ptr<std::ofstream> file;
  std::string filePath;
  bool fileFailed = false;
  std::vector<std::string> captured;
};
// Built on first use, so code running during static initialization can already log.
LogState& State() {
  static LogState s;
  return s;
}
}  // namespace

void Log::Write(const std::string& line) {
  LogState& s = State();
  if (s.echo) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file) {
    *s.file << line << '\n';
    // Flushing each line makes a full disk show up in the check below, and keeps the line if the
    // process crashes.
    s.file->flush();
    if (!*s.file) {
      s.file.reset();
      s.fileFailed = true;
      std::fputs(("Could not write the log file " + s.filePath + "\n").c_str(), stderr);
    }
  }
  s.captured.push_back(line);
  // Long headless runs must not grow without bound.
  if (s.captured.size() > 200000) s.captured.erase(s.captured.begin(), s.captured.begin() + 100000);
}

bool Log::OpenFile(const std::string& path) {
  LogState& s = State();
  s.file.reset();
  s.filePath = path;
  s.fileFailed = false;
  if (path.empty()) return true;
  auto f = std::make_unique<std::ofstream>(path, std::ios::app);
  if (!*f) {
    s.fileFailed = true;
    return false;
  }
  s.file = std::move(f);
  return true;
}

bool Log::FileFailed() { return State().fileFailed; }

void Log::SetEchoToStderr(bool on) { State().echo = on; }
const std::vector<std::string>& Log::Captured() { return State().captured; }
void Log::ClearCapture() { State().captured.clear(); }
// Matches a whole captured line, not a part of one.
bool Log::Contains(const std::string& line) {
  const auto& c = State().captured;
  return std::find(c.begin(), c.end(), line) != c.end();
}

}  // namespace plat
