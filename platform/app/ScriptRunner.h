#pragma once
#include <string>
#include <vector>

namespace plat {

class App;

// Scenario scripts: line-based commands that drive a headless run and check
// what it shows (see docs/scripting.md).
class ScriptRunner {
 public:
  struct Command {
    int line = 0;
    std::string text;                 // the line as written
    std::vector<std::string> words;   // split on blanks
    std::string rest;                 // everything after the command word(s), for texts
  };

  // Parses a script; false (with `error` naming the line) when it is malformed.
  bool Parse(const std::string& text, std::string& error);
  // Runs the parsed commands against the app. Returns true when every
  // expectation held; otherwise `failure` names the line, the line itself and
  // what was found.
  bool Run(App& app, std::string& failure);
  size_t expectationCount() const { return expectations_; }

 private:
  bool Execute(App& app, const Command& c, std::string& found);
  std::vector<Command> commands_;
  size_t expectations_ = 0;
};

// Runs a script file headless: 0 when it passes, 1 on a failed expectation,
// 2 when the file cannot be read or parsed.
int RunScriptFile(const std::string& path, struct AppOptions options);

}  // namespace plat
