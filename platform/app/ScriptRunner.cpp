/*
 * Reads a scenario script into a list of checked commands, then carries them out one after another
 * against a single App. Parse does the strict part: it refuses a malformed line before anything
 * runs, so Execute can take words by index and read numbers without testing them again. Run goes
 * through the commands in order and stops at the first that fails, and what one command did to the
 * app is still there for the next. Game time passes only inside commands that step frames.
 * RunScriptFile ties this together and turns the result into an exit code.
 */
#include "platform/app/ScriptRunner.h"

#include "platform/input/KeyMap.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <sstream>

#include "platform/app/App.h"
#include "platform/app/StopSignal.h"
#include "platform/core/FileText.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/KeyMap.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

namespace plat {
namespace {

struct CommandForm {
  const char* name;
  int minArgs;
  int maxArgs;  // -1: free text after the minimum
};

// Every command Parse accepts, with the fewest and most words that may follow it. A new command
// needs a row here and a branch in Execute: without the row Parse refuses it, without the branch
// it fails when run. The commands that compare a field or preference allow one word more than they
// need, so the operator may stand alone, as in "<= 5".
const CommandForm kCommands[] = {
    {"boot", 0, 0},          {"load", 1, 1},           {"frames", 1, 1},        {"seconds", 1, 1},
    {"key", 2, 2},           {"call", 2, 3},           {"click", 1, 1},         {"set-field", 2, -1},
    {"expect-field", 2, 3},  {"expect-active", 2, 2},  {"expect-text", 1, -1},  {"set-pref", 2, 2},
    {"expect-pref", 2, 3},   {"expect-log", 1, -1},    {"expect-no-log", 1, -1}, {"clear-log", 0, 0},
    {"expect-timescale", 1, 1}, {"expect-scene", 1, 1}, {"spawn", 3, 3},        {"screenshot", 1, 1},
    {"expect-position", 3, 4},  {"expect-object", 2, 2},
};

// The result points into the static table, so it stays valid; null means the name is not a
// command.
const CommandForm* FindForm(const std::string& name) {
  for (auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// Strips '\r' too, so scripts with CRLF line ends parse the same. Blanks inside the text stay as
// they are.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Text after the first `n` words of a line.
std::string After(const std::string& line, int n) {
  // Each round skips the blanks before a word and then the word itself, so pos ends on the blank
  // after word n. With n = 1, "expect-log two  words" gives "two  words" with both inner blanks
  // kept, which joining the split words would lose. A line with nothing after word n gives an
  // empty string.
  size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos) return {};
    pos = line.find_first_of(" \t", pos);
    if (pos == std::string::npos) return {};
  }
  size_t start = line.find_first_not_of(" \t", pos);
  return start == std::string::npos ? std::string() : Trim(line.substr(start));
}

// Equality has no sign of its own: it is what an empty operator means in Matches.
bool IsComparison(const std::string& w) { return w == "<" || w == "<=" || w == ">" || w == ">=" || w == "!="; }

// Splits "<=5" or ("<=", "5") into an operator and a value.
void SplitExpected(const std::vector<std::string>& words, size_t from, std::string& op, std::string& value) {
  op.clear();
  value = words.size() > from ? words[from] : "";
  if (IsComparison(value) && words.size() > from + 1) {
    op = value;
    value = words[from + 1];
    return;
  }
  // The two-character signs must come first: with "<" tried before "<=", the word "<=5" would
  // split into "<" and "=5". A plain value such as "5" or "-3" matches none of them and leaves op
  // empty.
  for (const char* p : {"<=", ">=", "!=", "<", ">"}) {
    std::string ps = p;
    if (value.size() > ps.size() && value.compare(0, ps.size(), ps) == 0) {
      op = ps;
      value = value.substr(ps.size());
      return;
    }
  }
}

// The cast matters: std::tolower is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Compares as numbers when both sides parse as numbers, otherwise as text. So "1.0" equals "1",
// while "true" against "1" is a text comparison and differs.
bool Matches(const std::string& actual, const std::string& op, const std::string& expected) {
  auto a = ParseFloat(actual), e = ParseFloat(expected);
  if (a && e) {
    double x = *a, y = *e;
    // Values within 1e-4 count as equal, which absorbs float rounding and printing: 0.30001
    // matches 0.3, 0.301 does not. "!=" below is the exact opposite, so one of the two always
    // holds for ordinary numbers.
    if (op.empty()) return std::fabs(x - y) <= 1e-4;
    if (op == "<") return x < y;
    if (op == "<=") return x <= y + 1e-6;
    if (op == ">") return x > y;
    if (op == ">=") return x >= y - 1e-6;
    if (op == "!=") return std::fabs(x - y) > 1e-4;
  }
  // Text has no order here, so <, <=, > and >= fail as soon as either side is not a number.
  if (!op.empty() && op != "!=") return false;
  // Case is ignored only for booleans: "True" matches "true", but "Door" does not match "door".
  bool eq = actual == expected || ((Lower(actual) == "true" || Lower(actual) == "false") && Lower(actual) == Lower(expected));
  return op == "!=" ? !eq : eq;
}

// What a target word in a script resolves to. component stays null for a static field, and the
// field's accessors are then called with that null.
struct FieldRef {
  const ClassInfo* cls = nullptr;
  const FieldInfo* field = nullptr;
  Component* component = nullptr;
};

// "Class.field" or "Object/Path:Class.field".
bool ResolveField(App& app, const std::string& target, FieldRef& out, std::string& found) {
  std::string objPath, rest = target;
  // The first colon ends the object path and the first dot after it ends the class name, so a path
  // may contain dots but no colon.
  if (size_t colon = target.find(':'); colon != std::string::npos) {
    objPath = target.substr(0, colon);
    rest = target.substr(colon + 1);
  }
  size_t dot = rest.find('.');
  if (dot == std::string::npos) {
    found = "'" + target + "' is not of the form Class.field";
    return false;
  }
  std::string clsName = rest.substr(0, dot), fieldName = rest.substr(dot + 1);
  out.cls = Registry::Get().Find(clsName);
  if (!out.cls) {
    found = "no class named " + clsName;
    return false;
  }
  out.field = out.cls->FindField(fieldName);
  if (!out.field) {
    found = "class " + clsName + " has no field " + fieldName;
    return false;
  }
  // A static field belongs to no component, so this returns before any object is looked up and
  // works even when none of that class is loaded.
  if (out.field->isStatic) return true;
  if (!objPath.empty()) {
    SceneObject* o = app.world().FindPath(objPath);
    out.component = o ? o->GetByClassName(clsName) : nullptr;
    if (!out.component) {
      found = "no " + clsName + " on object " + objPath;
      return false;
    }
    return true;
  }
  // Without an object path the target is whichever component the world finds first. When several
  // of a class are loaded, a script has to give the path to be sure which one it means.
  out.component = app.world().FindFirst(*out.cls);
  if (!out.component) {
    found = "no active " + clsName + " among the loaded objects";
    return false;
  }
  return true;
}

// Stops early once the app has asked to quit, so fewer than n steps may run; that is not reported
// as a failure.
void Frames(App& app, int n) {
  for (int i = 0; i < n && !app.quitRequested(); ++i) app.Step();
}

}  // namespace

// Stops at the first malformed line. The commands before it stay in commands_, so Run is only
// meaningful after this has returned true.
bool ScriptRunner::Parse(const std::string& text, std::string& error) {
  commands_.clear();
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    // Blank and comment lines count too, so reported numbers agree with the script in an editor.
    ++lineNo;
    std::string line = raw;
    // '#' starts a comment, except inside texts of expect-log/-text lines,
    // where a comment needs a blank before it.
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    bool textCmd = t.rfind("expect-log", 0) == 0 || t.rfind("expect-no-log", 0) == 0 || t.rfind("expect-text", 0) == 0 ||
                   t.rfind("set-field", 0) == 0;
    // For ordinary commands any '#' ends the line. For text commands "expect-log a#b # note" keeps
    // "a#b" and drops the note.
    if (!textCmd) {
      if (size_t h = t.find('#'); h != std::string::npos) t = Trim(t.substr(0, h));
    } else if (size_t h = t.find(" #"); h != std::string::npos) {
      t = Trim(t.substr(0, h));
    }
    if (t.empty()) continue;
    Command c;
    c.line = lineNo;
    c.text = Trim(raw);
    std::istringstream ws(t);
    for (std::string w; ws >> w;) c.words.push_back(w);
    if (c.words.empty()) continue;  // only blanks the stream skips and Trim keeps (\v, \f)
    const CommandForm* form = FindForm(c.words[0]);
    if (!form) {
      error = "line " + std::to_string(lineNo) + ": unknown command '" + c.words[0] + "'";
      return false;
    }
    // Must come before the checks below, which index words[1] to words[3] without looking at the
    // size.
    int args = int(c.words.size()) - 1;
    if (args < form->minArgs || (form->maxArgs >= 0 && args > form->maxArgs)) {
      error = "line " + std::to_string(lineNo) + ": wrong number of arguments for " + c.words[0];
      return false;
    }
    const std::string& w0 = c.words[0];
    // Every word that Execute later dereferences as a number is checked here. A command that gains
    // a numeric argument needs a test here too, or Execute would dereference an empty optional.
    if ((w0 == "frames" && !ParseInt32(c.words[1])) || (w0 == "seconds" && !ParseFloat(c.words[1])) ||
        (w0 == "set-pref" && !ParseInt32(c.words[2])) || (w0 == "expect-timescale" && !ParseFloat(c.words[1])) ||
        (w0 == "spawn" && (!ParseFloat(c.words[2]) || !ParseFloat(c.words[3]))) ||
        (w0 == "call" && c.words.size() == 4 && !ParseInt32(c.words[3])) ||
        (w0 == "expect-position" &&
         (!ParseFloat(c.words[2]) || !ParseFloat(c.words[3]) || (c.words.size() == 5 && !ParseFloat(c.words[4]))))) {
      error = "line " + std::to_string(lineNo) + ": expected a number in '" + c.text + "'";
      return false;
    }
    // A duration runs steps of 1/60 s, counted in 32 bits; a negative one
    // or one past that count would run no step and pass.
    constexpr int32_t kMaxSteps = std::numeric_limits<int32_t>::max();
    // The seconds test is written as a negated range so that a NaN, which fails every comparison,
    // would be refused too. The product is taken in double; the largest whole number of seconds is
    // 2147483647 / 60 = 35791394.
    if ((w0 == "frames" && *ParseInt32(c.words[1]) < 0) ||
        (w0 == "seconds" && !(*ParseFloat(c.words[1]) >= 0 && double(*ParseFloat(c.words[1])) * 60.0 <= kMaxSteps))) {
      error = "line " + std::to_string(lineNo) + ": " + w0 + " takes " +
              (w0 == "frames" ? "0 to " + std::to_string(kMaxSteps) + " steps"
                              : "0 to " + std::to_string(kMaxSteps / 60) + " seconds") +
              ", found " + c.words[1];
      return false;
    }
    if (w0 == "key" && ((c.words[1] != "down" && c.words[1] != "up" && c.words[1] != "tap") ||
                        KeyMap::Named(c.words[2]) == Key::Unknown)) {
      error = "line " + std::to_string(lineNo) + ": expected key down|up|tap KEY (a key or an action)";
      return false;
    }
    if (w0 == "expect-object" && c.words[2] != "active" && c.words[2] != "inactive" && c.words[2] != "missing") {
      error = "line " + std::to_string(lineNo) + ": expected active, inactive or missing";
      return false;
    }
    // Execute only compares the word with "true", so any other spelling let through here would
    // silently mean false.
    if (w0 == "expect-active" && c.words[2] != "true" && c.words[2] != "false") {
      error = "line " + std::to_string(lineNo) + ": expected true or false";
      return false;
    }
    // Taken from t, not raw, so a trailing comment is already gone. The commands with a target
    // before their text skip two words, the others one.
    c.rest = After(t, w0 == "set-field" || w0 == "expect-text" ? 2 : 1);
    commands_.push_back(std::move(c));
  }
  return true;
}

// The signal is looked at between commands, so the one under way finishes or fails first. The
// count restarts with each call, which lets the same parsed script run again.
bool ScriptRunner::Run(App& app, std::string& failure) {
  expectations_ = 0;
  for (const Command& c : commands_) {
    if (int sig = StopSignalReceived()) {
      failure = "stopped by signal " + std::to_string(sig) + " before line " + std::to_string(c.line);
      return false;
    }
    std::string found;
    if (!Execute(app, c, found)) {
      failure = "line " + std::to_string(c.line) + ": " + c.text + "\n  found: " + found;
      return false;
    }
  }
  return true;
}

bool ScriptRunner::Execute(App& app, const Command& c, std::string& found) {
  const auto& w = c.words;
  const std::string& cmd = w[0];
  // Counts by prefix, before the check itself, so a new command whose name starts with "expect" is
  // included without further work.
  if (cmd.rfind("expect", 0) == 0) ++expectations_;

  if (cmd == "boot") {
    if (!app.Boot()) { found = "the first scene did not load"; return false; }
    return true;
  }
  if (cmd == "load") {
    if (!app.LoadScene(w[1])) { found = "scene " + w[1] + " did not load"; return false; }
    return true;
  }
  if (cmd == "frames") { Frames(app, *ParseInt32(w[1])); return true; }
  // Rounds to the nearest step of 1/60 s: 0.5 gives 30 steps, 0.01 (0.6 of a step) gives 1, and
  // 0.008 (0.48) gives none.
  if (cmd == "seconds") { Frames(app, int(std::lround(*ParseFloat(w[1]) * 60.0))); return true; }
  if (cmd == "key") {
    Key k = KeyMap::Named(w[2]);
    // A tap is a press, one step, a release and another step, so the game sees the key held for a
    // frame. "down" queues no release; the script has to send "up" itself.
    if (w[1] == "down" || w[1] == "tap") Input::QueueKey(k, true);
    if (w[1] == "up") Input::QueueKey(k, false);
    app.Step();
    if (w[1] == "tap") {
      Input::QueueKey(k, false);
      app.Step();
    }
    return true;
  }
  if (cmd == "call") {
    std::optional<int> arg;
    if (w.size() == 4) arg = *ParseInt32(w[3]);
    // A class name wins over an object path of the same spelling. For a class the call goes to the
    // first component found, for a path to the object itself.
    if (const ClassInfo* cls = Registry::Get().Find(w[1])) {
      Component* comp = app.world().FindFirst(*cls);
      if (!comp) { found = "no active " + w[1] + " among the loaded objects"; return false; }
      comp->CallOperation(w[2], arg);
      return true;
    }
    SceneObject* o = app.world().FindPath(w[1]);
    if (!o) { found = "no class or object named " + w[1]; return false; }
    o->CallOperation(w[2], arg);
    return true;
  }
  if (cmd == "click") {
    SceneObject* o = app.world().FindPath(w[1]);
    if (!o) { found = "no object at " + w[1]; return false; }
    // The point is worked out once, before the first step. Press and release come in separate
    // frames at that same point, even if the object moves in between.
    auto p = app.ScreenPointOf(o);
    if (!p) { found = w[1] + " is not a button or collider on screen"; return false; }
    Input::QueuePointer(InputEvent::Type::PointerDown, p->x, p->y);
    app.Step();
    Input::QueuePointer(InputEvent::Type::PointerUp, p->x, p->y);
    app.Step();
    return true;
  }
  if (cmd == "set-field") {
    FieldRef f;
    if (!ResolveField(app, w[1], f, found)) return false;
    if (!f.field->set || !f.field->set(f.component, c.rest)) {
      found = "cannot set " + w[1] + " to '" + c.rest + "'";
      return false;
    }
    // Lets the component react to a value written from outside its own code. A static field has no
    // component to tell.
    if (f.component) f.component->OnFieldsChanged();
    return true;
  }
  if (cmd == "expect-field") {
    FieldRef f;
    if (!ResolveField(app, w[1], f, found)) return false;
    std::string op, value;
    SplitExpected(w, 2, op, value);
    std::string actual = f.field->get(f.component);
    // Set whether or not the comparison holds, since Run prints it only on failure.
    found = actual;
    return Matches(actual, op, value);
  }
  if (cmd == "expect-active") {
    FieldRef f;
    if (!ResolveField(app, w[1], f, found)) return false;
    // A field that is no object reference and a reference that is null end in the same message.
    SceneObject* o = f.field->refObject ? f.field->refObject(f.component) : nullptr;
    if (!o) { found = w[1] + " refers to no object"; return false; }
    bool active = o->activeInHierarchy();
    found = active ? "true" : "false";
    return active == (w[2] == "true");
  }
  if (cmd == "expect-text") {
    FieldRef f;
    if (!ResolveField(app, w[1], f, found)) return false;
    // A reference to a text, or a text's own field ("Path:UIText.text").
    Component* t = f.field->refComponent ? f.field->refComponent(f.component) : nullptr;
    if (!t && f.field->name == "text") t = f.component;
    const FieldInfo* tf = t && t->classInfo() ? t->classInfo()->FindField("text") : nullptr;
    if (!tf) { found = w[1] + " refers to no text"; return false; }
    found = "'" + tf->get(t) + "'";
    // An exact comparison, case included. c.rest was trimmed, so a text with blanks at its ends
    // cannot match; a line with only the target expects an empty text.
    return tf->get(t) == c.rest;
  }
  if (cmd == "set-pref") {
    app.prefs().Write(w[1], *ParseInt32(w[2]));
    return true;
  }
  if (cmd == "expect-pref") {
    if (w[2] == "missing") {
      found = app.prefs().Has(w[1]) ? std::to_string(app.prefs().Read(w[1])) : "missing";
      return !app.prefs().Has(w[1]);
    }
    // An absent preference fails every comparison, "!=" included, instead of being compared by
    // whatever Read gives for it.
    if (!app.prefs().Has(w[1])) { found = "missing"; return false; }
    std::string op, value;
    SplitExpected(w, 2, op, value);
    found = std::to_string(app.prefs().Read(w[1]));
    return Matches(found, op, value);
  }
  if (cmd == "expect-log" || cmd == "expect-no-log") {
    bool has = Log::Contains(c.rest);
    found = has ? "the line was written" : "no such line was written";
    return cmd == "expect-log" ? has : !has;
  }
  if (cmd == "clear-log") { Log::ClearCapture(); return true; }
  if (cmd == "expect-timescale") {
    found = FloatText(Time::timeScale());
    return std::fabs(Time::timeScale() - *ParseFloat(w[1])) <= 1e-4;
  }
  if (cmd == "expect-scene") {
    found = app.world().activeSceneName();
    return found == w[1];
  }
  if (cmd == "spawn") {
    ObjectTemplate* t = Resources::LoadTemplate(w[1]);
    if (!t) { found = "no template " + w[1]; return false; }
    SceneObject* player = app.world().FindWithTag("Player");
    if (!player) { found = "no object tagged Player"; return false; }
    // The two numbers are an offset from the player, not a place in the world: with the player at
    // (5, 0), "2 1" spawns at (7, 1). Depth is the player's own.
    Vec3 p = player->position() + Vec3(*ParseFloat(w[2]), *ParseFloat(w[3]), 0);
    if (!app.world().Instantiate(*t, p)) { found = "template " + w[1] + " could not be created"; return false; }
    return true;
  }
  if (cmd == "expect-position") {
    SceneObject* o = app.world().FindPath(w[1]);
    if (!o) { found = "no object at " + w[1]; return false; }
    float tol = w.size() == 5 ? *ParseFloat(w[4]) : 0.05f;
    Vec3 p = o->position();
    found = "(" + FloatText(p.x) + ", " + FloatText(p.y) + ")";
    // Each axis is checked on its own and depth is ignored. With the default tolerance of 0.05, x
    // = 1.04 passes for an expected 1 and x = 1.06 does not.
    return std::fabs(p.x - *ParseFloat(w[2])) <= tol && std::fabs(p.y - *ParseFloat(w[3])) <= tol;
  }
  if (cmd == "expect-object") {
    SceneObject* o = app.world().FindPath(w[1]);
    found = !o ? "missing" : (o->activeInHierarchy() ? "active" : "inactive");
    return found == w[2];
  }
  if (cmd == "screenshot") {
    if (!app.Screenshot(w[1])) { found = "no screenshot could be written"; return false; }
    return true;
  }
  // Reached only by a command that has a row in kCommands but no branch above.
  found = "unknown command";
  return false;
}

// Scenario scripts are a few hundred lines; anything past this is not one.
constexpr size_t kMaxScriptBytes = size_t(4) << 20;

int RunScriptFile(const std::string& path, AppOptions options) {
  std::string readError;
  auto text = ReadTextFile(path, kMaxScriptBytes, readError);
  if (!text) {
    std::cerr << "Cannot read script: " << readError << "\n";
    return 2;
  }
  ScriptRunner runner;
  std::string error;
  // Parsed before the App is built, so a malformed script ends with 2 without starting the game.
  if (!runner.Parse(*text, error)) {
    std::cerr << path << ": " << error << "\n";
    return 2;
  }
  options.headless = true;
  // Without a preferences path from the caller the run asks for temporary ones; a path that was
  // given is used as it is.
  if (options.prefsPath.empty()) options.tempPrefs = true;
  App app(options);
  std::string failure;
  bool passed = runner.Run(app, failure);
  // A signal during any command, the last one too, ends the run unpassed.
  if (int sig = StopSignalReceived()) {
    std::cerr << path << ": " << (passed ? "stopped by signal " + std::to_string(sig) : failure) << "\n";
    // Takes precedence over the 1 of a failed expectation: SIGTERM (15) gives 143 whether or not
    // the commands passed.
    return 128 + sig;
  }
  if (!passed) {
    std::cerr << path << ": " << failure << "\n";
    return 1;
  }
  std::cerr << path << ": " << runner.expectationCount() << " expectations held\n";
  return 0;
}

}  // namespace plat
