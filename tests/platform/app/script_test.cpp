/*
 * Checks game scripts from three sides: commands run inside a test application against a probe
 * object, text given to the parser alone, and the game binary started as a child process for its
 * exit code. The probe exposes its members under the names the scripts use, so what a script sets
 * or calls lands in C++ fields a test can read back. Parsing comes before running: malformed
 * commands stop at Parse with a line number, while an unknown class or a failed expectation shows
 * up only in Run.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "platform/app/ScriptRunner.h"
#include "platform/core/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/World.h"
#include "tests/support/TestApp.h"

namespace {

class ScriptProbe : public plat::Behaviour {
 public:
  // Shared by all probes and not reset by SetUp, so a value set by a script outlives its test
  // within the process.
  static int level;
  int cup = 0;
  float speed = 2.5f;
  bool ready = false;
  std::string title = "hello";
  plat::SceneObject* panel = nullptr;
  static void Reflect(plat::ClassBuilder<ScriptProbe>& c) {
    c.Static("level", &ScriptProbe::level)
        .Field("cup", &ScriptProbe::cup)
        .Field("speed", &ScriptProbe::speed)
        .Field("ready", &ScriptProbe::ready)
        .Field("title", &ScriptProbe::title)
        .Field("panel", &ScriptProbe::panel)
        .Op("AddCup", &ScriptProbe::AddCup);
  }
  // Logs the new total, not the amount added: calls with 3 and then 1 write "CUP 3" and "CUP 4".
  void AddCup(int n) {
    cup += n;
    plat::Log::Write("CUP " + std::to_string(cup));
  }
};
int ScriptProbe::level = 0;
PLAT_REGISTER(ScriptProbe);

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = mdtest::MakeApp(MD_TEST_DATA "/core");
    plat::SceneObject* o = app->world().CreateObject("Probe");
    probe = o->Add<ScriptProbe>();
    probe->panel = app->world().CreateObject("Panel");
  }
  // Uses a fresh runner for each text, while the application and the probe's fields carry over
  // between calls in one test. Texts must parse, so a false result means that running failed.
  bool Run(const std::string& text, std::string& failure) {
    plat::ScriptRunner r;
    std::string error;
    EXPECT_TRUE(r.Parse(text, error)) << error;
    return r.Run(*app, failure);
  }
  std::unique_ptr<plat::App> app;
  ScriptProbe* probe = nullptr;
};

TEST_F(ScriptTest, FieldsStaticsOperationsAndComparisons) {
  std::string failure;
  // The two calls, one by class name and one by object name, reach the same probe: 3 + 1 = 4,
  // which fits >= 4, <5 and != 3. The speed check passes with 2.50001 against 2.5, so floats are
  // compared with some tolerance. After clear-log the earlier "CUP 4" no longer counts.
  EXPECT_TRUE(Run("set-field ScriptProbe.level 2\n"
                  "expect-field ScriptProbe.level 2\n"
                  "call ScriptProbe AddCup 3   # as a bound button would\n"
                  "call Probe AddCup 1\n"
                  "expect-field ScriptProbe.cup >= 4\n"
                  "expect-field ScriptProbe.cup <5\n"
                  "expect-field ScriptProbe.cup != 3\n"
                  "expect-field ScriptProbe.speed 2.50001\n"
                  "expect-field ScriptProbe.ready false\n"
                  "expect-field ScriptProbe.title hello\n"
                  "expect-active ScriptProbe.panel true\n"
                  "expect-log CUP 4\n"
                  "expect-no-log CUP 5\n"
                  "clear-log\n"
                  "expect-no-log CUP 4\n",
                  failure))
      << failure;
  EXPECT_EQ(ScriptProbe::level, 2);
}

TEST_F(ScriptTest, FailureNamesLineAndWhatWasFound) {
  std::string failure;
  EXPECT_FALSE(Run("# comment\n\nexpect-field ScriptProbe.cup 0\nexpect-field ScriptProbe.cup > 1\nframes 1\n", failure));
  EXPECT_EQ(failure, "line 4: expect-field ScriptProbe.cup > 1\n  found: 0");
  EXPECT_FALSE(Run("expect-field Nobody.cup 1\n", failure));
  EXPECT_NE(failure.find("no class named Nobody"), std::string::npos);
}

TEST(ScriptParseTest, MalformedScriptsAreRejected) {
  const char* bad[] = {"jump 3\n", "frames\n", "frames many\n", "key press D\n", "key down NoSuchKey\n",
                       "expect-active A.b maybe\n", "call X Y notanumber\n",
                       // Durations that would run no step and pass, or not fit the step count.
                       "frames -5\n", "seconds -5\n", "seconds 40000000\n", "seconds 1e30\n", "seconds -0.5\n"};
  for (const char* text : bad) {
    plat::ScriptRunner r;
    std::string error;
    EXPECT_FALSE(r.Parse(text, error)) << text;
    EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
  }
  plat::ScriptRunner r;
  std::string error;
  EXPECT_FALSE(r.Parse("frames 2\nseconds 40000000\n", error));
  EXPECT_EQ(error, "line 2: seconds takes 0 to 35791394 seconds, found 40000000");
  // Zero and both upper limits are allowed. The text is only parsed, so the huge durations cost no
  // time.
  EXPECT_TRUE(r.Parse("frames 0\nseconds 0\nseconds 35791394\nframes 2147483647\n", error)) << error;
}

// Lines of blanks that only the word splitter skips (found by fuzzing: the
// parser read the first word of an empty line).
TEST(ScriptParseTest, LinesOfOddBlanksAreEmptyLines) {
  plat::ScriptRunner r;
  std::string error;
  EXPECT_TRUE(r.Parse("\v\nframes 2\n\f \n", error)) << error;
  EXPECT_FALSE(r.Parse("\v\nnonsense\n", error));
  EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
}

// The binary's exit codes: 0 pass, 1 failed expectation, 2 bad script.
TEST(ScriptBinaryTest, ExitCodes) {
  struct Case {
    const char* text;
    int code;
  } cases[] = {{"load Plain\nframes 2\nexpect-scene Plain\n", 0}, {"load Plain\nexpect-scene Elsewhere\n", 1}, {"bogus\n", 2}, {"load Plain\nseconds 1e30\n", 2}};
  std::string dir = testing::TempDir();
  for (const Case& c : cases) {
    // One path serves all rows: opening the stream empties the file, and the temporary closes it
    // before the game reads it.
    std::string path = dir + "/probe.mds";
    std::ofstream(path) << c.text;
    std::string cmd = std::string(MD_GAME_BINARY) + " --assets " MD_TEST_DATA "/core --script " + path + " 2>/dev/null";
    int status = std::system(cmd.c_str());
    // system returns a wait status, not an exit code, so it must be unpacked. A game killed by a
    // signal shows as not exited or as a shell status above 128, and no row expects either.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.text;
  }
}

}  // namespace
