/*
 * Reads and writes input runs as text: a header line with the format, setup lines such as the
 * seed, then one line per event with its step number, and an end line with the step count.
 * InputRecorder streams a run to a file, InputTake builds the same kind of text in memory with
 * steps counted from its first one, and Parse turns either back into events grouped by step. The
 * writers and Parse must change together, since Parse refuses a line whose words it does not
 * expect.
 */
#include "platform/input/InputRecording.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/FileText.h"

namespace plat {
namespace {

constexpr const char* kMagic = "meadowdash-input";

// Signs are refused first because strtoull would accept "-1" and wrap it to a huge number. errno
// catches overflow, and *end catches trailing characters as in "12x".
bool ParseU64(const std::string& s, uint64_t& out) {
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(s.c_str(), &end, 10);
  if (*end || errno) return false;
  out = v;
  return true;
}

bool ParseFloatWord(const std::string& s, float& out) {
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  // An empty word needs its own test: strtof stops at once on the terminator, which would look
  // like a fully read number.
  return !s.empty() && !*end;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

}  // namespace

std::optional<InputRecording> InputRecording::Parse(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    return std::nullopt;
  };
  // The header line, ignoring a trailing carriage return.
  bool any = false;
  // Blank lines before the header are skipped but still counted, so an error names the line an
  // editor shows.
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    any = true;
    break;
  }
  if (!any) {
    error = "the file is empty";
    return std::nullopt;
  }
  InputRecording r;
  {
    std::vector<std::string> w = Words(line);
    uint64_t format = 0;
    if (w.size() != 2 || w[0] != kMagic || !ParseU64(w[1], format))
      return fail("not an input recording (it must start with \"" + std::string(kMagic) + " " +
                  std::to_string(InputRecording::kFormat) + "\")");
    if (format < 1 || format > uint64_t(InputRecording::kFormat))
      return fail("recording format " + w[1] + " is not one this build plays (1 to " +
                  std::to_string(InputRecording::kFormat) + ")");
    r.format = int(format);
  }
  // Every line the recorder writes ends with its newline, a killed run's
  // last one too: a file that stops inside a line was cut off (a copy, a
  // full disk), and what that line said is lost.
  if (const size_t last = text.find_last_not_of(" \t\r"); last != std::string::npos && text[last] != '\n') {
    int lines = 1;
    for (char c : text) lines += c == '\n';
    error = "line " + std::to_string(lines) + " is cut off: the file ends inside it";
    return std::nullopt;
  }
  // Format 1 ends at PointerMove (4), so type 5 is an error there, while format 2 goes up to
  // FocusGained (8).
  const auto lastType = r.format >= 2 ? InputEvent::Type::FocusGained : InputEvent::Type::PointerMove;
  bool seeded = false, ended = false;
  uint64_t lastFrame = 0;
  bool anyEvent = false;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    if (ended) return fail("text after the end line");
    if (w[0] == "seed") {
      if (w.size() != 2 || !ParseU64(w[1], r.seed)) return fail("expected \"seed N\"");
      seeded = true;
      continue;
    }
    if (w[0] == "driver") {
      if (w.size() < 2 || w[1].rfind("--", 0) != 0) return fail("expected \"driver --FLAG ARGS...\"");
      r.driver = w[1];
      r.driverArgs.assign(w.begin() + 2, w.end());
      continue;
    }
    // In format 1 this word and the other format 2 setup words fall through to the event check
    // below and are refused there.
    if (r.format >= 2 && w[0] == "window") {
      if (w.size() != 1) return fail("expected \"window\" alone");
      r.window = true;
      continue;
    }
    if (r.format >= 2 && w[0] == "screen") {
      uint64_t sw = 0, sh = 0;
      if (w.size() != 3 || !ParseU64(w[1], sw) || !ParseU64(w[2], sh) || sw == 0 || sh == 0 || sw > 65535 ||
          sh > 65535)
        return fail("expected \"screen WIDTH HEIGHT\"");
      r.screenWidth = int(sw);
      r.screenHeight = int(sh);
      continue;
    }
    if (r.format >= 2 && w[0] == "insets") {
      bool ok = w.size() == 5;
      // ok is tested before each read, so a line with too few words never indexes past the end of
      // w.
      for (size_t i = 0; ok && i < 4; ++i) {
        uint64_t v = 0;
        ok = ParseU64(w[i + 1], v) && v <= 65535;
        r.insets[i] = int(v);
      }
      if (!ok) return fail("expected \"insets LEFT TOP RIGHT BOTTOM\"");
      continue;
    }
    if (r.format >= 2 && w[0] == "layout") {
      if (w.size() != 2 || w[1] != "roomy") return fail("expected \"layout roomy\"");
      r.roomy = true;
      continue;
    }
    if (r.format >= 2 && w[0] == "scene") {
      if (w.size() != 2) return fail("expected \"scene NAME\"");
      r.scene = w[1];
      continue;
    }
    if (w[0] == "end") {
      uint64_t n = 0;
      if (w.size() != 2 || !ParseU64(w[1], n)) return fail("expected \"end FRAMES\"");
      if (n > kMaxSteps) return fail("the end count " + w[1] + " does not fit (at most " + std::to_string(kMaxSteps) + " steps)");
      // The end is a count, not a step number: with the last event at step 9, "end 9" is refused
      // and "end 10" is the least that passes.
      if (anyEvent && n <= lastFrame) return fail("the end comes before the last event");
      r.endFrame = n;
      ended = true;
      continue;
    }
    uint64_t frame = 0, type = 0, key = 0, id = 0;
    float x = 0, y = 0;
    if (w.size() != 6 || !ParseU64(w[0], frame) || !ParseU64(w[1], type) || !ParseU64(w[2], key) ||
        !ParseFloatWord(w[3], x) || !ParseFloatWord(w[4], y) || !ParseU64(w[5], id))
      return fail("expected an event \"FRAME TYPE KEY X Y POINTER\", found \"" + line + "\"");
    // The range checks come before the casts below, so no number outside the enums or too large
    // for int reaches an InputEvent.
    if (frame >= kMaxSteps)
      return fail("the step number " + w[0] + " does not fit (at most " + std::to_string(kMaxSteps - 1) + ")");
    if (type > uint64_t(lastType)) return fail("unknown event type " + w[1]);
    if (key >= uint64_t(Key::Count)) return fail("unknown key " + w[2]);
    if (id > 64) return fail("pointer number out of range");
    // Equal steps are allowed: events of one step are appended in file order, which is the order
    // they are replayed in.
    if (anyEvent && frame < lastFrame) return fail("events out of frame order");
    anyEvent = true;
    lastFrame = frame;
    r.events[frame].push_back({InputEvent::Type(type), Key(key), x, y, int(id)});
  }
  if (!seeded) {
    error = "the header has no seed line";
    return std::nullopt;
  }
  r.complete = ended;
  // Without an end line the run lasts just through its last event: one at step 41 gives endFrame
  // 42. complete tells the two cases apart.
  if (!ended) r.endFrame = anyEvent ? lastFrame + 1 : 0;
  return r;
}

// Refuses only format 1 without a driver line; why is written only in that case.
bool InputRecording::CanReplay(std::string& why) const {
  if (format == 1 && driver.empty()) {
    why = "this recording (format 1) counts display frames, and a run played by hand in a window stepped by the "
          "wall clock then, so it cannot be repeated; record the run again";
    return false;
  }
  return true;
}

std::optional<InputRecording> InputRecording::Read(const std::string& path, std::string& error) {
  auto text = ReadTextFile(path, kMaxFileBytes, error);
  if (!text) return std::nullopt;
  auto r = Parse(*text, error);
  // Parse knows only line numbers, so the path is added here; an error from ReadTextFile is passed
  // on as it came.
  if (!r) error = path + ": " + error;
  return r;
}

bool InputRecorder::Open(const std::string& path, uint64_t seed, const std::string& driver,
                         const std::vector<std::string>& driverArgs, const RecordedRun& run) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) return false;
  std::fprintf(file_, "%s %d\nseed %llu\n", kMagic, InputRecording::kFormat, static_cast<unsigned long long>(seed));
  if (!driver.empty()) {
    std::fprintf(file_, "driver %s", driver.c_str());
    for (auto& a : driverArgs) std::fprintf(file_, " %s", a.c_str());
    std::fputc('\n', file_);
  }
  if (run.window) std::fputs("window\n", file_);
  // Optional lines are written only when they carry a value. A zero width or height must be left
  // out, because Parse refuses it.
  if (run.screenWidth > 0 && run.screenHeight > 0) std::fprintf(file_, "screen %d %d\n", run.screenWidth, run.screenHeight);
  if (run.insets != std::array<int, 4>{})
    std::fprintf(file_, "insets %d %d %d %d\n", run.insets[0], run.insets[1], run.insets[2], run.insets[3]);
  if (run.roomy) std::fputs("layout roomy\n", file_);
  if (!run.scene.empty()) std::fprintf(file_, "scene %s\n", run.scene.c_str());
  // A failed flush does not make Open fail; it is kept in failed_ and reported by Close.
  failed_ = std::fflush(file_) != 0;
  return true;
}

void InputRecorder::Write(uint64_t frame, const std::vector<InputEvent>& events) {
  if (!file_ || events.empty()) return;
  for (auto& e : events)
    std::fprintf(file_, "%llu %d %d %.9g %.9g %d\n", static_cast<unsigned long long>(frame), int(e.type), int(e.key),
                 double(e.x), double(e.y), e.pointerId);
  // Flushed after each step that has events, so a run that is killed leaves its earlier lines in
  // the file for Parse to read without an end line.
  if (std::fflush(file_) != 0) failed_ = true;
}

bool InputRecorder::Close(uint64_t frames) {
  if (!file_) return !failed_;
  std::fprintf(file_, "end %llu\n", static_cast<unsigned long long>(frames));
  // Earlier write errors stick to the stream, and fclose can still fail on the last buffered
  // bytes, so both are checked. A second Close writes nothing and returns the same result.
  if (std::ferror(file_)) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

// Writes the same header lines in the same order as InputRecorder::Open, but without a driver
// line.
InputTake::InputTake(uint64_t firstStep, uint64_t seed, const RecordedRun& run) : first_(firstStep) {
  text_ = std::string(kMagic) + " " + std::to_string(InputRecording::kFormat) + "\nseed " + std::to_string(seed) + "\n";
  if (run.window) text_ += "window\n";
  if (run.screenWidth > 0 && run.screenHeight > 0)
    text_ += "screen " + std::to_string(run.screenWidth) + " " + std::to_string(run.screenHeight) + "\n";
  if (run.insets != std::array<int, 4>{})
    text_ += "insets " + std::to_string(run.insets[0]) + " " + std::to_string(run.insets[1]) + " " +
             std::to_string(run.insets[2]) + " " + std::to_string(run.insets[3]) + "\n";
  if (run.roomy) text_ += "layout roomy\n";
  if (!run.scene.empty()) text_ += "scene " + run.scene + "\n";
}

void InputTake::Write(uint64_t step, const std::vector<InputEvent>& events) {
  if (overflowed_ || events.empty() || step < first_) return;
  // The longest line takes 81 characters (20 for the step, 3 for the type, 11 each for key and
  // pointer, 15 per float, 6 separators), so it is never cut short.
  char line[128];
  for (auto& e : events) {
    const int n = std::snprintf(line, sizeof line, "%llu %d %d %.9g %.9g %d\n",
                                static_cast<unsigned long long>(step - first_), int(e.type), int(e.key), double(e.x),
                                double(e.y), e.pointerId);
    // The first line that does not fit stops the take for good: a shorter one that still fitted
    // later would leave a gap in the events.
    if (n <= 0 || text_.size() + size_t(n) > kMaxBytes) {
      overflowed_ = true;
      return;
    }
    text_.append(line, size_t(n));
  }
}

std::string InputTake::Text(uint64_t step) const {
  // The end line is added to a copy, so writing can go on and Text can be called again. With
  // first_ 100, step 160 gives "end 60"; a step before first_ gives 0 instead of wrapping. Pass a
  // step beyond the last one written, or Parse refuses the end line.
  return text_ + "end " + std::to_string(step > first_ ? step - first_ : 0) + "\n";
}

InputRecorder::~InputRecorder() {
  // Closes without an end line, so a run dropped before Close is read back with complete false.
  if (file_) std::fclose(file_);
}

}  // namespace plat
